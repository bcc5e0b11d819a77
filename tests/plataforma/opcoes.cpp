#include "opcoes.h"

#include <charconv>
#include <string_view>

namespace plataforma {

namespace {

// The whole text must be the number: "12x" stops before the end and fails, as do an empty text and
// one too large for an int. `destino` changes only on success.
bool numero(std::string_view texto, int minimo, int& destino) {
  int v = 0;
  auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
  if (erro != std::errc() || fim != texto.data() + texto.size() || v < minimo) return false;
  destino = v;
  return true;
}

}  // namespace

bool lerOpcoes(int argc, char** argv, Opcoes& o, std::string& erro) {
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    if (i + 1 >= argc) {
      erro = std::string(flag) + " precisa de um valor";
      return false;
    }
    std::string_view valor = argv[++i];
    int n = 0;
    bool ok = true;
    if (flag == "--endereco") {
      o.endereco = valor;
    } else if (flag == "--token") {
      o.token = valor;
      ok = !valor.empty();
    } else if (flag == "--porta") {
      ok = numero(valor, 0, o.porta) && o.porta <= 65535;
    } else if (flag == "--passo") {
      ok = numero(valor, 0, n);
      o.passo = std::chrono::milliseconds(n);
    } else if (flag == "--intervalo") {
      ok = numero(valor, 0, o.intervaloSeg);
    } else if (flag == "--validade-do-codigo") {
      ok = numero(valor, 0, o.validadeDoCodigoSeg);
    } else if (flag == "--validade-do-token") {
      ok = numero(valor, 0, o.validadeDoTokenSeg);
    } else if (flag == "--eventos-do-fluxo-longo") {
      ok = numero(valor, 0, o.eventosDoFluxoLongo);
    } else if (flag == "--tls") {
      o.diretorioTLS = valor;
      ok = !valor.empty();
    } else if (flag == "--linhas-por-pagina") {
      ok = numero(valor, 1, o.linhasPorPagina);
    } else if (flag == "--falhas") {
      ok = lerTaxa(valor, o.falhas.taxa);
    } else if (flag == "--semente") {
      ok = lerSemente(valor, o.falhas.semente);
    } else if (flag == "--falhas-roteiro") {
      if (!lerRoteiro(valor, o.falhas.roteiro, erro)) return false;
    } else if (flag == "--falhas-pausa") {
      ok = numero(valor, 0, o.falhas.pausaMs);
    } else if (flag == "--falhas-retry-after") {
      o.falhas.retryAfter = valor;
      ok = !valor.empty();
    } else if (flag == "--envio-imediato") {
      ok = numero(valor, 0, n) && n <= 1;
      o.envioImediato = n == 1;
    } else {
      erro = "opção desconhecida: " + std::string(flag);
      return false;
    }
    if (!ok) {
      erro = "valor inválido para " + std::string(flag) + ": " + std::string(valor);
      return false;
    }
  }
  return true;
}

}  // namespace plataforma
