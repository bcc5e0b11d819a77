#include "cenario.h"

#include <regex>

#include <stdlib.h>

#include <cstdlib>
#include <system_error>

#ifndef TARV_BINARIO
#error "TARV_BINARIO must name the tarv executable"
#endif

namespace e2e {

namespace fs = std::filesystem;

DiretorioTemporario::DiretorioTemporario() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so it needs a writable
  // string; on failure caminho_ stays empty, which SetUp checks.
  std::string modelo = std::string(base && *base ? base : "/tmp") + "/tarv-e2e-XXXXXX";
  if (mkdtemp(modelo.data())) caminho_ = modelo;
}

DiretorioTemporario::~DiretorioTemporario() {
  if (caminho_.empty()) return;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ignorado;
  fs::remove_all(caminho_, ignorado);
}

void Cenario::SetUp() {
  raiz_ = std::make_unique<DiretorioTemporario>();
  ASSERT_FALSE(raiz_->caminho().empty()) << "mkdtemp falhou";
  home_ = raiz_->caminho() / "home";
  configuracao_ = home_ / ".config";
  bin_ = raiz_->caminho() / "bin";
  fs::create_directories(configuracao_);
  fs::create_directories(bin_);
}

PlataformaLocal& Cenario::plataforma() {
  if (!plataforma_) plataforma_ = std::make_unique<PlataformaLocal>(opcoesDaPlataforma);
  return *plataforma_;
}

void Cenario::usarTLS() {
  // The path lies under raiz_, so SetUp must have run first.
  opcoesDaPlataforma.diretorioTLS = (raiz_->caminho() / "tls").string();
}

SecretServicePrivado& Cenario::secretService() {
  if (!secretService_) {
    secretService_ = std::make_unique<SecretServicePrivado>(raiz_->caminho() / "secret-service");
    // If a test has already put its own secret-tool in bin_, the link fails and that program
    // stays.
    std::error_code ignorado;
    fs::create_symlink("/usr/bin/secret-tool", bin_ / "secret-tool", ignorado);
  }
  return *secretService_;
}

namespace {

// Replaces an earlier entry of the same name, so the test's own values win; a name without
// "=" takes the variable away.
void definir(std::vector<std::string>& ambiente, const std::string& entrada) {
  const bool remover = entrada.find('=') == std::string::npos;
  // The "=" stays in the name so that only whole names match: "TARV_TOKEN=" does not match
  // "TARV_TOKEN_X=1".
  const auto nome = remover ? entrada + "=" : entrada.substr(0, entrada.find('=') + 1);
  std::erase_if(ambiente, [&](const std::string& e) { return remover && e.starts_with(nome); });
  if (remover) return;
  for (auto& e : ambiente)
    if (e.starts_with(nome)) {
      e = entrada;
      return;
    }
  ambiente.push_back(entrada);
}

}  // namespace

Execucao Cenario::tarv(std::vector<std::string> args, Rodada rodada) {
  std::vector<std::string> ambiente{"HOME=" + home_.string(),
                                    "XDG_CONFIG_HOME=" + configuracao_.string(),
                                    "PATH=" + bin_.string(),
                                    // A UTF-8 terminal, as a person's usually is.
                                    "LANG=C.UTF-8"};
  // Sanitizer settings reach the binary under test; nothing else from the outside does.
  for (const char* nome : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(nome)) ambiente.push_back(std::string(nome) + "=" + v);
  if (secretService_)
    for (const auto& e : secretService_->ambiente()) ambiente.push_back(e);
  for (const auto& e : rodada.ambiente) definir(ambiente, e);

  Pedido p;
  p.programa = TARV_BINARIO;
  p.args = std::move(args);
  if (!rodada.envoltorio.empty()) {
    p.args.insert(p.args.begin(), p.programa);
    p.args.insert(p.args.begin(), rodada.envoltorio.begin() + 1, rodada.envoltorio.end());
    p.programa = rodada.envoltorio.front();
  }
  p.ambiente = std::move(ambiente);
  p.entrada = rodada.entrada;
  p.texto = std::move(rodada.texto);
  p.limite = rodada.limite;
  p.sinais = std::move(rodada.sinais);
  p.saidaPara = std::move(rodada.saidaPara);
  p.digitarQuando = std::move(rodada.digitarQuando);
  p.fechados = std::move(rodada.fechados);
  p.diretorio = std::move(rodada.diretorio);
  p.saidaEmTerminal = rodada.saidaEmTerminal;
  p.erroEmTerminal = rodada.erroEmTerminal;
  p.colunas = rodada.colunas;
  return executar(p);
}

Execucao Cenario::tarvNaPlataforma(std::vector<std::string> args, Rodada rodada) {
  auto& p = plataforma();
  // EXPECT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(p.pronta()) << p.falha();
  std::vector<std::string> ambiente{"TARV_API_BASE_URL=" + p.api(), "TARV_TOKEN=" + p.token()};
  if (p.tls()) ambiente.push_back("SSL_CERT_DIR=" + p.diretorioDaCA());
  ambiente.insert(ambiente.end(), rodada.ambiente.begin(), rodada.ambiente.end());
  rodada.ambiente = std::move(ambiente);
  return tarv(std::move(args), std::move(rodada));
}

int tirarRepeticoes(std::string& erro) {
  static const std::regex linha(
      "  … [^\n]*; tentando de novo em [0-9]+,[0-9]s \\(tentativa [0-9]+ de [0-9]+\\)\n");
  int n = 0;
  for (std::sregex_iterator it(erro.begin(), erro.end(), linha), fim; it != fim; ++it) ++n;
  erro = std::regex_replace(erro, linha, "");
  return n;
}

}  // namespace e2e
