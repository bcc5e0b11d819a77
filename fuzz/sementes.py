#!/usr/bin/env python3
"""Writes the seed corpora: answers of the local platform, plus hand-written cases.

    python3 fuzz/sementes.py build/tests/plataforma/plataforma

Each seed carries the trailing bytes its target reads as parameters (see README.md).
"""
import hashlib
import http.client
import os
import re
import subprocess
import sys

RAIZ = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(RAIZ, "corpus")

# The order of the record kinds in registros.cpp.
TIPOS = re.findall(r"tarv::(?:cli::)?(\w+)[,>]", open(os.path.join(RAIZ, "registros.cpp")).read()
                   .split("using Todos = Tipos<")[1].split(";")[0])


def gravar(alvo, conteudo):
    pasta = os.path.join(CORPUS, alvo)
    os.makedirs(pasta, exist_ok=True)
    nome = hashlib.sha1(conteudo).hexdigest()[:16]
    with open(os.path.join(pasta, nome), "wb") as f:
        f.write(conteudo)


def registro(tipo, documento):
    gravar("registros", documento + bytes([TIPOS.index(tipo)]))


def erro(status, cabecalhos, corpo):
    v = status - 100
    gravar("erro_da_api", cabecalhos + b"\r\n" + corpo + b"\x00" + bytes([v & 0xFF, v >> 8]))


def main():
    plataforma = subprocess.Popen(
        [sys.argv[1], "--porta", "0", "--token", "tok", "--passo", "0",
         "--eventos-do-fluxo-longo", "5", "--linhas-por-pagina", "3"],
        stdout=subprocess.PIPE, text=True)
    porta = int(plataforma.stdout.readline())
    try:
        def pedir(metodo, caminho, corpo=None, org="org-acme"):
            c = http.client.HTTPConnection("127.0.0.1", porta)
            h = {"Authorization": "Bearer tok", "X-Tarv-Organization": org}
            if corpo is not None:
                h["Content-Type"] = "application/json"
            c.request(metodo, "/api/v1" + caminho, body=corpo, headers=h)
            r = c.getresponse()
            brutos = b"".join(f"{k}: {v}\r\n".encode() for k, v in r.getheaders())
            return r.status, brutos, r.read()

        leituras = [
            ("ListOrganizationsResponse", "/organizations"),
            ("ListProjectsResponse", "/projects"),
            ("Project", "/projects/prj-loja"),
            ("Project", "/projects/prj-legado"),
            ("ProjectOverview", "/projects/prj-loja/overview"),
            ("ProjectSource", "/projects/prj-loja/source"),
            ("RuntimeLogPage", "/projects/prj-loja/runtime-logs"),
            ("Environment", "/environments/env-loja-prod"),
            ("EnvironmentRoute", "/environments/env-loja-prod/route"),
            ("ListServicesResponse", "/services"),
            ("Service", "/services/svc-api"),
            ("ListDeploymentsResponse", "/services/svc-api/deployments"),
            ("ListReleasesResponse", "/services/svc-api/releases"),
            ("SecurityScan", "/services/svc-api/security/scan"),
            ("SecurityScan", "/services/svc-worker/security/scan"),
            ("ListServiceFindingsResponse", "/services/svc-api/security/findings"),
            ("Deployment", "/deployments/dep-api-3"),
            ("Deployment", "/deployments/dep-relatorios-1"),
            ("DeploymentLogPage", "/deployments/dep-api-3/logs"),
            ("BuildLogPage", "/deployments/dep-relatorios-1/build-logs"),
            ("RealmUserPage", "/organizations/org-acme/users"),
            ("RealmUser", "/organizations/org-acme/users/usr-bruno"),
            ("UserAccess", "/organizations/org-acme/users/usr-bruno/access"),
        ]
        for tipo, caminho in leituras:
            status, _, corpo = pedir("GET", caminho)
            assert status == 200, (caminho, status, corpo)
            registro(tipo, corpo)
        status, _, corpo = pedir("DELETE", "/projects/prj-blog", b'{"reason":"semente"}')
        registro("OperationRef", corpo)
        status, _, corpo = pedir("GET", "/operations/" + re.search(rb'"operation_id":"([^"]+)"', corpo.replace(b" ", b"").replace(b"\n", b"")).group(1).decode())
        registro("Operation", corpo)
        status, _, corpo = pedir("POST", "/organizations/org-acme/users",
                                 b'{"email":"nova@acme.example","first_name":"Nova","last_name":"Pessoa"}')
        registro("RealmUserProvisioning", corpo)

        # Error answers as they came, headers included.
        for metodo, caminho, org in [("GET", "/projects/nao-existe", "org-acme"),
                                     ("GET", "/projects", "org-outra"),
                                     ("GET", "/deployments/dep-api-3/logs?cursor=x", "org-acme"),
                                     ("POST", "/projects", "org-acme")]:
            status, cabecalhos, corpo = pedir(metodo, caminho, b"{}" if metodo == "POST" else None, org)
            assert status >= 400, caminho
            erro(status, cabecalhos, corpo)
            registro("Problem", corpo)

        # Event streams: whole, and not cut anywhere.
        for caminho in ["/deployments/dep-api-3/events/stream",
                        "/deployments/dep-relatorios-1/build-logs/stream",
                        "/deployments/dep-longa/events/stream"]:
            status, _, corpo = pedir("GET", caminho)
            assert status == 200, caminho
            gravar("fluxo", corpo + b"\x00")
            gravar("json", corpo.split(b"data:")[-1].split(b"\n")[0].strip() or b"{}")
        for _, caminho in leituras[:8]:
            gravar("json", pedir("GET", caminho)[2])
    finally:
        plataforma.terminate()
        plataforma.wait()

    # Hand-written cases of the event-stream format.
    for texto in [b": comentario\nretry: 1000\n\nid: 1\nevent: log\ndata: {\"message\":\"a\"}\n\n",
                  b"data: um\r\ndata: dois\r\n\r\nid: 7\ndata\n\n",
                  b"event: salto\ndata: {\"skipped\":3,\"hint\":\"h\"}\n\nevent: fim\ndata: {\"state\":\"ready\"}\n\n",
                  b"id: a\x00b\ndata: x\n\ndata:  espaco\n\n"]:
        gravar("fluxo", texto + b"\x00")
    for texto in [b'{"a":[1,-0.5e+10,true,false,null,"\\u00e9\\n"]}', b"[]", b"  {} ", b'"\xc3\xa9"',
                  b"123", b'[[[{"k":{}}]]]',
                  # Found by fuzzing: the parser alone let these through inside a list.
                  b'"{ate":"ready"}', b'["x"}',
                  # The deepest nesting read, and one level more.
                  b"[" * 1024 + b"]" * 1024, b"[" * 1025 + b"]" * 1025]:
        gravar("json", texto)
    erro(502, b"Content-Type: text/html\r\nX-Request-Id: req_1\r\n", b"<html>bad gateway</html>")
    erro(429, b"content-type: application/json; charset=utf-8\r\n  continua\xc3\xa7\xc3\xa3o\r\n", b'{"code":"X"}')
    erro(401, b"", b"")

    # Configuration and session files as tarv writes them.
    for texto in [b'{\n  "base_url": "https://api.tarv.example",\n  "organization": "org-acme",\n  "organization_name": "acme"\n}\n',
                  b'{"base_url":"","token":"  tarva_x  "}', b"{}", b""]:
        gravar("config", texto)
        registro("Config", texto)
    sessoes = [b'{\n  "contexto": "ctx-1",\n  "base_api": "http://127.0.0.1:1/api/v1",\n  "client_id": "tarv-cli",\n'
               b'  "access_token": "at",\n  "refresh_token": "rt",\n  "expira_em": "2030-01-02T03:04:05-03:00",\n'
               b'  "assinante": "ana@acme.example",\n  "nome": "Ana"\n}\n',
               b'{"emissor":"https://id.example/oidc","client_id":"c","access_token":"a","expira_em":"0001-01-01T00:00:00Z"}']
    for texto in sessoes:
        gravar("sessao", texto + b"\x00")
        gravar("sessao", texto + b"\x01")
        registro("Sessao", texto)

    # Command lines: the credential byte, the arguments, then standard input after two NULs.
    linhas = ["orgs list", "orgs use org-acme", "orgs current --json", "projects list --json",
              "projects create loja --display-name Loja --hostname loja",
              "projects delete blog --yes --reason x --detach", "projects get prj-loja",
              "environments create staging --project prj-loja", "environments route env-loja-prod",
              "services create api --project loja --env env-loja-prod --kind web",
              "services list --env env-loja-prod", "source set prj-loja --provider github --repo a/b --token",
              "source disconnect prj-loja --yes", "status svc-api --json", "releases svc-api --get 3",
              "security svc-api --json --cursor c", "deploy api --ref main --subdir web --reason r",
              "logs dep-api-3 --build --follow", "artifacts svc-api", "promote site --from api --yes",
              "users list --first 10 --max 20", "users search ana", "users create nova@acme.example --first-name N",
              "access grant usr-bruno --role member --project prj-loja", "access revoke usr-bruno --yes",
              "auth login --token tarva_abc", "auth status", "auth logout", "version --json", "--help",
              "help deploy", "projetcs"]
    for linha in linhas:
        for credencial in (b"\x00", b"\x01"):
            gravar("argumentos", credencial + linha.replace(" ", "\x00").encode())
    gravar("argumentos", b"\x00source\x00set\x00prj-loja\x00--token\x00\x00ghp_segredo\n")
    gravar("argumentos", b"\x01projects\x00delete\x00blog\x00\x00blog\n")


if __name__ == "__main__":
    main()
