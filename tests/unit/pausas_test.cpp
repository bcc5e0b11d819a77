// The waiting loops of the command layer, run in-process over the in-memory network: sign-in
// polling, the deletion's operation polling, the deploy's search for its deployment and the
// reconnections of a followed stream. The run's pauses are recorded instead of slept, and move
// the run's clocks along, so each test checks the exact intervals and the elapsed times told
// without waiting for them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apoio/rede_em_memoria.h"
#include "cli/comandos.h"
#include "cli/comandos/auth.h"
#include "cli/comandos/projects.h"
#include "cli/comandos/publicacao.h"
#include "cli/seguimento.h"
#include "tarv/http/cliente.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv::cli {
namespace {

using namespace std::chrono;
using Pedidos = std::vector<PedidoHTTP>;

Resultado<RespostaHTTP> json(int status, std::string corpo) {
  return respostaEmMemoria(status, {{"Content-Type", "application/json"}}, {std::move(corpo)});
}

class Pausas : public ::testing::Test {
 protected:
  // The network answers with `responder`, the n-th request (from 0) given as `n`.
  void rede(std::function<Resultado<RespostaHTTP>(const PedidoHTTP&, int n)> responder) {
    rede_ = std::make_shared<teste::RedeEmMemoria>(
        [this, responder](const PedidoHTTP& p) { return responder(p, pedidos_++); });
    amb_.Rede = rede_;
  }

  Client cliente() {
    return New("http://api.teste/api/v1", StaticToken("t"), "org-1", Duracao::zero(), rede_)
        .value();
  }

  std::vector<seconds> pausas() const {
    std::vector<seconds> s;
    for (auto p : pausas_) s.push_back(duration_cast<seconds>(p));
    return s;
  }

  Contexto ctx_;
  std::ostringstream saida_, erro_;
  std::vector<milliseconds> pausas_;
  system_clock::time_point agora_ = system_clock::time_point(seconds(1797249600));
  Cronometro::time_point cronometro_{};
  std::shared_ptr<teste::RedeEmMemoria> rede_;
  int pedidos_ = 0;
  Execucao amb_ = [this] {
    Execucao a;
    a.Saida = &saida_;
    a.SaidaDeErro = &erro_;
    a.Relogio = [this] { return agora_; };
    a.Cronometro = [this] { return cronometro_; };
    a.Pausa = [this](const Contexto&, milliseconds d) -> Resultado<void> {
      pausas_.push_back(d);
      agora_ += d;
      cronometro_ += d;
      return {};
    };
    return a;
  }();
};

// Every five seconds when the authorization names no interval; each "slow_down" adds five for
// good; pending and passing failures keep the interval.
TEST_F(Pausas, EntradaPorEmailEsperaOIntervaloEAcumulaOsPedidosDeCalma) {
  const char* respostas[] = {
      R"({"error":"authorization_pending"})",
      R"({"error":"slow_down"})",
      R"({"error":"authorization_pending"})",
      R"({"error":"slow_down"})",
      "",
  };
  rede([&](const PedidoHTTP& p, int n) {
    EXPECT_EQ(p.url, "http://api.teste/auth/dispositivo/token");
    if (n == 4) return json(502, "");
    if (n == 5) return json(200, R"({"access_token":"at","sessao":"s"})");
    return json(400, respostas[n]);
  });
  AutorizacaoDeDispositivo a;
  a.DeviceCode = "dc";
  std::vector<std::string> progresso;
  auto r = esperarAprovacao(
      ctx_, amb_, "http://api.teste/api/v1", [&](const std::string& l) { progresso.push_back(l); },
      a);
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(r->AccessToken, "at");
  EXPECT_EQ(pausas(), (std::vector<seconds>{5s, 5s, 10s, 10s, 15s, 15s}));
  EXPECT_EQ(progresso, (std::vector<std::string>{
                           "o provedor pediu mais espaço; conferindo a cada 10s",
                           "o provedor pediu mais espaço; conferindo a cada 15s",
                           "ainda tentando (tarv: a entrada respondeu 502)",
                       }));
}

// An authorization of 10 seconds polled every 5: two attempts, then the expired code, the
// deadline checked between attempts.
TEST_F(Pausas, EntradaPorEmailConfereOPrazoEntreTentativas) {
  rede([](const PedidoHTTP&, int) { return json(400, R"({"error":"authorization_pending"})"); });
  AutorizacaoDeDispositivo a;
  a.DeviceCode = "dc";
  a.ExpiraEmSeg = 10;
  a.IntervaloSeg = 5;
  auto r = esperarAprovacao(ctx_, amb_, "http://api.teste/api/v1", {}, a);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(errCodigoExpirou));
  EXPECT_EQ(pedidos_, 2);
  EXPECT_EQ(pausas(), (std::vector<seconds>{5s, 5s, 5s}));
}

// The first poll at once, each later one 2 seconds after the last answer, until a terminal
// status; a status that does not change prints no new line.
TEST_F(Pausas, ExclusaoSondaAOperacaoACadaDoisSegundos) {
  const char* estados[] = {"running", "running", "novo_estado", "succeeded"};
  rede([&](const PedidoHTTP& p, int n) {
    EXPECT_EQ(p.url, "http://api.teste/api/v1/operations/op-1");
    return json(200, std::string(R"({"id":"op-1","kind":"project.delete","status":")") +
                         estados[n] + R"(","created_at":"2026-12-14T12:00:00Z"})");
  });
  auto op = acompanharOperacao(ctx_, amb_, cliente(), "op-1", WithOrganization("org-1"),
                               LimiteDaEspera{});
  ASSERT_TRUE(op) << op.error().mensagem();
  EXPECT_EQ(op->Status, "succeeded");
  EXPECT_EQ(pedidos_, 4);
  EXPECT_EQ(pausas(), (std::vector<seconds>{2s, 2s, 2s}));
  EXPECT_EQ(erro_.str(), "      0s  running\n      4s  novo_estado\n      6s  succeeded\n");
}

// The whole deletion: a label that does not change prints no new line even when the status
// under it does, a status outside the terminal set keeps being polled, and a blank label shows
// the status.
TEST_F(Pausas, ExclusaoComRotuloQueNaoMudaEStatusDesconhecido) {
  const std::string op =
      R"({"id":"op-f","kind":"project.delete","created_at":"2024-01-01T00:00:00Z",)";
  const std::string sondas[] = {
      op + R"("status":"draining","display_status":"encerrando"})",
      op + R"("status":"running","display_status":"encerrando"})",
      op + R"("status":"failed","display_status":" "})",
  };
  int sondagens = 0;
  rede([&](const PedidoHTTP& p, int) {
    if (p.metodo == "GET" && p.url.ends_with("/projects/blog"))
      return json(200, R"({"id":"prj-blog","name":"blog","lifecycle_state":"active"})");
    if (p.metodo == "DELETE") {
      EXPECT_TRUE(p.url.ends_with("/projects/prj-blog")) << p.url;
      return json(202, R"({"operation_id":"op-f"})");
    }
    EXPECT_EQ(p.url, "http://api.teste/api/v1/operations/op-f");
    return json(200, sondas[sondagens++]);
  });
  // Read by the program's own declaration, which the deletion reads its flags through.
  static const Comando projetos = comandoProjetos();
  const auto lidos = lerComando(projetos, {"delete", "blog", "--yes"});
  ASSERT_TRUE(lidos) << lidos.error().mensagem();
  auto r = excluirProjeto(ctx_, amb_, cliente(), WithOrganization("org-1"), *lidos);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(),
            "a exclusão de \"blog\" falhou: a operação não disse por quê\n\n"
            "      O projeto continua existindo, em `deletion_failed`. Rodar\n"
            "      `tarv projects delete prj-blog` de novo tenta outra vez.");
  EXPECT_EQ(saida_.str(), "op-f\n");
  EXPECT_EQ(erro_.str(),
            "excluindo \"blog\" — operação op-f\n\n      0s  encerrando\n      4s  failed\n");
  EXPECT_EQ(sondagens, 3);
  EXPECT_EQ(pausas(), (std::vector<seconds>{2s, 2s}));
}

// The deploy looks for the deployment its operation registered once a second: the list, then
// the operation, until the list shows it; an operation that already succeeded does not end the
// search while its deployment is not listed yet.
TEST_F(Pausas, PublicacaoProcuradaACadaSegundo) {
  int listas = 0;
  rede([&](const PedidoHTTP& p, int) {
    if (p.url.ends_with("/operations/op-1"))
      return json(200, std::string(R"({"id":"op-1","kind":"deploy","status":")") +
                           (listas == 1 ? "running" : "succeeded") +
                           R"(","created_at":"2026-12-14T12:00:00Z"})");
    EXPECT_EQ(p.url, "http://api.teste/api/v1/services/api/deployments");
    if (++listas < 3) return json(200, R"({"items":[]})");
    return json(200, R"({"items":[{"id":"dep-1","operation_id":"op-1"}]})");
  });
  auto dep = publicacaoDaOperacao(ctx_, amb_, cliente(), "api", "op-1", WithOrganization("org-1"),
                                  LimiteDaEspera{});
  ASSERT_TRUE(dep) << dep.error().mensagem();
  EXPECT_EQ(*dep, "dep-1");
  EXPECT_EQ(listas, 3);
  EXPECT_EQ(pedidos_, 5);
  EXPECT_EQ(pausas(), (std::vector<seconds>{1s, 1s}));
}

// The search gives up after 10 minutes of the run's steady clock, a second between looks.
TEST_F(Pausas, PublicacaoQueNuncaApareceDesisteEmDezMinutos) {
  rede([&](const PedidoHTTP& p, int) {
    if (p.url.ends_with("/operations/op-1"))
      return json(
          200,
          R"({"id":"op-1","kind":"deploy","status":"running","created_at":"2026-12-14T12:00:00Z"})");
    return json(200, R"({"items":[]})");
  });
  auto dep = publicacaoDaOperacao(ctx_, amb_, cliente(), "api", "op-1", WithOrganization("org-1"),
                                  LimiteDaEspera{});
  ASSERT_FALSE(dep);
  EXPECT_EQ(dep.error().mensagem(), "a operação op-1 não registrou a publicação em 10 minutos");
  EXPECT_EQ(pausas_.size(), 601u);
  EXPECT_EQ(pedidos_, 2 * 602);
}

// A stream in memory: the events given, then the end of the body.
Stream fluxoCom(const std::vector<std::string>& ids, bool fim = false) {
  std::string corpo;
  for (const auto& id : ids) corpo += "id: " + id + "\nevent: linha\ndata: {}\n\n";
  if (fim) corpo += "event: fim\ndata: {}\n\n";
  return Stream(fonteDaResposta(respostaEmMemoria(200, {}, {corpo})));
}

const Erro ErrQueda = Erro::fixo("a conexão caiu");

std::string queda(int n) {
  return "  … a conexão caiu; reconectando em " + std::to_string(n) + "s (tentativa " +
         std::to_string(n) + " de 5)\n";
}

// The n-th reconnection in a row waits n seconds; an event that arrives starts the count again.
TEST_F(Pausas, ReconexaoEsperaMaisACadaFalhaEZeraComUmEvento) {
  std::vector<std::string> pedidosDeFluxo;
  std::vector<std::string> eventos;
  Seguimento s;
  s.abrir = [&](const std::string& ultimo) -> Resultado<Stream> {
    pedidosDeFluxo.push_back(ultimo);
    switch (pedidosDeFluxo.size()) {
      case 1:
        return fluxoCom({"1", "2"});
      case 2:
        return falha(ErrQueda);
      case 3:
        return fluxoCom({"3"});
      case 4:
        return fluxoCom({});
      default:
        return fluxoCom({"4"}, true);
    }
  };
  s.aoEvento = [&](const Event& e) -> Resultado<void> {
    eventos.push_back(e.ID);
    return {};
  };
  ASSERT_TRUE(seguirFluxo(ctx_, amb_, s, ""));
  EXPECT_EQ(eventos, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(pedidosDeFluxo, (std::vector<std::string>{"", "2", "2", "3", "3"}));
  EXPECT_EQ(pausas(), (std::vector<seconds>{1s, 2s, 1s, 2s}));
  EXPECT_EQ(erro_.str(), queda(1) + queda(2) + queda(1) + queda(2));
}

// An empty id is an id: it resets the one to resume from, and the next connection asks for
// the stream from its start. A connection without any id line keeps the one before.
TEST_F(Pausas, IdVazioRecomecaOFluxo) {
  std::vector<std::string> pedidosDeFluxo;
  Seguimento s;
  s.abrir = [&](const std::string& ultimo) -> Resultado<Stream> {
    pedidosDeFluxo.push_back(ultimo);
    switch (pedidosDeFluxo.size()) {
      case 1:
        return fluxoCom({"1"});
      case 2:
        return fluxoCom({"2", ""});
      case 3:
        return fluxoCom({"7"});
      case 4:
        return Stream(fonteDaResposta(respostaEmMemoria(200, {}, {"data: {}\n\n"})));
      default:
        return fluxoCom({}, true);
    }
  };
  s.aoEvento = [](const Event&) -> Resultado<void> { return {}; };
  ASSERT_TRUE(seguirFluxo(ctx_, amb_, s, ""));
  EXPECT_EQ(pedidosDeFluxo, (std::vector<std::string>{"", "1", "", "7", "7"}));
}

// Five reconnections in a row that fail, one to five seconds apart: the follow gives up with
// the last error. A stream that keeps ending before its final event is such a failure.
TEST_F(Pausas, CincoReconexoesQueFalhamDesistemComOUltimoErro) {
  for (const bool abreSemEventos : {false, true}) {
    erro_.str("");
    pausas_.clear();
    int aberturas = 0;
    Seguimento s;
    s.abrir = [&](const std::string& ultimo) -> Resultado<Stream> {
      EXPECT_EQ(ultimo, aberturas == 0 ? "" : "2");
      if (aberturas++ == 0) return fluxoCom({"1", "2"});
      if (abreSemEventos) return fluxoCom({});
      return falha(Erro::embrulhar(ErrQueda, "tentativa " + std::to_string(aberturas) + ": "));
    };
    s.aoEvento = [](const Event&) -> Resultado<void> { return {}; };
    auto r = seguirFluxo(ctx_, amb_, s, "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), abreSemEventos
                                        ? "o fluxo de eventos terminou antes do evento final"
                                        : "tentativa 6: a conexão caiu");
    EXPECT_EQ(aberturas, 6);
    EXPECT_EQ(pausas(), (std::vector<seconds>{1s, 2s, 3s, 4s, 5s}));
    EXPECT_EQ(erro_.str(), queda(1) + queda(2) + queda(3) + queda(4) + queda(5));
  }
}

// A reconnection whose request fails before anything of it leaves ends the follow with that
// error at once: no drop happened, and trying again would fail the same way.
TEST_F(Pausas, ReconexaoQueNaoSaiNaoEhTentadaDeNovo) {
  rede([](const PedidoHTTP& p, int) {
    ADD_FAILURE() << "nada devia sair: " << p.url;
    return json(500, "");
  });
  int aberturas = 0;
  Seguimento s;
  s.abrir = [&](const std::string& ultimo) -> Resultado<Stream> {
    if (aberturas++ == 0) return fluxoCom({"1"});
    return cliente().StreamDeploymentEvents(ctx_, "dep-1", {WithLastEventID(ultimo + "\r")});
  };
  s.aoEvento = [](const Event&) -> Resultado<void> { return {}; };
  auto r = seguirFluxo(ctx_, amb_, s, "");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrPedidoNaoSaiu));
  EXPECT_EQ(r.error().mensagem(),
            "tarv: requisição não pôde ser montada: valor inválido no cabeçalho Last-Event-ID");
  EXPECT_EQ(aberturas, 2);
  EXPECT_EQ(pausas(), (std::vector<seconds>{1s}));
  EXPECT_EQ(erro_.str(), queda(1));
}

// At a person's terminal the same polls, with the line counting each second between them and
// erased before each line told: the pauses are cut at each second and add up to the same.
TEST_F(Pausas, ExclusaoNoTerminalMostraAEspera) {
  amb_.Terminal.Erro = true;
  amb_.Variaveis.definir("NO_COLOR", "1");  // the states' colours are another test's
  const char* estados[] = {"running", "running", "novo_estado", "succeeded"};
  rede([&](const PedidoHTTP&, int n) {
    return json(200, std::string(R"({"id":"op-1","kind":"project.delete","status":")") +
                         estados[n] + R"(","created_at":"2026-12-14T12:00:00Z"})");
  });
  auto op = acompanharOperacao(ctx_, amb_, cliente(), "op-1", WithOrganization("org-1"),
                               LimiteDaEspera{});
  ASSERT_TRUE(op) << op.error().mensagem();
  EXPECT_EQ(pausas(), std::vector<seconds>(6, 1s));
  const auto espera = [](int s) { return textoDaEspera(seconds(s)); };
  EXPECT_EQ(erro_.str(), "      0s  running\n" + espera(1) + espera(2) + espera(3) + espera(4) +
                             "\r\x1b[K      4s  novo_estado\n" + espera(5) + espera(6) +
                             "\r\x1b[K      6s  succeeded\n");
}

// The approval's wait counts through each interval, and a notice of the wait takes the line
// away before it is written; the line is gone once the wait ends.
TEST_F(Pausas, AprovacaoNoTerminalMostraAEspera) {
  amb_.Terminal.Erro = true;
  rede([&](const PedidoHTTP&, int n) {
    if (n == 0) return json(400, R"({"error":"slow_down"})");
    return json(200, R"({"access_token":"at","sessao":"s"})");
  });
  AutorizacaoDeDispositivo a;
  a.DeviceCode = "dc";
  a.IntervaloSeg = 2;
  auto r = esperarAprovacao(
      ctx_, amb_, "http://api.teste/api/v1",
      [&](const std::string& l) { erro_ << "  " << l << "\n"; }, a);
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(pausas(), std::vector<seconds>(9, 1s));
  std::string esperado;
  for (int s = 1; s <= 2; ++s) esperado += textoDaEspera(seconds(s));
  esperado += "\r\x1b[K  o provedor pediu mais espaço; conferindo a cada 7s\n";
  for (int s = 3; s <= 9; ++s) esperado += textoDaEspera(seconds(s));
  EXPECT_EQ(erro_.str(), esperado + "\r\x1b[K");
}

// A followed stream refreshes the line each time its reading waits with a new second passed,
// and through the pause before a reconnection; its notice and each event's line erase it.
TEST_F(Pausas, FluxoNoTerminalMostraAEspera) {
  amb_.Terminal.Erro = true;
  LinhaDeEspera linha(amb_);
  int aberturas = 0;
  Seguimento s;
  s.abrir = [&](const std::string&) -> Resultado<Stream> {
    if (++aberturas == 1)
      return Stream(fonteDaResposta(respostaEmMemoria(
          200, {}, {"id: 1\ndata: {}\n\n", "id: 2\ndata: {}\n\n", "id: 3\ndata: {}\n\n"})));
    return fluxoCom({}, true);
  };
  s.aoEvento = [&](const Event& e) -> Resultado<void> {
    erro_ << "  evento " << e.ID << "\n";
    return {};
  };
  // Each wait of the reading takes 1.5s, and so does the moment before the reconnection.
  s.antesDeEsperar = [&] { cronometro_ += 1500ms; };
  s.linha = &linha;
  ASSERT_TRUE(seguirFluxo(ctx_, amb_, s, ""));
  // The reconnection's second, cut where the line's count turns.
  EXPECT_EQ(pausas_, (std::vector<milliseconds>{500ms, 500ms}));
  EXPECT_EQ(erro_.str(), "  evento 1\n" + textoDaEspera(1s) + "\r\x1b[K  evento 2\n" +
                             textoDaEspera(3s) + "\r\x1b[K  evento 3\n" + queda(1) +
                             textoDaEspera(4s) + textoDaEspera(5s));
}

}  // namespace
}  // namespace tarv::cli
