// `tarv auth login`: signing in by e-mail (device flow) or with a pasted token.
#include "cli/comandos/auth.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/erros_de_uso.h"
#include "cli/mensagem_de_erro.h"
#include "cli/sem_eco.h"
#include "cli/texto.h"
#include "tarv/arquivos.h"
#include "tarv/http/cliente.h"
#include "tarv/http/endereco.h"
#include "tarv/http/erros_api.h"
#include "tarv/sessao/credencial.h"
#include "tarv/sessao/dispositivo_tarv.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv::cli {

namespace {

// Letter case folded for ASCII and the Latin-1 letters, the ones organization names use.
std::string dobrarCaixa(std::string_view s) {
  std::string saida;
  // i advances by the byte length of the decoded character, not by one, so multi-byte characters
  // are taken whole.
  for (std::size_t i = 0; i < s.size();) {
    const Runa r = decodificar(s, i);
    char32_t c = r.valor;
    // In both ranges the small letter sits 0x20 above the capital: 'A' 0x41 becomes 0x61, and É
    // 0xC9 becomes é 0xE9. 0xD7 is the multiplication sign, not a letter, and is left out.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    if (c < 0x80) {
      saida += static_cast<char>(c);
    } else if (c < 0x800 && r.tamanho == 2) {
      // Writes the two-byte UTF-8 form by hand: 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9. The
      // test on r.tamanho requires the source to have been two bytes as well; anything else is
      // copied through as it was, byte for byte.
      saida += static_cast<char>(0xC0 | (c >> 6));
      saida += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      saida.append(s.substr(i, r.tamanho));
    }
    i += r.tamanho;
  }
  return saida;
}

// Stores the id together with the name, and announces the scope after the save succeeded, so the
// message is not shown for a choice that was not written.
Resultado<void> colocarEmEscopo(Execucao& run, Config& cfg, const Organization& org) {
  cfg.Organization = org.ID;
  cfg.OrganizationName = org.Name;
  TRYV(cfg.Salvar());
  *run.SaidaDeErro << "em escopo: " << inerte(org.Name) << "\n";
  return {};
}

// Asks once and does not insist. An empty or unknown answer returns success, because the session
// was already stored by loginPorEmail and just the scope remains undefined; the messages say how
// to set it later.
Resultado<void> escolherOrganizacao(Execucao& run, Config& cfg,
                                    const std::vector<Organization>& orgs) {
  *run.SaidaDeErro << "\nvocê participa de mais de uma organização:\n";
  for (std::size_t i = 0; i < orgs.size(); ++i)
    *run.SaidaDeErro << "  " << i + 1 << ") " << inerte(orgs[i].Name) << " ("
                     << inerte(orgs[i].Role) << ")\n";
  *run.SaidaDeErro << "\nescolha o número: " << std::flush;
  const std::string linha = run.LerLinha().texto;
  if (linha.empty()) {
    *run.SaidaDeErro
        << "\nnenhuma escolhida. A sua sessão está válida:\n"
           "rode `tarv orgs list` e `tarv orgs use <id>` quando quiser definir o escopo.\n";
    return {};
  }
  const std::string dobrada = dobrarCaixa(linha);
  for (std::size_t i = 0; i < orgs.size(); ++i) {
    const Organization& o = orgs[i];
    // Accepts the number shown, the name in any letter case, or the exact slug. The number is
    // compared as text, so "01" does not pick the first entry. Organizations are tried in list
    // order and the first to match in any of the three ways wins.
    if (linha == std::to_string(i + 1) || dobrada == dobrarCaixa(o.Name) || linha == o.Slug)
      return colocarEmEscopo(run, cfg, o);
  }
  *run.SaidaDeErro << formatar(
      "\n%q não está na lista. A sua sessão está válida:\n"
      "rode `tarv orgs list` e `tarv orgs use <id>` para definir o escopo.\n",
      {linha});
  return {};
}

// Settles the scope after an e-mail sign-in. No organization is not an error, a single one is
// taken without asking, and with several the scope already saved is kept if the account still
// belongs to it; otherwise the person chooses.
Resultado<void> resolverOrganizacao(const Contexto& ctx, Execucao& run, Config& cfg,
                                    const RecursosDaExecucao& recursos) {
  TRY(cliente, clienteDe(run, cfg, recursos));
  TRY(resposta, cliente.ListOrganizations(ctx));
  const std::vector<Organization>& orgs = resposta.Items;
  if (orgs.empty()) {
    *run.SaidaDeErro << "\nSua conta existe, mas ainda não possui acesso ao Tarv.\n"
                        "Peça a quem administra a sua organização no Tarv para conceder o acesso;\n"
                        "depois disso, `tarv orgs list` mostra a organização aqui.\n";
    return {};
  }
  // A single organization replaces whatever scope was saved, which may have belonged to another
  // account.
  if (orgs.size() == 1) return colocarEmEscopo(run, cfg, orgs[0]);
  // Compares ids, not names. Nothing is saved here since the configuration already holds this
  // scope.
  for (const Organization& o : orgs)
    if (!cfg.Organization.empty() && o.ID == cfg.Organization) {
      *run.SaidaDeErro << "em escopo: " << inerte(o.Name) << "\n";
      return {};
    }
  return escolherOrganizacao(run, cfg, orgs);
}

// A 401 to the status check: the platform does not take this token.
bool recusadoPelaPlataforma(const Erro& erro) {
  // Errors that did not come from an API answer, such as a failed connection, yield no tarv::Error
  // here and so do not count as a refusal.
  const auto* api = erro.como<tarv::Error>();
  return api && api->Status == 401;
}

// The configuration file as it was, byte for byte, to be put back: nothing when there was none.
Resultado<void> reporConfig(const Config& cfg, const std::optional<std::string>& antes) {
  // With no earlier file, putting things back means removing the one just written, not leaving an
  // empty one.
  if (!antes) return tarv::RemoverArquivo(cfg.Caminho());
  return tarv::GravarAtomicamente(cfg.Caminho(), *antes);
}

// Saves the pasted token first, then tries it with authStatus, and undoes the save on a 401. Other
// failures, such as a network that is down, leave the token in place, because they say nothing
// about whether it is valid.
Resultado<void> loginPorTokenColado(const Contexto& ctx, Execucao& run, Config& cfg,
                                    const RecursosDaExecucao& recursos) {
  // Declared outside the block so the line survives it, while the echo guard ends with the block,
  // before any later message or request.
  Linha linha;
  {
    // Off before the prompt shows: a token pasted as soon as it appears is not echoed either.
    EcoDesligado semEco(run);
    *run.SaidaDeErro << "cole o token e pressione Enter (ele não é ecoado no histórico):\n"
                     << std::flush;
    linha = run.LerLinha();
  }
  if (linha.texto.empty()) {
    // Tells a read that failed, whose cause is kept in the message, from input that simply had
    // nothing in it.
    if (linha.erro) return falha(Erro::embrulhar(*linha.erro, "nenhum token na entrada: "));
    return falha("nenhum token na entrada");
  }
  // Must happen before cfg.Salvar, which replaces the file. A file that cannot be read stops the
  // sign-in here, since it could not be restored afterwards; a file that does not exist is a
  // successful read with no content.
  auto antes = tarv::LerArquivo(cfg.Caminho());
  if (!antes) return falha(Erro::embrulhar(antes.error(), "ler " + cfg.Caminho() + ": "));
  cfg.Token = linha.texto;
  TRYV(cfg.Salvar());
  *run.SaidaDeErro << "credencial gravada em " << inerte(cfg.Caminho()) << "\n";
  if (tarv::EhCredencialDeAplicacao(linha.texto))
    *run.SaidaDeErro << "esta é uma credencial de aplicação: ela não renova, e numa esteira\n"
                        "o lugar dela é a variável TARV_TOKEN, vinda do cofre do runner.\n";
  auto status = authStatus(ctx, run, cfg, recursos);
  // Success and failures other than a 401 leave at this point with the file as saved; what follows
  // handles just the refused token.
  if (status || !recusadoPelaPlataforma(status.error())) return status;
  // Kept, a refused token would outrank the credential that worked before it.
  TRYV(reporConfig(cfg, *antes));
  *run.SaidaDeErro << "a plataforma recusou o token: ele não foi guardado, e "
                   << inerte(cfg.Caminho()) << " voltou a ser o que era.\n";
  // Still the 401 error: putting the file back does not turn the sign-in into a success.
  return status;
}

Resultado<void> loginPorEmail(const Contexto& ctx, Execucao& run, Config& cfg,
                              std::string_view dado, const RecursosDaExecucao& recursos) {
  TRY(email, pedirEmail(run, dado));
  const tarv::ClienteHTTP* http = recursos.http.get();
  auto autorizacao = tarv::IniciarPorEmail(ctx, http, cfg.BaseURL, email);
  if (!autorizacao) {
    const Erro& e = autorizacao.error();
    if (e.contem(tarv::ErrEntradaIndisponivel))
      return falha(Erro::comCausa(
          errSemEntradaPorEmail.mensagem() +
              ".\n      Quem a monta é quem opera a instalação; até lá, uma credencial de\n"
              "      aplicação criada no console entra por `" +
              comandoNoPerfil(run, "tarv auth login") + " --token`.",
          errSemEntradaPorEmail));
    if (e.contem(tarv::ErrTentativasDemais))
      return falha("houve tentativas demais daqui há pouco. Espere um minuto e tente de novo");
    return falha(e);
  }
  mostrarAutorizacao(run, *autorizacao);
  const Progresso progresso = [&run](const std::string& linha) {
    *run.SaidaDeErro << "  " << semControles(linha) << "\n" << std::flush;
  };
  auto resposta = esperarAprovacao(ctx, run, cfg.BaseURL, progresso, *autorizacao);
  if (!resposta) {
    const Erro& e = resposta.error();
    if (e.contem(errRecusadaNoNavegador))
      return falha(Erro::comCausa(e.mensagem() + ". Nada foi guardado", e));
    if (e.contem(errCodigoExpirou))
      return falha(Erro::comCausa(
          e.mensagem() + ". Rode `" + comandoNoPerfil(run, "tarv auth login") + "` de novo", e));
    return falha(e);
  }
  const tarv::Sessao sessao =
      tarv::SessaoDeDispositivo(cfg.BaseURL, *resposta, tarv::Instante::local(run.Relogio()));
  tarv::Cofre& cofre = *recursos.cofre;
  TRY(emClaroPorque, cofre.GuardarNovaSessao(sessao));
  if (!emClaroPorque.empty())
    escreverAtencao(
        run, semControles(emClaroPorque) + "; a sessão fica em claro, no arquivo de modo 0600.");
  cfg.Token.clear();
  TRYV(cfg.Salvar());
  *run.SaidaDeErro << "\nsessão guardada em " << semControles(cofre.Onde()) << "\n";
  TRYV(resolverOrganizacao(ctx, run, cfg, recursos));
  return authStatus(ctx, run, cfg, recursos);
}

// Named, the token would reach the screen: the refusal never repeats the word.
Erro issuerNaoExisteMais(std::string_view, std::string_view) {
  // Both parameters are left unnamed on purpose of the rule above: the text is fixed and cannot
  // include what was typed.
  return usoInvalido(
             "`--issuer` não existe mais, e você não precisa dele.\n"
             "      Rode `tarv auth login` e informe só o seu e-mail: o Tarv descobre\n"
             "      o provedor de identidade por dentro, como o console sempre fez.")
      .error();
}

Resultado<void> entrar(const Contexto& ctx, Execucao& run, Config& cfg, bool token,
                       std::string_view email, const RecursosDaExecucao& recursos) {
  // Takes precedence over both sign-in paths: with the variable defined, --token and --email have
  // no effect, no token is asked for, and authStatus reports on the credential in use.
  if (cfg.TokenDoAmbiente()) {
    *run.SaidaDeErro << "TARV_TOKEN está definida: ela tem precedência e não é gravada.\n"
                        "Gravando apenas o endereço da API.\n";
    TRYV(cfg.Salvar());
    return authStatus(ctx, run, cfg, recursos);
  }
  if (token) return loginPorTokenColado(ctx, run, cfg, recursos);
  return loginPorEmail(ctx, run, cfg, email, recursos);
}

}  // namespace

Resultado<void> authLogin(const Contexto& ctx, Execucao& run, Config& cfg, const Lidos& lidos,
                          const RecursosDaExecucao& recursos) {
  const std::string api = lidos.valor(kApi).value_or("");
  const std::string email = lidos.valor(kEmail).value_or("");
  const bool token = lidos.tem(kToken);
  if (!api.empty()) cfg.BaseURL = tarv::NormalizarBase(api);
  if (cfg.BaseURL.empty())
    return usoInvalido("informe o endereço da API com --api na primeira vez");
  const std::string pasta = std::filesystem::path(cfg.Caminho()).parent_path().string();
  const bool perfilNovo = !cfg.perfil.padrao() && access(pasta.c_str(), F_OK) != 0;
  if (perfilNovo) TRYV(tarv::CriarDiretorios(pasta));
  auto r = entrar(ctx, run, cfg, token, email, recursos);
  // A new profile whose sign-in kept nothing is not left behind, empty; rmdir removes only that.
  if (!r && perfilNovo) rmdir(pasta.c_str());
  return r;
}

// Signing in creates a profile, but only one the user named on this command line: a pin or
// a variable left around must not make a directory nobody asked for.
Resultado<void> rodarLogin(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  const bool podeCriar = run.Perfil.De == Perfil::Origem::Flag;
  TRY(cfg, podeCriar ? CarregarConfigParaCriar(run.Variaveis, run.Perfil)
                     : CarregarConfig(run.Variaveis, run.Perfil));
  TRY(recursos, recursosDaExecucao(ctx, run, cfg));
  return authLogin(ctx, run, cfg, lidos, recursos);
}

Resultado<void> rodarStatus(const Contexto& ctx, Execucao& run, const Lidos&) {
  TRY(cfg, CarregarConfig(run.Variaveis, run.Perfil));
  TRY(recursos, recursosDaExecucao(ctx, run, cfg));
  return authStatus(ctx, run, cfg, recursos);
}

Resultado<void> rodarLogout(const Contexto& ctx, Execucao& run, const Lidos&) {
  TRY(cfg, CarregarConfig(run.Variaveis, run.Perfil));
  TRY(recursos, recursosDaExecucao(ctx, run, cfg));
  return authLogout(ctx, run, cfg, recursos);
}

Resultado<void> rodarProfiles(const Contexto&, Execucao& run, const Lidos& lidos) {
  return authProfiles(run, lidos);
}

namespace {

// Saved as given, a typo in the address would break every later command.
Resultado<void> conferirLogin(const Execucao&, const Lidos& lidos) {
  const std::string api = lidos.valor(kApi).value_or("");
  if (!api.empty() && !tarv::ehEnderecoHTTP(api))
    return usoInvalido("--api: %q não é um endereço http ou https", {api});
  return {};
}

// No "--json" for the whole command: after `--token` it is the token typed where it does not
// belong. Status and logout read no words.
std::vector<Subcomando> subcomandosDeAuth() {
  return {
      {.Nome = "login",
       .Flags = {{.Nome = kEmail,
                  .ComValor = true,
                  .SemValor = "--email precisa do seu e-mail",
                  .ComIgual = true},
                 // Checked after every word was read.
                 {.Nome = kApi, .ComValor = true, .SemValor = "--api precisa do endereço"},
                 {.Nome = kToken,
                  .ValorRecusado = "o token não entra por argumento: ele ficaria no histórico do "
                                   "shell e na lista de processos.\n      Use `echo \"$TOKEN\" | "
                                   "tarv auth login --token`."},
                 {.Nome = "--issuer",
                  .ComValor = true,
                  .ComIgual = true,
                  .Recusar = issuerNaoExisteMais}},
       .Conferir = conferirLogin,
       .Rodar = rodarLogin},
      {.Nome = "status", .Leitura = Ordem::SoPosicionais, .Rodar = rodarStatus},
      {.Nome = "logout", .Leitura = Ordem::SoPosicionais, .Rodar = rodarLogout},
      {.Nome = "profiles",
       .Flags = {{.Nome = kJson}},
       .Leitura = Ordem::SoPosicionais,
       .Rodar = rodarProfiles},
  };
}

}  // namespace

Comando comandoAuth() {
  return {
      .Nome = "auth",
      .Resumo = "guarda a credencial e prova que ela funciona",
      .Uso =
          "auth <login|status|logout|profiles> [--email E-MAIL] [--api URL] [--token] "
          "[--json]",
      .Detalhe =
          "  login    pergunta o seu e-mail, abre a aprovação no navegador e guarda a sessão\n"
          "  status   chama a API e diz quem você é, ou por que não é ninguém\n"
          "  logout   encerra a sessão no provedor e apaga o que está guardado\n"
          "  profiles lista os perfis guardados nesta máquina e qual está em vigor\n"
          "\n"
          "    tarv auth login\n"
          "    tarv auth login --email maria@empresa.example\n"
          "\n"
          "Só isso. Você não precisa saber realm, issuer, client OIDC nem qualquer\n"
          "configuração do provedor: o Tarv descobre para onde mandar o seu login a partir\n"
          "do e-mail, com a mesma regra que o console usa. O endereço da instalação oficial\n"
          "já vem no binário — `--api` existe para quem opera outra.\n"
          "\n"
          "O e-mail serve para descobrir o destino e preencher a tela de login. Ele não\n"
          "autentica nada: quem autentica é o provedor, no navegador, com o MFA e as\n"
          "políticas dele inteiras.\n"
          "\n"
          "O terminal mostra um link e um código curto; você confere o código na tela do\n"
          "provedor e aprova. A sessão fica guardada num arquivo de modo 0600 cujo conteúdo\n"
          "é CIFRADO com uma chave de 32 bytes no chaveiro do sistema. Onde não há chaveiro\n"
          "— contêiner, CI, Linux sem `secret-tool` — sobra o arquivo 0600 em claro, e\n"
          "`tarv auth status` diz qual dos dois está valendo. A sessão renova sozinha.\n"
          "\n"
          "`--token` mantém o caminho antigo, para um token de serviço colado: ele é lido\n"
          "da entrada padrão, nunca de argumento — o argumento inteiro fica no histórico\n"
          "do shell e na lista de processos da máquina.\n"
          "\n"
          "    echo \"$TOKEN\" | tarv auth login --token\n"
          "\n"
          "A variável `TARV_TOKEN` tem precedência sobre tudo e NÃO é gravada. Ela é o\n"
          "modo de CI: um pipeline que gravasse a credencial a deixaria no disco do\n"
          "runner, onde ela sobrevive ao job.\n"
          "\n"
          "Perfis guardam credenciais lado a lado (outra conta, outra instalação). Cada\n"
          "um é escolhido só para o comando que o nomeia: `--profile NOME` em qualquer\n"
          "comando, depois a variável `TARV_PROFILE`, depois um arquivo `.tarv-perfil`\n"
          "no diretório atual ou no pai mais próximo que tenha um (a primeira linha é o\n"
          "nome). Sem nenhum deles vale o perfil padrão. Só `tarv auth login --profile\n"
          "NOME` cria um perfil; `logout` encerra só o perfil em vigor.\n"
          "\n"
          "    tarv auth login --profile cliente --api https://api.cliente.example\n"
          "    tarv auth profiles",
      .Subcomandos = subcomandosDeAuth(),
      .SemSubcomando = "diga o que fazer: login, status, logout ou profiles",
  };
}

}  // namespace tarv::cli
