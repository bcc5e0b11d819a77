#include "cli/filtro_jq.h"

#include <dlfcn.h>

// jv.h defines a static helper that calls jv_get_kind directly. Nothing here calls it (every
// call goes through the functions looked up once the library is loaded), but an unoptimized
// build still emits it: under another name, its reference is met by the definition below
// instead of needing the library when the program is linked.
#define jv_get_kind jv_get_kind_do_cabecalho
#include <jq.h>
#undef jv_get_kind

#include <string>
#include <vector>

#include "cli/erros_de_uso.h"
#include "tarv/inerte.h"

jv_kind jv_get_kind_do_cabecalho(jv) {
  return JV_KIND_INVALID;
}

namespace tarv::cli {

namespace {

// The part of libjq a filter uses, looked up once the library is loaded.
struct FuncoesJq {
  decltype(&jq_init) init;
  decltype(&jq_set_error_cb) setErrorCb;
  decltype(&jq_format_error) formatError;
  decltype(&jq_compile) compile;
  decltype(&jq_start) start;
  decltype(&jq_next) next;
  decltype(&jq_teardown) teardown;
  decltype(&jv_parser_new) parserNew;
  decltype(&jv_parser_set_buf) parserSetBuf;
  decltype(&jv_parser_next) parserNext;
  decltype(&jv_parser_free) parserFree;
  decltype(&jv_get_kind_do_cabecalho) getKind;
  decltype(&jv_copy) copy;
  decltype(&jv_free) free;
  decltype(&jv_invalid_has_msg) invalidHasMsg;
  decltype(&jv_invalid_get_msg) invalidGetMsg;
  decltype(&jv_string_value) stringValue;
  decltype(&jv_string_length_bytes) stringLengthBytes;
  decltype(&jv_dump_string) dumpString;
};

struct FechaBiblioteca {
  void operator()(void* h) const { dlclose(h); }
};
using Biblioteca = std::unique_ptr<void, FechaBiblioteca>;

template <class F>
bool buscar(void* biblioteca, const char* nome, F& funcao) {
  funcao = reinterpret_cast<F>(dlsym(biblioteca, nome));
  return funcao != nullptr;
}

bool buscarTodas(void* b, FuncoesJq& f) {
  return buscar(b, "jq_init", f.init) && buscar(b, "jq_set_error_cb", f.setErrorCb) &&
         buscar(b, "jq_format_error", f.formatError) && buscar(b, "jq_compile", f.compile) &&
         buscar(b, "jq_start", f.start) && buscar(b, "jq_next", f.next) &&
         buscar(b, "jq_teardown", f.teardown) && buscar(b, "jv_parser_new", f.parserNew) &&
         buscar(b, "jv_parser_set_buf", f.parserSetBuf) &&
         buscar(b, "jv_parser_next", f.parserNext) && buscar(b, "jv_parser_free", f.parserFree) &&
         buscar(b, "jv_get_kind", f.getKind) && buscar(b, "jv_copy", f.copy) &&
         buscar(b, "jv_free", f.free) && buscar(b, "jv_invalid_has_msg", f.invalidHasMsg) &&
         buscar(b, "jv_invalid_get_msg", f.invalidGetMsg) &&
         buscar(b, "jv_string_value", f.stringValue) &&
         buscar(b, "jv_string_length_bytes", f.stringLengthBytes) &&
         buscar(b, "jv_dump_string", f.dumpString);
}

// jq prints values it was not given as text with two spaces per level, as `jq -r` does.
constexpr int kFormaDoJq = JV_PRINT_INDENT_FLAGS(2);

}  // namespace

struct FiltroJq::Estado {
  // Declared first, so it is closed after everything made with it.
  Biblioteca biblioteca;
  FuncoesJq f{};
  jq_state* jq = nullptr;
  jv_parser* parser = nullptr;
  // What jq reported while compiling.
  std::vector<std::string> mensagens;

  ~Estado() {
    if (parser) f.parserFree(parser);
    if (jq) f.teardown(&jq);
  }

  // The text of a jv (consumed): a string as it is, anything else as jq prints it.
  std::string texto(jv valor) const {
    if (f.getKind(valor) == JV_KIND_STRING) {
      std::string s(f.stringValue(valor),
                    static_cast<std::size_t>(f.stringLengthBytes(f.copy(valor))));
      f.free(valor);
      return s;
    }
    jv impresso = f.dumpString(valor, kFormaDoJq);
    std::string s(f.stringValue(impresso));
    f.free(impresso);
    return s;
  }

  // The message of an invalid jv (consumed), or none when it carries none.
  std::optional<std::string> mensagemDe(jv invalido) const {
    if (!f.invalidHasMsg(f.copy(invalido))) {
      f.free(invalido);
      return std::nullopt;
    }
    return texto(f.invalidGetMsg(invalido));
  }
};

namespace {

void guardarMensagem(void* dados, jv mensagem) {
  auto* estado = static_cast<FiltroJq::Estado*>(dados);
  estado->mensagens.push_back(estado->texto(estado->f.formatError(mensagem)));
}

}  // namespace

FiltroJq::FiltroJq(std::unique_ptr<Estado> estado) : e_(std::move(estado)) {}
FiltroJq::FiltroJq(FiltroJq&&) noexcept = default;
FiltroJq& FiltroJq::operator=(FiltroJq&&) noexcept = default;
FiltroJq::~FiltroJq() = default;

Resultado<FiltroJq> FiltroJq::compilar(std::string_view expressao) {
  auto e = std::make_unique<Estado>();
  // Never unloaded: libjq keeps per-thread data, and a block of an unloaded library left in the
  // thread's table is what LeakSanitizer's exit scan walks into.
  e->biblioteca.reset(
      dlopen(std::string(kBibliotecaJq).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!e->biblioteca) {
    const char* motivo = dlerror();
    return falha("--jq precisa da biblioteca " + std::string(kBibliotecaJq) +
                 " (pacote libjq1), que não pôde ser carregada: " + inerte(motivo ? motivo : "?"));
  }
  if (!buscarTodas(e->biblioteca.get(), e->f)) {
    const char* motivo = dlerror();
    return falha("--jq: a biblioteca " + std::string(kBibliotecaJq) +
                 " não tem as funções esperadas: " + inerte(motivo ? motivo : "?"));
  }
  e->jq = e->f.init();
  if (!e->jq) return falha("--jq: o jq não pôde ser iniciado");
  e->f.setErrorCb(e->jq, guardarMensagem, e.get());
  if (!e->f.compile(e->jq, std::string(expressao).c_str())) {
    std::string msg = "--jq: a expressão não compila";
    for (const std::string& m : e->mensagens) {
      std::string linha = inerte(m);
      for (std::size_t p = 0; (p = linha.find('\n', p)) != std::string::npos; p += 7)
        linha.replace(p, 1, "\n      ");
      msg += "\n      " + linha;
    }
    return usoInvalido("%s", {msg});
  }
  e->parser = e->f.parserNew(0);
  if (!e->parser) return falha("--jq: o leitor de JSON do jq não pôde ser iniciado");
  return FiltroJq(std::move(e));
}

Resultado<void> FiltroJq::alimentar(std::string_view texto, std::string& saida) {
  e_->f.parserSetBuf(e_->parser, texto.data(), static_cast<int>(texto.size()), 1);
  return consumir(saida);
}

Resultado<void> FiltroJq::concluir(std::string& saida) {
  e_->f.parserSetBuf(e_->parser, "", 0, 0);
  return consumir(saida);
}

// Every document the text read so far completes, each run through the program.
Resultado<void> FiltroJq::consumir(std::string& saida) {
  const FuncoesJq& f = e_->f;
  for (;;) {
    jv documento = f.parserNext(e_->parser);
    if (f.getKind(documento) == JV_KIND_INVALID) {
      if (auto msg = e_->mensagemDe(documento))
        return falha("--jq: a saída não é JSON: " + inerte(*msg));
      return {};
    }
    f.start(e_->jq, documento, 0);
    for (;;) {
      jv resultado = f.next(e_->jq);
      if (f.getKind(resultado) == JV_KIND_INVALID) {
        if (auto msg = e_->mensagemDe(resultado)) return falha("--jq: " + inerte(*msg));
        break;
      }
      saida += e_->texto(resultado);
      saida += '\n';
    }
  }
}

SaidaFiltrada::SaidaFiltrada(FiltroJq& filtro, std::ostream& destino, bool terminal)
    : filtro_(filtro), destino_(destino), terminal_(terminal) {}

void SaidaFiltrada::escrever(std::string resultados) {
  if (resultados.empty()) return;
  if (terminal_) resultados = inerte(resultados);
  destino_.write(resultados.data(), static_cast<std::streamsize>(resultados.size()));
}

bool SaidaFiltrada::passar(std::string_view texto) {
  if (erro_) return false;
  std::string resultados;
  auto r = filtro_.alimentar(texto, resultados);
  escrever(std::move(resultados));
  if (!r) erro_ = std::move(r.error());
  return !erro_;
}

SaidaFiltrada::int_type SaidaFiltrada::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return passar({&ch, 1}) ? c : traits_type::eof();
}

std::streamsize SaidaFiltrada::xsputn(const char* s, std::streamsize n) {
  return passar({s, static_cast<std::size_t>(n)}) ? n : 0;
}

int SaidaFiltrada::sync() {
  destino_.flush();
  return erro_ ? -1 : 0;
}

Resultado<void> SaidaFiltrada::concluir() {
  if (!erro_) {
    std::string resultados;
    auto r = filtro_.concluir(resultados);
    escrever(std::move(resultados));
    if (!r) erro_ = std::move(r.error());
  }
  destino_.flush();
  if (erro_) return falha(*erro_);
  return {};
}

}  // namespace tarv::cli
