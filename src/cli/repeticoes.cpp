#include "cli/repeticoes.h"

#include "cli/texto.h"
#include "tarv/duracao.h"
#include "tarv/texto_ascii.h"

namespace tarv::cli {

namespace {

// Tenths of a second with a decimal comma: "1,2s", "0,0s".
std::string segundosComDecimo(std::chrono::milliseconds d) {
  const long long decimos = (d.count() + 50) / 100;
  return std::to_string(decimos / 10) + "," + std::to_string(decimos % 10) + "s";
}

std::string oQueHouve(const tarv::AvisoDeRepeticao& a) {
  using tarv::Desfecho;
  switch (a.desfecho) {
    case Desfecho::Recusada:
      if (a.status == 429) return "a API pediu uma pausa (429)";
      return "a API respondeu " + std::to_string(a.status);
    case Desfecho::NaoSaiu:
      return "a conexão não abriu";
    case Desfecho::Perdida:
      return a.prazo ? "a API não respondeu a tempo" : "a conexão caiu";
    case Desfecho::Final:
      break;
  }
  return "a chamada falhou";
}

}  // namespace

Resultado<int> repeticoesPedidas(const Variaveis& variaveis) {
  const auto v = variaveis("TARV_RETRIES");
  if (!v || v->empty()) return tarv::kRepeticoesPadrao;
  const std::string_view texto = *v;
  const bool numero = texto.size() <= 2 && std::ranges::all_of(texto, ehDigitoASCII);
  const int n = numero ? std::stoi(std::string(texto)) : -1;
  if (n < 0 || n > tarv::kRepeticoesMaximas)
    return falha(formatar("TARV_RETRIES precisa de um número de 0 a %d, e não %q",
                          {tarv::kRepeticoesMaximas, texto}));
  return n;
}

std::string linhaDaRepeticao(const tarv::AvisoDeRepeticao& a) {
  return formatar("  … %s; tentando de novo em %s (tentativa %d de %d)\n",
                  {oQueHouve(a), segundosComDecimo(a.pausa), a.proxima, a.tentativas});
}

std::string textoDasTentativas(const tarv::Tentativas& t) {
  std::string texto;
  if (t.esperaRecusada)
    texto += "\n      a API pediu uma pausa de " + tarv::textoDaDuracao(*t.esperaRecusada) +
             " antes de outra tentativa; tente de novo mais tarde";
  if (t.feitas > 1) {
    texto += "\n      " + std::to_string(t.feitas) + " tentativas";
    for (std::size_t i = 0; i < t.requisicoes.size(); ++i)
      texto += (i == 0 ? "; requisições: " : ", ") + inerte(t.requisicoes[i]);
  }
  return texto;
}

}  // namespace tarv::cli
