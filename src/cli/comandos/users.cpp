// `tarv users`: the people of the organization's realm.
#include "cli/comandos/users.h"
#include "cli/cache_de_nomes.h"

#include <charconv>
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/mensagem_de_erro.h"
#include "cli/saida.h"
#include "cli/texto.h"
#include "tarv/json/leitura.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kEmail{"--email"};
constexpr Opcao kFirst{"--first"};
constexpr Opcao kFirstName{"--first-name"};
constexpr Opcao kIdempotencyKey{"--idempotency-key"};
constexpr Opcao kLastName{"--last-name"};
constexpr Opcao kMax{"--max"};
constexpr Opcao kProject{"--project"};
constexpr Opcao kRole{"--role"};
constexpr Opcao kUsername{"--username"};

}  // namespace

std::vector<Flag> flagsDeAcesso() {
  return {{.Nome = kRole,
           .ComValor = true,
           .Palavras = {"admin", "operator", "member"},
           .AntesDasOutras = true},
          // The identifiers go into the request's body, where the platform reads no names.
          {.Nome = kProject,
           .ComValor = true,
           .Nomeia = Lista::Projetos,
           .AntesDasOutras = true,
           .SoIdentificador = true}};
}

tarv::UserAccessInput acessoDe(const Lidos& lidos) {
  tarv::UserAccessInput acesso;
  acesso.Role = lidos.valor(kRole).value_or("");
  for (std::string& projeto : lidos.valores(kProject))
    acesso.ProjectIds.push_back(std::move(projeto));
  return acesso;
}

// A state other than exactly "granted" reads as no access, including one this code does not know.
// In that case the role and the projects are not shown, even if they came filled in.
std::string descreverAcesso(const tarv::UserAccess& acesso) {
  if (acesso.State != "granted") return "sem acesso";
  std::string d = texto(acesso.Role);
  const std::size_t projetos = acesso.ProjectIds.size();
  // With no projects the role stands alone instead of "(0 Spaces)". One gives "operator (1 Space)"
  // and three give "operator (3 Spaces)".
  if (projetos > 0)
    d += " (" + std::to_string(projetos) + " Space" + (projetos >= 2 ? "s" : "") + ")";
  return d;
}

// Turns the raw notice into a short phrase and has no way to fail: it is one line of a larger
// report, which should still come out when the notice cannot be read.
std::string descreverAviso(std::string_view notificacao) {
  // Both an empty text and a literal JSON `null` mean that there is no notice, so they are settled
  // before decoding.
  if (notificacao.empty() || notificacao == "null") return std::string(kTraco);
  auto aviso = tarv::decodificarJSON<tarv::AccessNotification>(notificacao);
  if (!aviso) return std::string(kTraco);
  const std::string& estado = aviso->State;
  if (estado == "sent") return "aceito pelo servidor de e-mail";
  if (estado == "queued" || estado == "sending") return "na fila";
  if (estado == "suppressed") return "não enviado (" + texto(aviso->Error) + ")";
  // Catches the remaining states, including unknown ones, and shows them as a failure with the
  // error that came along.
  return "falhou (" + texto(aviso->Error) + ")";
}

std::string nomeDaPessoa(const tarv::RealmUser& pessoa) {
  return texto(pessoa.Name);
}

// `Enabled` has three cases: absent, false and true. The order decides between them and the
// password: a disabled account with a pending password reads "desabilitado", and a missing
// `PasswordSetupPending` counts as not pending.
std::string estadoNoRealm(const tarv::RealmUser& pessoa) {
  if (!pessoa.Enabled) return "não lido";
  if (!*pessoa.Enabled) return "desabilitado";
  if (pessoa.PasswordSetupPending.value_or(false)) return "senha pendente";
  return "habilitado";
}

namespace {

// A decimal integer of 0 or more, digits only.
std::optional<int64_t> naoNegativo(std::string_view s) {
  // `from_chars` accepts a leading minus sign for a signed type, so "-5" has to be stopped here.
  // The empty test comes first because `s[0]` needs at least one character.
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  int64_t n = 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Two refusals: a number too large for 64 bits, such as 9223372036854775808, sets the error, and
  // trailing text, as in "12abc", leaves `fim` short of the end.
  if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return n;
}

// Checks with the same parser that `listarUsuarios` uses to build the query, so a value accepted
// here is also readable there. The number itself is discarded.
Resultado<void> numeroNaoNegativo(std::string_view flag, std::string_view valor) {
  if (!naoNegativo(valor)) return usoInvalido("%s precisa de um número", {flag});
  return {};
}

// `consulta` holds the search's term, if any.
Resultado<void> listarUsuarios(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                               std::string_view org, const Lidos& lidos, tarv::Opcoes consulta) {
  // In the order typed: a later repetition of a flag replaces the value that went before.
  for (const Lidos::Lida& l : lidos.Flags)
    if (lidos.ehDe(l, kFirst) || lidos.ehDe(l, kMax))
      consulta.push_back(tarv::WithQuery(l.flag.substr(2), naoNegativo(*l.valor)));
  TRY(pagina, cliente.ListRealmUsers(ctx, org, consulta));
  if (lidos.Json) return emitirJSON(*run.Saida, pagina);

  if (!pagina.Directory.Available) {
    escreverAtencao(run, texto(pagina.Directory.Message));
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
    tabela(run, {identificador("ID"), "NOME", "E-MAIL", "USUÁRIO", "REALM", "ACESSO AO TARV"},
           linhas);
    run.Saida->flush();
  }
  if (pagina.HasMore)
    *run.SaidaDeErro << "\nhá mais: use --first " << pagina.First + pagina.Max << '\n';
  return {};
}

Resultado<void> detalharUsuario(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                std::string_view org, const Lidos& lidos) {
  TRY(u, cliente.GetRealmUser(ctx, org, lidos.posicional(0)));
  if (lidos.Json) return emitirJSON(*run.Saida, u);
  *run.Saida << inerte(u.ID) << "  " << nomeDaPessoa(u) << '\n'
             << "e-mail:      " << texto(u.Email) << '\n'
             << "usuário:     " << ouVazio(u.Username) << '\n'
             << "no realm:    " << estadoNoRealm(u) << '\n'
             << "acesso:      " << descreverAcesso(u.Access) << '\n'
             << "aviso:       " << descreverAviso(u.Access.Notification.texto()) << '\n';
  return {};
}

Resultado<void> reenviarSenha(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                              std::string_view org, const Lidos& lidos) {
  TRY(pedido, cliente.ResendPasswordSetup(ctx, org, lidos.posicional(0)));
  if (lidos.Json) return emitirJSON(*run.Saida, pedido);
  *run.SaidaDeErro
      << "o provedor de identidade aceitou enviar de novo o e-mail de definição de senha.\n";
  return {};
}

std::string feitoOuPendente(bool feito) {
  return feito ? "feito" : "pendente";
}

Resultado<void> conferirCriacao(const Execucao&, const Lidos& lidos) {
  const auto vazio = [&](Opcao flag) { return lidos.valor(flag).value_or("").empty(); };
  if (vazio(kEmail) || vazio(kFirstName) || vazio(kLastName) || acessoDe(lidos).Role.empty())
    return usoInvalido("create precisa de --email, --first-name, --last-name e --role");
  return {};
}

}  // namespace

Resultado<void> criarUsuario(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                             std::string_view org, const Lidos& lidos) {
  const tarv::UserAccessInput acesso = acessoDe(lidos);
  tarv::RealmUserCreate corpo;
  corpo.Role = acesso.Role;
  corpo.ProjectIds = acesso.ProjectIds;
  corpo.Email = lidos.valor(kEmail).value_or("");
  corpo.FirstName = lidos.valor(kFirstName).value_or("");
  corpo.LastName = lidos.valor(kLastName).value_or("");
  corpo.Username = lidos.valor(kUsername);
  std::string chave = lidos.valor(kIdempotencyKey).value_or("");
  if (chave.empty()) chave = chaveDeIdempotencia();

  tarv::Opcoes opcoes;
  if (!chave.empty()) opcoes.push_back(tarv::WithIdempotencyKey(chave));
  TRY(prov, cliente.CreateRealmUser(ctx, org, corpo, opcoes));
  if (lidos.Json) return emitirJSON(*run.Saida, prov);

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

Resultado<void> conferirSearch(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty())
    return usoInvalido("diga o que procurar: `tarv users search <termo>`");
  return {};
}

Resultado<void> conferirGet(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty()) return usoInvalido("diga quem: `tarv users get <id>`");
  return {};
}

Resultado<void> conferirResendPasswordSetup(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty())
    return usoInvalido("diga quem: `tarv users resend-password-setup <id>`");
  return {};
}

Resultado<void> rodarList(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return listarUsuarios(ctx, run, api.Cliente, api.OrganizacaoID, lidos, {});
}

Resultado<void> rodarSearch(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return listarUsuarios(ctx, run, api.Cliente, api.OrganizacaoID, lidos,
                        {tarv::WithQuery("q", std::optional<std::string>(lidos.posicional(0)))});
}

Resultado<void> rodarGet(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return detalharUsuario(ctx, run, api.Cliente, api.OrganizacaoID, lidos);
}

Resultado<void> rodarCreate(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return esquecendoNomes(run.Variaveis, run.Perfil,
                         criarUsuario(ctx, run, api.Cliente, api.OrganizacaoID, lidos),
                         {Lista::Pessoas});
}

Resultado<void> rodarResendPasswordSetup(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return reenviarSenha(ctx, run, api.Cliente, api.OrganizacaoID, lidos);
}

// A count of people: the platform pages them.
Flag flagDeContagem(Opcao nome) {
  return {.Nome = nome,
          .ComValor = true,
          .SemValor = "%s precisa de um número",
          .Validar = numeroNaoNegativo};
}

Flag flagComValor(Opcao nome) {
  return {.Nome = nome, .ComValor = true};
}

// The subcommands, in the order of the help; a word after a person's id is not read.
std::vector<Subcomando> subcomandosDeUsers() {
  const Flag json{.Nome = "--json"};
  const Posicional pessoa{"id", Lista::Pessoas};
  std::vector<Flag> criacao = flagsDeAcesso();
  for (const Opcao nome : {kEmail, kFirstName, kLastName, kUsername, kIdempotencyKey})
    criacao.push_back(flagComValor(nome));
  criacao.push_back(json);
  return {
      {.Nome = "list",
       .Flags = {flagDeContagem(kFirst), flagDeContagem(kMax), json},
       .Rodar = rodarList},
      {.Nome = "search",
       .Posicionais = {{"termo"}},
       .Flags = {flagDeContagem(kFirst), flagDeContagem(kMax), json},
       .Conferir = conferirSearch,
       .Rodar = rodarSearch},
      {.Nome = "get",
       .Posicionais = {pessoa},
       .Flags = {json},
       .Leitura = Ordem::SoPosicionais,
       .Conferir = conferirGet,
       .Rodar = rodarGet},
      // Every flag takes a value: a last word is one lacking it, known or not.
      {.Nome = "create",
       .Flags = std::move(criacao),
       .FaltaAntesDoNome = true,
       .Escreve = true,
       .Conferir = conferirCriacao,
       .Rodar = rodarCreate},
      {.Nome = "resend-password-setup",
       .Posicionais = {pessoa},
       .Flags = {json},
       .Leitura = Ordem::SoPosicionais,
       .Escreve = true,
       .Conferir = conferirResendPasswordSetup,
       .Rodar = rodarResendPasswordSetup},
  };
}

}  // namespace

Comando comandoUsuarios() {
  return {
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
      .Subcomandos = subcomandosDeUsers(),
      .Json = true,
      .SubcomandoPadrao = "list",
  };
}

}  // namespace tarv::cli
