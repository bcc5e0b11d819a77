#include "cli/filtro_jq_processo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

// jv.h defines a static helper that calls jv_get_kind directly. Nothing here calls it (every
// call goes through the functions looked up once the library is loaded), but an unoptimized
// build still emits it: under another name, its reference is met by the definition below
// instead of needing the library when the program is linked.
#define jv_get_kind jv_get_kind_do_cabecalho
#include <jq.h>
#undef jv_get_kind

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/filtro_jq.h"
#include "tarv/inerte.h"

jv_kind jv_get_kind_do_cabecalho(jv) {
  return JV_KIND_INVALID;
}

// This process ends with _exit on every way out: nothing the run had is flushed or freed twice,
// and what libjq holds goes with the process.
namespace tarv::cli {

namespace {

// The part of libjq a filter uses, looked up once the library is loaded.
struct FuncoesJq {
  decltype(&jq_init) init;
  decltype(&jq_set_error_cb) setErrorCb;
  decltype(&jq_set_nomem_handler) setNomemHandler;
  decltype(&jq_set_attr) setAttr;
  decltype(&jq_format_error) formatError;
  decltype(&jq_compile) compile;
  decltype(&jq_start) start;
  decltype(&jq_next) next;
  decltype(&jq_halted) halted;
  decltype(&jq_get_exit_code) getExitCode;
  decltype(&jq_get_error_message) getErrorMessage;
  decltype(&jv_parser_new) parserNew;
  decltype(&jv_parser_set_buf) parserSetBuf;
  decltype(&jv_parser_next) parserNext;
  decltype(&jv_get_kind_do_cabecalho) getKind;
  decltype(&jv_copy) copy;
  decltype(&jv_free) free;
  decltype(&jv_invalid_has_msg) invalidHasMsg;
  decltype(&jv_invalid_get_msg) invalidGetMsg;
  decltype(&jv_string) string;
  decltype(&jv_string_value) stringValue;
  decltype(&jv_string_length_bytes) stringLengthBytes;
  decltype(&jv_number_value) numberValue;
  decltype(&jv_array) array;
  decltype(&jv_dump_string) dumpString;
};

template <class F>
bool buscar(void* biblioteca, const char* nome, F& funcao) {
  funcao = reinterpret_cast<F>(dlsym(biblioteca, nome));
  return funcao != nullptr;
}

bool buscarTodas(void* b, FuncoesJq& f) {
  return buscar(b, "jq_init", f.init) && buscar(b, "jq_set_error_cb", f.setErrorCb) &&
         buscar(b, "jq_set_nomem_handler", f.setNomemHandler) &&
         buscar(b, "jq_set_attr", f.setAttr) && buscar(b, "jq_format_error", f.formatError) &&
         buscar(b, "jq_compile", f.compile) && buscar(b, "jq_start", f.start) &&
         buscar(b, "jq_next", f.next) && buscar(b, "jq_halted", f.halted) &&
         buscar(b, "jq_get_exit_code", f.getExitCode) &&
         buscar(b, "jq_get_error_message", f.getErrorMessage) &&
         buscar(b, "jv_parser_new", f.parserNew) &&
         buscar(b, "jv_parser_set_buf", f.parserSetBuf) &&
         buscar(b, "jv_parser_next", f.parserNext) && buscar(b, "jv_get_kind", f.getKind) &&
         buscar(b, "jv_copy", f.copy) && buscar(b, "jv_free", f.free) &&
         buscar(b, "jv_invalid_has_msg", f.invalidHasMsg) &&
         buscar(b, "jv_invalid_get_msg", f.invalidGetMsg) && buscar(b, "jv_string", f.string) &&
         buscar(b, "jv_string_value", f.stringValue) &&
         buscar(b, "jv_string_length_bytes", f.stringLengthBytes) &&
         buscar(b, "jv_number_value", f.numberValue) && buscar(b, "jv_array", f.array) &&
         buscar(b, "jv_dump_string", f.dumpString);
}

// jq prints values it was not given as text with two spaces per level, as `jq -r` does.
constexpr int kFormaDoJq = JV_PRINT_INDENT_FLAGS(2);
// jq's exit code for a halt_error whose code it cannot use.
constexpr int kCodigoDoHaltError = 5;

void enviarTudo(int canal, std::string_view dados) {
  while (!dados.empty()) {
    const ssize_t n = send(canal, dados.data(), dados.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);  // the run is gone
    dados.remove_prefix(static_cast<std::size_t>(n));
  }
}

void enviar(int canal, QuadroDoJq tipo, std::string_view carga = {}) {
  char cabecalho[kCabecalhoDoQuadro];
  cabecalho[0] = static_cast<char>(tipo);
  const auto tamanho = static_cast<std::uint32_t>(carga.size());
  std::memcpy(cabecalho + 1, &tamanho, sizeof tamanho);
  enviarTudo(canal, {cabecalho, sizeof cabecalho});
  enviarTudo(canal, carga);
}

[[noreturn]] void terminar(int canal, QuadroDoJq tipo, std::string_view carga = {}) {
  enviar(canal, tipo, carga);
  _exit(0);
}

// libjq's last resort when an allocation fails; it would abort after it.
void semMemoria(void* canal) {
  const char quadro[kCabecalhoDoQuadro] = {static_cast<char>(QuadroDoJq::SemMemoria)};
  [[maybe_unused]] auto n = send(*static_cast<int*>(canal), quadro, sizeof quadro, MSG_NOSIGNAL);
  _exit(1);
}

// Where a piece of `texto` ends: at most kPedacoDeResultado bytes, never cutting a UTF-8
// sequence, so that the run can make each piece safe to show on its own.
std::size_t corteEm(std::string_view texto) {
  const std::size_t limite = std::min(texto.size(), kPedacoDeResultado);
  if (limite == texto.size()) return limite;
  for (std::size_t n = limite; n + 3 >= limite; --n)
    if ((static_cast<unsigned char>(texto[n]) & 0xC0) != 0x80) return n;
  return limite;  // no sequence there to keep whole
}

void enviarResultado(int canal, std::string_view texto) {
  while (!texto.empty()) {
    const std::size_t n = corteEm(texto);
    enviar(canal, QuadroDoJq::Resultado, texto.substr(0, n));
    texto.remove_prefix(n);
  }
}

// What makes this process a quiet helper of the run: it dies with the run, leaves interrupts to
// it, holds none of its standard input and output, and sees no HOME, so libjq reads no ~/.jq.
void prepararProcesso(pid_t pai) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != pai) _exit(1);
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  sigprocmask(SIG_SETMASK, &nenhum, nullptr);
  const int nulo = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nulo >= 0) {
    dup2(nulo, STDIN_FILENO);
    dup2(nulo, STDOUT_FILENO);
    close(nulo);
  }
  unsetenv("HOME");
}

class Processo {
 public:
  explicit Processo(int canal) : canal_(canal) {}

  void carregar() {
    void* biblioteca = dlopen(std::string(kBibliotecaJq).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!biblioteca) {
      const char* motivo = dlerror();
      falhar("--jq precisa da biblioteca " + std::string(kBibliotecaJq) +
             " (pacote libjq1), que não pôde ser carregada: " + inerte(motivo ? motivo : "?"));
    }
    if (!buscarTodas(biblioteca, f_)) {
      const char* motivo = dlerror();
      falhar("--jq: a biblioteca " + std::string(kBibliotecaJq) +
             " não tem as funções esperadas: " + inerte(motivo ? motivo : "?"));
    }
  }

  void compilar(const std::string& expressao) {
    jq_ = f_.init();
    if (!jq_) falhar("--jq: o jq não pôde ser iniciado");
    f_.setNomemHandler(jq_, semMemoria, &canal_);
    f_.setErrorCb(jq_, guardarMensagem, this);
    // An empty library path: `modulemeta` finds no module instead of failing an assertion.
    f_.setAttr(jq_, f_.string("JQ_LIBRARY_PATH"), f_.array());
    if (f_.compile(jq_, expressao.c_str())) return;
    std::string msg = "--jq: a expressão não compila";
    for (const std::string& m : mensagens_) {
      std::string linha = inerte(m);
      for (std::size_t p = 0; (p = linha.find('\n', p)) != std::string::npos; p += 7)
        linha.replace(p, 1, "\n      ");
      msg += "\n      " + linha;
    }
    terminar(canal_, QuadroDoJq::Uso, msg);
  }

  // Every document in the text, as it arrives; the end of the text ends the process.
  [[noreturn]] void rodar() {
    parser_ = f_.parserNew(0);
    if (!parser_) falhar("--jq: o leitor de JSON do jq não pôde ser iniciado");
    enviar(canal_, QuadroDoJq::Pronto);
    std::vector<char> bloco(64 * 1024);
    std::uint64_t lidos = 0;
    for (;;) {
      const ssize_t n = recv(canal_, bloco.data(), bloco.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) _exit(1);
      if (n == 0) {
        f_.parserSetBuf(parser_, "", 0, 0);
        consumir();
        terminar(canal_, QuadroDoJq::Fim);
      }
      lidos += static_cast<std::uint64_t>(n);
      f_.parserSetBuf(parser_, bloco.data(), static_cast<int>(n), 1);
      consumir();
      enviar(canal_, QuadroDoJq::Lido, {reinterpret_cast<const char*>(&lidos), sizeof lidos});
    }
  }

 private:
  static void guardarMensagem(void* dados, jv mensagem) {
    auto* p = static_cast<Processo*>(dados);
    p->mensagens_.push_back(p->texto(p->f_.formatError(mensagem)));
  }

  [[noreturn]] void falhar(std::string_view mensagem) {
    terminar(canal_, QuadroDoJq::Falha, mensagem);
  }

  // The text of a jv (consumed): a string as it is, anything else as jq prints it.
  std::string texto(jv valor, int forma = kFormaDoJq) const {
    if (f_.getKind(valor) == JV_KIND_STRING) {
      std::string s(f_.stringValue(valor),
                    static_cast<std::size_t>(f_.stringLengthBytes(f_.copy(valor))));
      f_.free(valor);
      return s;
    }
    jv impresso = f_.dumpString(valor, forma);
    std::string s(f_.stringValue(impresso));
    f_.free(impresso);
    return s;
  }

  // The message of an invalid jv (consumed), or none when it carries none.
  std::optional<std::string> mensagemDe(jv invalido) const {
    if (!f_.invalidHasMsg(f_.copy(invalido))) {
      f_.free(invalido);
      return std::nullopt;
    }
    return texto(f_.invalidGetMsg(invalido));
  }

  // Every document the text read so far completes, each run through the program.
  void consumir() {
    for (;;) {
      jv documento = f_.parserNext(parser_);
      if (f_.getKind(documento) == JV_KIND_INVALID) {
        if (auto msg = mensagemDe(documento)) falhar("--jq: a saída não é JSON: " + inerte(*msg));
        return;
      }
      f_.start(jq_, documento, 0);
      for (;;) {
        jv resultado = f_.next(jq_);
        if (f_.getKind(resultado) == JV_KIND_INVALID) {
          if (f_.halted(jq_)) parar();
          if (auto msg = mensagemDe(resultado)) falhar("--jq: " + inerte(*msg));
          break;
        }
        std::string linha = texto(resultado);
        linha += '\n';
        enviarResultado(canal_, linha);
      }
    }
  }

  // halt and halt_error, as jq ends on them: 0 for halt; for halt_error the code it was given,
  // its fraction dropped (5 without one, or for a number no process can exit with); a string
  // message as it is, any other value but null as compact JSON on a line.
  [[noreturn]] void parar() {
    jv codigo = f_.getExitCode(jq_);
    std::int32_t saida = 0;
    if (f_.getKind(codigo) == JV_KIND_NUMBER) {
      const double n = f_.numberValue(codigo);
      saida = n >= 0 && n < 256 ? static_cast<std::int32_t>(n) : kCodigoDoHaltError;
    }
    f_.free(codigo);
    jv mensagem = f_.getErrorMessage(jq_);
    std::string carga(reinterpret_cast<const char*>(&saida), sizeof saida);
    const jv_kind tipo = f_.getKind(mensagem);
    if (tipo == JV_KIND_STRING)
      carga += texto(mensagem);
    else if (tipo != JV_KIND_INVALID && tipo != JV_KIND_NULL)
      carga += texto(mensagem, 0) + '\n';
    terminar(canal_, QuadroDoJq::Parada, carga);
  }

  int canal_;
  FuncoesJq f_{};
  jq_state* jq_ = nullptr;
  jv_parser* parser_ = nullptr;
  // What jq reported while compiling.
  std::vector<std::string> mensagens_;
};

}  // namespace

void rodarProcessoDoFiltro(int canal, pid_t pai, const std::string& expressao) {
  prepararProcesso(pai);
  Processo processo(canal);
  processo.carregar();
  processo.compilar(expressao);
  processo.rodar();
}

}  // namespace tarv::cli
