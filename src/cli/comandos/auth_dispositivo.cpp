// The e-mail prompt, the approval screen and the waiting loop of device sign-in.
#include <ostream>

#include "cli/comandos/auth.h"
#include "cli/linha_de_espera.h"
#include "cli/mensagem_de_erro.h"
#include "cli/texto.h"
#include "tarv/duracao.h"
#include "tarv/sessao/dispositivo_tarv.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv::cli {

Resultado<std::string> pedirEmail(Execucao& run, std::string_view dado) {
  std::string email(apararEspacosUnicode(dado));
  if (email.empty()) {
    *run.SaidaDeErro << "e-mail: " << std::flush;
    Linha linha = run.LerLinha();
    email = std::move(linha.texto);
    if (email.empty()) {
      std::string msg = "nenhum e-mail informado.\n      Use `" +
                        comandoNoPerfil(run, "tarv auth login") + " --email ";
      msg += kEmailDeExemplo;
      msg +=
          "`, ou defina TARV_TOKEN\n"
          "      se isto é uma esteira: lá o lugar da credencial é a variável, não o login.";
      if (!linha.erro) return falha(msg);
      return falha(Erro::comCausa(msg + " (" + linha.erro->mensagem() + ")", *linha.erro));
    }
  }
  if (email.find('@') == std::string::npos || email.front() == '@' || email.back() == '@')
    return falha(formatar("%q não parece um e-mail", {email}));
  return email;
}

void mostrarAutorizacao(Execucao& run, const tarv::AutorizacaoDeDispositivo& a) {
  // With the complete address the user compares the code; without it the user has to type the code
  // in, so the two branches word it differently.
  const std::string& completo = a.VerificationURIComplete;
  *run.SaidaDeErro << "\nAbra no navegador:\n\n    "
                   << inerte(completo.empty() ? a.VerificationURI : completo) << "\n\n";
  if (!completo.empty()) {
    *run.SaidaDeErro << "Confira que o código mostrado é:  " << inerte(a.UserCode) << "\n\n";
    if (!a.VerificationURI.empty() && a.VerificationURI != completo)
      *run.SaidaDeErro << "Se o link não abrir, use:  " << inerte(a.VerificationURI) << "\n\n";
  } else {
    *run.SaidaDeErro << "E informe o código:  " << inerte(a.UserCode) << "\n\n";
  }
  *run.SaidaDeErro << "esperando a sua aprovação…\n" << std::flush;
}

Resultado<tarv::RespostaDeDispositivo> esperarAprovacao(const Contexto& ctx, const Execucao& run,
                                                        std::string_view base,
                                                        const Progresso& progresso,
                                                        const tarv::AutorizacaoDeDispositivo& a) {
  TRY(rede, run.rede());
  const auto prazo = a.Prazo(run.Relogio());
  std::chrono::seconds intervalo = a.Intervalo();
  const auto relatar = [&](const std::string& linha) {
    if (progresso) progresso(linha);
  };
  LinhaDeEspera linha(run);
  for (;;) {
    TRYV(linha.pausar(ctx, intervalo));
    if (run.Relogio() > prazo) return falha(errCodigoExpirou);
    auto resposta = tarv::TrocarPorToken(ctx, rede.get(), base, a.DeviceCode);
    if (resposta) return resposta;
    const Erro& e = resposta.error();
    if (e.contem(tarv::ErrAutorizacaoPendente)) continue;
    if (e.contem(tarv::ErrPollingRapido)) {
      intervalo += std::chrono::seconds(5);
      relatar("o provedor pediu mais espaço; conferindo a cada " + tarv::textoDaDuracao(intervalo));
      continue;
    }
    if (e.contem(tarv::ErrAutorizacaoRecusada)) return falha(errRecusadaNoNavegador);
    if (e.contem(tarv::ErrCodigoExpirado)) return falha(errCodigoExpirou);
    if (e.contem(tarv::ErrEntradaIndisponivel)) return falha(errSemEntradaPorEmail);
    // The code was spent: an approval whose answer was lost on the way never comes again.
    if (e.contem(tarv::ErrSessaoInvalida)) return falha(e);
    if (ctx.cancelado() && e.contem(tarv::ErrCancelado)) return falha(e);
    relatar("ainda tentando (" + e.mensagem() + ")");
  }
}

}  // namespace tarv::cli
