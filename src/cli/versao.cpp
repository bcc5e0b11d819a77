/*
 * Prints the version and revision of the build, as one line of text or, with the JSON flag, as a
 * small object. Both values pass through the same fallback before the format is chosen, so the two
 * outputs agree on a blank stamp.
 */
#include <ostream>
#include <string>

#include "cli/comandos.h"
#include "cli/saida.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// A stamp of nothing but Unicode white space counts as missing; any other comes back whole,
// untrimmed.
std::string ouDesconhecida(const std::string& valor) {
  return vazioOuEspacos(valor) ? "desconhecida" : valor;
}

// Build stamps are plain hex and dates; this stays until the JSON writer lands.
std::string jsonTexto(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

Resultado<void> executarVersion(const Contexto&, Ambiente& amb, Args args) {
  // `args` is moved from here, so nothing below may read it.
  const auto [resto, json] = recortarFlagJSON(std::move(args));
  const std::string versao = ouDesconhecida(amb.Versao);
  const std::string revisao = ouDesconhecida(amb.Revisao);
  if (json) {
    *amb.Saida << "{\n  \"revisao\": " << jsonTexto(revisao)
               << ",\n  \"versao\": " << jsonTexto(versao) << "\n}\n";
    return {};
  }
  *amb.Saida << "tarv " << versao << " (" << revisao << ")\n";
  return {};
}

}  // namespace

void registrarVersao() {
  registrar({
      .Nome = "version",
      .Resumo = "a procedência deste binário",
      .Uso = "version [--json]",
      .Detalhe = "",
      .Executar = executarVersion,
  });
}

}  // namespace tarv::cli
