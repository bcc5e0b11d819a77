// The argument reading of every command, up to the request it would send: nothing leaves the
// process (every request is recorded and answered with a network failure). Input: the
// arguments separated by NUL bytes, then, after two NUL bytes, what standard input holds. The
// run ends with one of the documented exit statuses (or one a --jq filter chose), and every request
// it would have sent is well formed: below the configured address a URL without blanks, controls or
// fragment, header values that cannot start a header of their own, and JSON bodies that are JSON.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "apoio/rede_em_memoria.h"
#include "cli/comando.h"
#include "cli/despacho.h"
#include "diretorio_temporario.h"
#include "tarv/json/sintaxe.h"

namespace {

// Every request of a run is recorded here and answered with a network failure.
const std::shared_ptr<tarv::teste::RedeEmMemoria>& rede() {
  static const auto r = std::make_shared<tarv::teste::RedeEmMemoria>();
  return r;
}

const char* const kConfig =
    R"({"base_url":"http://fuzz.invalid","organization":"org-fuzz","organization_name":"Fuzz"})";
const char* const kSessao =
    R"({"contexto":"ctx-1","base_api":"http://fuzz.invalid","client_id":"tarv-cli",)"
    R"("access_token":"at-1","refresh_token":"rt-1","expira_em":"2999-01-01T00:00:00Z"})";

// No blank, control or DEL byte.
bool semControles(std::string_view s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

void verificar(const tarv::PedidoHTTP& p) {
  if (p.metodo.empty() || !semControles(p.metodo)) std::abort();
  // `auth login --api` takes any text as the address, and curl is what refuses a bad one; below
  // the configured address, what the arguments put in the path is escaped.
  if (p.url.starts_with("http://fuzz.invalid/") &&
      (!semControles(p.url) || p.url.find('#') != std::string::npos))
    std::abort();
  bool json = false;
  for (const auto& c : p.cabecalhos) {
    if (c.nome.empty() || !semControles(c.nome) || c.nome.find(':') != std::string::npos)
      std::abort();
    // A line break or NUL would end the header and forge the next one.
    if (c.valor.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
    json = json || (c.nome == "Content-Type" && c.valor.starts_with("application/json"));
  }
  if (json && p.corpo) {
    tarv::json::ErroDeSintaxe erro;
    if (!tarv::json::validarDocumento(*p.corpo, erro)) std::abort();
  }
}

// For replaying one input by hand (TARV_FUZZ_MOSTRAR=1): what ran and what it would have sent.
void mostrar(const std::vector<std::string>& args, int codigo, const std::string& saida,
             const std::string& erro) {
  std::fprintf(stderr, "args:");
  for (const auto& a : args) std::fprintf(stderr, " [%s]", a.c_str());
  std::fprintf(stderr, "\nstatus %d\n--- saída\n%s--- erro\n%s", codigo, saida.c_str(),
               erro.c_str());
  for (const auto& p : rede()->pedidos()) {
    std::fprintf(stderr, "--- %s %s\n", p.metodo.c_str(), p.url.c_str());
    for (const auto& c : p.cabecalhos)
      std::fprintf(stderr, "%s: %s\n", c.nome.c_str(), c.valor.c_str());
    if (p.corpo) std::fprintf(stderr, "\n%s\n", p.corpo->c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (mkdir(fuzz::caminho("tarv").c_str(), 0700) != 0) std::abort();
  // No keychain program to run.
  setenv("PATH", "", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t tamanho) {
  static const tarv::Contexto ctx;
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  if (texto.empty()) return 0;

  // The first byte chooses the credential: TARV_TOKEN, or a stored session.
  const bool sessaoGuardada = texto.front() & 1;
  texto.remove_prefix(1);
  fuzz::gravar(fuzz::caminho("tarv/config.json"), kConfig);
  fuzz::gravar(fuzz::caminho("tarv/sessao.json"), kSessao);

  std::string entrada;
  if (const auto fim = texto.find(std::string_view("\0\0", 2)); fim != std::string_view::npos) {
    entrada = texto.substr(fim + 2);
    texto = texto.substr(0, fim);
  }
  tarv::cli::Execucao run;
  std::ostringstream saida, erro;
  run.Saida = &saida;
  run.SaidaDeErro = &erro;
  run.Entrada = std::make_shared<tarv::cli::EntradaDeTexto>(std::move(entrada));
  run.Versao = "2026-12-14+0000000";
  run.Revisao = "0000000000000000000000000000000000000000";
  run.Rede = rede();
  // The files of this process's own directory.
  run.Variaveis = {{"HOME", fuzz::diretorio()},
                   {"XDG_CONFIG_HOME", fuzz::diretorio()},
                   {"TARV_CONFIG", fuzz::caminho("tarv/config.json")}};
  if (!sessaoGuardada) run.Variaveis.definir("TARV_TOKEN", "tok-fuzz");
  for (std::size_t inicio = 0; inicio <= texto.size();) {
    std::size_t fim = texto.find('\0', inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    run.Args.emplace_back(texto.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }

  rede()->esquecer();
  const int codigo = tarv::cli::Executar(ctx, run);
  if (std::getenv("TARV_FUZZ_MOSTRAR")) mostrar(run.Args, codigo, saida.str(), erro.str());
  // A --jq filter's halt_error chooses the run's exit status, as jq's does.
  const bool filtro = std::ranges::any_of(
      run.Args, [](std::string_view a) { return a == "--jq" || a.starts_with("--jq="); });
  const bool documentado =
      codigo == 0 || codigo == 1 || codigo == 2 || codigo == 3 || codigo == 130;
  if (!documentado && !(filtro && codigo >= 0 && codigo <= 255)) std::abort();
  for (const auto& p : rede()->pedidos()) verificar(p);
  return 0;
}
