// A project's source repository: the address rules (allowed hosts, canonical form) live
// here, in the platform, as the commands expect.
#include <algorithm>

#include "api.h"
#include "plataforma.h"

namespace plataforma {

namespace {

// Taking each character as unsigned char keeps std::tolower within its domain for bytes of 0x80
// and up, such as UTF-8 accents.
std::string minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

std::string provedorDoHost(const std::string& host) {
  if (host == "github.com") return "github";
  if (host == "gitlab.com") return "gitlab";
  if (host == "bitbucket.org") return "bitbucket";
  return "";
}

struct Endereco {
  std::string host;  // empty for the short form owner/repo
  std::string caminho;
};

// "https://host/dono/repo(.git)", "git@host:dono/repo(.git)" or "dono/repo".
Endereco lerEndereco(std::string repo) {
  Endereco e;
  for (const char* esquema : {"https://", "http://", "ssh://git@", "ssh://"})
    if (repo.starts_with(esquema)) {
      repo = repo.substr(std::string(esquema).size());
      auto barra = repo.find('/');
      e.host = repo.substr(0, barra);
      e.caminho = barra == std::string::npos ? "" : repo.substr(barra + 1);
      return e;
    }
  if (repo.starts_with("git@")) {
    auto doisPontos = repo.find(':');
    e.host = repo.substr(4, doisPontos == std::string::npos ? std::string::npos : doisPontos - 4);
    e.caminho = doisPontos == std::string::npos ? "" : repo.substr(doisPontos + 1);
    return e;
  }
  // With no known prefix the host stays empty, which tells definir that the provider must come
  // from the request.
  e.caminho = repo;
  return e;
}

std::string canonico(std::string caminho) {
  // Trailing slashes go before the suffix test, so "Dono/Repo.git/" ends as "dono/repo". In the
  // other order the ".git" would survive.
  caminho = minusculas(caminho);
  while (!caminho.empty() && caminho.back() == '/') caminho.pop_back();
  if (caminho.ends_with(".git")) caminho.resize(caminho.size() - 4);
  return caminho;
}

// Answers the not-found problem itself, so on null the handlers return without writing another
// response.
tarv::Project* acharProjeto(Chamada& c) {
  tarv::Project* p = c.dados.projeto(c.org, c.id(0));
  if (!p) naoEncontrado(c, "PROJETO_NAO_ENCONTRADO", "O projeto", c.id(0));
  return p;
}

void obter(Chamada& c) {
  tarv::Project* p = acharProjeto(c);
  if (!p) return;
  // A project with no stored source still answers 200, with a default-built ProjectSource, the
  // same body that desconectar gives.
  auto it = c.dados.origens.find(p->ID);
  responder(c, 200, it == c.dados.origens.end() ? tarv::ProjectSource{} : it->second);
}

void recusar(Chamada& c, std::string codigo, std::string titulo, std::string detalhe) {
  tarv::Problem pr;
  pr.Code = std::move(codigo);
  pr.Title = std::move(titulo);
  pr.Detail = std::move(detalhe);
  tarv::ProblemFieldsItem campo;
  campo.Field = "repository";
  // Read from pr.Detail because detalhe has already been moved from; the field message repeats the
  // problem's detail.
  campo.Message = *pr.Detail;
  pr.Fields.push_back(std::move(campo));
  problema(c, 422, std::move(pr));
}

void definir(Chamada& c) {
  tarv::Project* p = acharProjeto(c);
  if (!p) return;
  auto pedido = corpo<tarv::ProjectSourceInput>(c);
  if (!pedido) return;
  std::string repo = pedido->Repository;
  // For an all-blank value find_first_not_of gives npos and everything is erased; the next line
  // then computes npos + 1, which is 0, and erases nothing more. The empty check below catches it.
  repo.erase(0, repo.find_first_not_of(" \t"));
  repo.erase(repo.find_last_not_of(" \t") + 1);
  if (repo.empty()) {
    problema(c, 422, problemaDeCampo("repository", "diga o repositório"));
    return;
  }
  const std::string tipo = pedido->Kind.value_or("git");
  if (tipo != "git" && tipo != "image") {
    problema(c, 422, problemaDeCampo("kind", "use git ou image"));
    return;
  }
  Endereco e = lerEndereco(repo);
  std::string provedor = pedido->Provider.value_or("");
  // A host in the address decides the provider. The requested one may be absent or must agree with
  // it; in the short form it is the only source of the answer.
  if (!e.host.empty()) {
    const std::string doHost = provedorDoHost(minusculas(e.host));
    if (doHost.empty())
      return recusar(c, "SOURCE_PROVIDER_NOT_ALLOWED", "Este host não é um provedor aceito",
                     "O host " + e.host + " não é GitHub, GitLab nem Bitbucket.");
    if (!provedor.empty() && provedor != doHost)
      return recusar(c, "SOURCE_PROVIDER_MISMATCH", "O provedor não combina com o endereço",
                     "O endereço é do " + doHost + ", e o provedor pedido é " + provedor + ".");
    provedor = doHost;
  }
  if (provedor.empty())
    return recusar(c, "SOURCE_PROVIDER_REQUIRED", "Falta dizer o provedor",
                   "Na forma dono/repo, diga o provedor: github, gitlab ou bitbucket.");
  if (provedor != "github" && provedor != "gitlab" && provedor != "bitbucket")
    return recusar(c, "SOURCE_PROVIDER_NOT_ALLOWED", "Este provedor não é aceito",
                   "O provedor " + provedor + " não é GitHub, GitLab nem Bitbucket.");
  const std::string caminho = canonico(e.caminho);
  // Parts are slashes plus one: "dono/repo" has 2. GitLab alone may have more, so
  // "grupo/sub/projeto", with 3, passes there and is refused for the others.
  const auto partes = std::count(caminho.begin(), caminho.end(), '/') + 1;
  // The search for a slash comes first so that front() is not reached on an empty path. A leading
  // or doubled slash would mean an empty part.
  const bool temDono = caminho.find('/') != std::string::npos && caminho.front() != '/' &&
                       caminho.find("//") == std::string::npos;
  if (!temDono || (provedor != "gitlab" && partes != 2))
    return recusar(c, "SOURCE_REPOSITORY_INVALID", "O endereço do repositório está incompleto",
                   provedor == "gitlab" ? "Falta o projeto depois do grupo: grupo/projeto."
                                        : "Falta o repositório depois do dono: dono/repositório.");

  tarv::ProjectSource s;
  s.Configured = true;
  s.Kind = tipo;
  s.Provider = provedor;
  s.Account = pedido->Account;
  s.Repository = caminho;
  s.Ref = pedido->Ref.value_or("main");
  s.State = "connected";
  // Only whether a non-empty credential came is recorded; its value is not copied into the stored
  // source.
  const bool comToken = pedido->Credential && !pedido->Credential->empty();
  s.Authenticated = comToken;
  s.AuthMethod = comToken ? "token" : "none";
  // Replaces the whole earlier source, so a PUT without a ref goes back to "main" instead of
  // keeping the old one.
  c.dados.origens[p->ID] = s;
  responder(c, 200, s);
}

void desconectar(Chamada& c) {
  tarv::Project* p = acharProjeto(c);
  if (!p) return;
  // Erasing an absent key does nothing, so disconnecting twice gives the same 200.
  c.dados.origens.erase(p->ID);
  responder(c, 200, tarv::ProjectSource{});
}

}  // namespace

void rotasDeOrigem(std::vector<Rota>& rotas) {
  rotas.push_back({"GET", Molde("/projects/{}/source"), Escopo::Cabecalho, obter});
  rotas.push_back({"PUT", Molde("/projects/{}/source"), Escopo::Cabecalho, definir});
  rotas.push_back({"DELETE", Molde("/projects/{}/source"), Escopo::Cabecalho, desconectar});
}

}  // namespace plataforma
