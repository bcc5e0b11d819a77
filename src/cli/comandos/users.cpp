// `tarv users`: the people of the organization's realm.
#include "cli/comandos/users.h"
#include "cli/cache_de_nomes.h"

#include <charconv>
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/texto.h"
#include "tarv/json_leitura.h"

namespace tarv::cli {

Resultado<OpcoesDeAcesso> opcoesDeAcesso(const Args& args) {
  OpcoesDeAcesso o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a != "--role" && a != "--project") {
      o.Resto.push_back(a);
      continue;
    }
    if (i + 1 == args.size()) return usoInvalido("%s precisa de um valor", {a});
    if (a == "--role")
      o.Acesso.Role = args[++i];
    else
      o.Acesso.ProjectIds.push_back(args[++i]);
  }
  return o;
}

std::string descreverAcesso(const tarv::UserAccess& acesso) {
  if (acesso.State != "granted") return "sem acesso";
  std::string d = texto(acesso.Role);
  const std::size_t projetos = acesso.ProjectIds.size();
  if (projetos > 0)
    d += " (" + std::to_string(projetos) + " Space" + (projetos >= 2 ? "s" : "") + ")";
  return d;
}

std::string descreverAviso(std::string_view notificacao) {
  if (notificacao.empty() || notificacao == "null") return std::string(kTraco);
  auto aviso = tarv::decodificarJSON<tarv::AccessNotification>(notificacao);
  if (!aviso) return std::string(kTraco);
  const std::string& estado = aviso->State;
  if (estado == "sent") return "aceito pelo servidor de e-mail";
  if (estado == "queued" || estado == "sending") return "na fila";
  if (estado == "suppressed") return "não enviado (" + texto(aviso->Error) + ")";
  return "falhou (" + texto(aviso->Error) + ")";
}

std::string nomeDaPessoa(const tarv::RealmUser& pessoa) {
  return texto(pessoa.Name);
}

std::string estadoNoRealm(const tarv::RealmUser& pessoa) {
  if (!pessoa.Enabled) return "não lido";
  if (!*pessoa.Enabled) return "desabilitado";
  if (pessoa.PasswordSetupPending.value_or(false)) return "senha pendente";
  return "habilitado";
}

namespace {

// A decimal integer of 0 or more, digits only.
std::optional<int64_t> naoNegativo(std::string_view s) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  int64_t n = 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return n;
}

Resultado<void> listarUsuarios(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                               std::string_view org, const Args& args, bool json) {
  tarv::Opcoes consulta;
  std::size_t i = 1;
  if (args[0] == "search") {
    if (args.size() < 2) return usoInvalido("diga o que procurar: `tarv users search <termo>`");
    consulta.push_back(tarv::WithQuery("q", std::optional<std::string>(args[1])));
    i = 2;
  }
  for (; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag != "--first" && flag != "--max")
      return usoInvalido("argumento desconhecido: %q", {flag});
    std::optional<int64_t> n;
    if (i + 1 < args.size()) n = naoNegativo(args[++i]);
    if (!n) return usoInvalido("%s precisa de um número", {flag});
    // A later repetition of the flag replaces the value that went before.
    consulta.push_back(tarv::WithQuery(flag.substr(2), n));
  }
  TRY(pagina, cliente.ListRealmUsers(ctx, org, consulta));
  if (json) return emitirJSON(*run.Saida, pagina);

  if (!pagina.Directory.Available) {
    *run.SaidaDeErro << "atenção: " << texto(pagina.Directory.Message) << '\n';
    for (const auto& p : pagina.Directory.MissingPermissions)
      *run.SaidaDeErro << "  · falta ao Tarv no realm: " << inerte(p) << '\n';
    *run.SaidaDeErro << '\n';
  }
  if (pagina.Items.empty()) {
    *run.SaidaDeErro << "ninguém encontrado.\n";
  } else {
    std::vector<std::vector<std::string>> linhas;
    for (const auto& u : pagina.Items)
      linhas.push_back({inerte(u.ID), nomeDaPessoa(u), texto(u.Email), ouVazio(u.Username),
                        estadoNoRealm(u), descreverAcesso(u.Access)});
    tabela(*run.Saida, {"ID", "NOME", "E-MAIL", "USUÁRIO", "REALM", "ACESSO AO TARV"}, linhas);
    run.Saida->flush();
  }
  if (pagina.HasMore)
    *run.SaidaDeErro << "\nhá mais: use --first " << pagina.First + pagina.Max << '\n';
  return {};
}

Resultado<void> detalharUsuario(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                std::string_view org, const Args& args, bool json) {
  if (args.size() < 2) return usoInvalido("diga quem: `tarv users get <id>`");
  TRY(u, cliente.GetRealmUser(ctx, org, args[1]));
  if (json) return emitirJSON(*run.Saida, u);
  *run.Saida << inerte(u.ID) << "  " << nomeDaPessoa(u) << '\n'
             << "e-mail:      " << texto(u.Email) << '\n'
             << "usuário:     " << ouVazio(u.Username) << '\n'
             << "no realm:    " << estadoNoRealm(u) << '\n'
             << "acesso:      " << descreverAcesso(u.Access) << '\n'
             << "aviso:       " << descreverAviso(u.Access.Notification.texto()) << '\n';
  return {};
}

Resultado<void> reenviarSenha(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                              std::string_view org, const Args& args, bool json) {
  if (args.size() < 2) return usoInvalido("diga quem: `tarv users resend-password-setup <id>`");
  TRY(pedido, cliente.ResendPasswordSetup(ctx, org, args[1]));
  if (json) return emitirJSON(*run.Saida, pedido);
  *run.SaidaDeErro
      << "o provedor de identidade aceitou enviar de novo o e-mail de definição de senha.\n";
  return {};
}

std::string feitoOuPendente(bool feito) {
  return feito ? "feito" : "pendente";
}

}  // namespace

Resultado<void> criarUsuario(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                             std::string_view org, const Args& args, bool json) {
  TRY(acesso, opcoesDeAcesso(args));
  tarv::RealmUserCreate corpo;
  corpo.Role = acesso.Acesso.Role;
  corpo.ProjectIds = acesso.Acesso.ProjectIds;
  std::string chave;
  const Args& resto = acesso.Resto;
  for (std::size_t i = 0; i < resto.size(); ++i) {
    const std::string& flag = resto[i];
    if (i + 1 == resto.size()) return usoInvalido("%s precisa de um valor", {flag});
    const std::string& valor = resto[++i];
    if (flag == "--email")
      corpo.Email = valor;
    else if (flag == "--first-name")
      corpo.FirstName = valor;
    else if (flag == "--last-name")
      corpo.LastName = valor;
    else if (flag == "--username")
      corpo.Username = valor;
    else if (flag == "--idempotency-key")
      chave = valor;
    else
      return usoInvalido("argumento desconhecido: %q", {flag});
  }
  if (corpo.Email.empty() || corpo.FirstName.empty() || corpo.LastName.empty() ||
      corpo.Role.empty())
    return usoInvalido("create precisa de --email, --first-name, --last-name e --role");
  if (chave.empty()) chave = chaveDeIdempotencia();

  tarv::Opcoes opcoes;
  if (!chave.empty()) opcoes.push_back(tarv::WithIdempotencyKey(chave));
  TRY(prov, cliente.CreateRealmUser(ctx, org, corpo, opcoes));
  if (json) return emitirJSON(*run.Saida, prov);

  const auto& passos = prov.Steps;
  const std::string usuario = texto(prov.UserID);
  *run.Saida << "usuário:              " << usuario << '\n'
             << "identidade no realm:  " << feitoOuPendente(passos.IdentityCreated) << '\n'
             << "acesso ao Tarv:       " << feitoOuPendente(passos.MembershipCreated) << '\n'
             << "e-mail do Tarv:       "
             << descreverAviso(passos.TarvEmail ? passos.TarvEmail->texto() : "") << '\n';
  const auto& senha = passos.PasswordSetupEmail;
  if (senha.State == "failed") {
    *run.Saida << "e-mail de senha:      falhou (" << texto(senha.Error) << ")\n";
    run.Saida->flush();
    *run.SaidaDeErro << "\na conta e o acesso existem. Repita com --idempotency-key " << chave
                     << " para retomar,\nou `tarv users resend-password-setup " << usuario
                     << "` depois de resolver o motivo.\n";
  } else if (senha.State == "requested") {
    *run.Saida << "e-mail de senha:      pedido ao provedor de identidade\n";
  } else {
    *run.Saida << "e-mail de senha:      pendente\n";
  }
  return {};
}

namespace {

Resultado<void> executarUsers(const Contexto& ctx, Execucao& run, Args args) {
  auto [resto, json] = recortarFlagJSON(std::move(args));
  if (resto.empty()) resto.push_back("list");
  TRY(api, clienteComEscopo(ctx, run));
  const tarv::Client& cliente = api.Cliente;
  const std::string& org = api.OrganizacaoID;
  const std::string& sub = resto[0];
  if (sub == "list" || sub == "search") return listarUsuarios(ctx, run, cliente, org, resto, json);
  if (sub == "get") return detalharUsuario(ctx, run, cliente, org, resto, json);
  if (sub == "create")
    return esquecendoNomes(
        run.Variaveis,
        criarUsuario(ctx, run, cliente, org, Args(resto.begin() + 1, resto.end()), json),
        {Lista::Pessoas});
  if (sub == "resend-password-setup") return reenviarSenha(ctx, run, cliente, org, resto, json);
  return usoInvalido("subcomando desconhecido: %q", {sub});
}

}  // namespace

void registrarUsuarios() {
  registrar({
      .Nome = "users",
      .Resumo = "as pessoas do realm da organização, e o acesso de cada uma",
      .Uso = "users <list|search|get|create|resend-password-setup> [argumentos] [--json]",
      .Detalhe =
          "  list                      as pessoas do realm, com o acesso de cada uma ao Tarv\n"
          "  search <termo>            procura por nome, e-mail ou nome de usuário\n"
          "  get <id>                  uma pessoa: estado no realm e acesso aqui\n"
          "  create                    cria a pessoa no realm e concede o acesso\n"
          "  resend-password-setup <id>\n"
          "                            pede de novo ao provedor o e-mail de definição de senha\n"
          "\n"
          "Opções de list e search:\n"
          "  --first N                 quantos pular (paginação no provedor)\n"
          "  --max N                   quantos por página (1 a 100; padrão 20)\n"
          "\n"
          "Opções de create:\n"
          "  --email ENDERECO          obrigatório\n"
          "  --first-name NOME         obrigatório\n"
          "  --last-name SOBRENOME     obrigatório\n"
          "  --username USUARIO        sem ele, o usuário é o e-mail\n"
          "  --role PAPEL              admin, operator ou member (obrigatório)\n"
          "  --project ID              um Space; repita para mais de um. Obrigatório para member\n"
          "\n"
          "A conta nasce SEM senha. O provedor de identidade envia à pessoa o e-mail\n"
          "oficial com o link para defini-la; o Tarv envia outro, que só avisa do acesso.\n"
          "Nenhum dos dois carrega senha. Repetir o mesmo create com --idempotency-key\n"
          "retoma o que faltou em vez de criar outra conta.\n"
          "\n"
          "Se já existe alguém com esse e-mail no realm, nada é criado: a resposta mostra\n"
          "a pessoa, e o caminho é `tarv access grant <id>`.\n"
          "\n"
          "O reenvio do e-mail de senha só vale para quem o Tarv criou nesta organização e\n"
          "ainda não definiu a senha. Conceder acesso nunca redefine a senha de ninguém.",
      .Executar = executarUsers,
  });
}

}  // namespace tarv::cli
