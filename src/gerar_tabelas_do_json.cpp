// Writes, as C++ source, the four constant tables of the JSON library that its inline parser
// reads directly (character classes and powers of ten and of five). The shipped executable loads
// that library only when it first reads JSON, so it cannot take the tables from it at start: it
// carries copies, taken here at build time from the very library it is built against.
//   gerar_tabelas_do_json <soname> <destino.cpp>
#include <dlfcn.h>
#include <link.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Tabela {
  const void* dados;
  std::size_t bytes;
};

// The table behind `simbolo`, with its size as the library's symbol table gives it.
bool achar(void* biblioteca, const char* simbolo, Tabela& t) {
  t.dados = dlsym(biblioteca, simbolo);
  Dl_info info;
  void* extra = nullptr;
  if (!t.dados || !dladdr1(t.dados, &info, &extra, RTLD_DL_SYMENT) || !extra) {
    std::fprintf(stderr, "gerar_tabelas_do_json: %s não encontrado\n", simbolo);
    return false;
  }
  t.bytes = static_cast<const ElfW(Sym)*>(extra)->st_size;
  return true;
}

void escreverBooleanos(FILE* f, const char* nome, const Tabela& t) {
  const auto* v = static_cast<const unsigned char*>(t.dados);
  std::fprintf(f, "const bool %s[256] = {", nome);
  for (std::size_t i = 0; i < 256; ++i)
    std::fprintf(f, "%s%s", i % 16 ? " " : "\n    ", v[i] ? "1," : "0,");
  std::fprintf(f, "\n};\n");
}

void escreverDoubles(FILE* f, const char* nome, const Tabela& t) {
  std::fprintf(f, "const double %s[%zu] = {", nome, t.bytes / sizeof(double));
  for (std::size_t i = 0; i < t.bytes / sizeof(double); ++i) {
    double d;
    std::memcpy(&d, static_cast<const char*>(t.dados) + i * sizeof d, sizeof d);
    std::fprintf(f, "\n    %a,", d);  // hexadecimal: exact
  }
  std::fprintf(f, "\n};\n");
}

void escreverInteiros(FILE* f, const char* nome, const Tabela& t) {
  std::fprintf(f, "const uint64_t %s[%zu] = {", nome, t.bytes / sizeof(std::uint64_t));
  for (std::size_t i = 0; i < t.bytes / sizeof(std::uint64_t); ++i) {
    std::uint64_t n;
    std::memcpy(&n, static_cast<const char*>(t.dados) + i * sizeof n, sizeof n);
    std::fprintf(f, "%s0x%016" PRIx64 "u,", i % 3 ? " " : "\n    ", n);
  }
  std::fprintf(f, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: gerar_tabelas_do_json <soname> <destino.cpp>\n");
    return 2;
  }
  void* biblioteca = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!biblioteca) {
    std::fprintf(stderr, "gerar_tabelas_do_json: %s\n", dlerror());
    return 1;
  }
  Tabela negado, estrutural, dez, cinco;
  if (!achar(biblioteca, "_ZN8simdjson8internal32structural_or_whitespace_negatedE", negado) ||
      !achar(biblioteca, "_ZN8simdjson8internal24structural_or_whitespaceE", estrutural) ||
      !achar(biblioteca, "_ZN8simdjson8internal12power_of_tenE", dez) ||
      !achar(biblioteca, "_ZN8simdjson8internal17power_of_five_128E", cinco))
    return 1;
  if (negado.bytes != 256 || estrutural.bytes != 256 || dez.bytes % sizeof(double) ||
      cinco.bytes % sizeof(std::uint64_t)) {
    std::fprintf(stderr, "gerar_tabelas_do_json: tabelas de tamanho inesperado\n");
    return 1;
  }
  FILE* f = std::fopen(argv[2], "w");
  if (!f) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(f,
               "// Generated at build time by gerar_tabelas_do_json from %s; do not edit.\n"
               "#include <simdjson.h>\n\nnamespace simdjson::internal {\n\n",
               argv[1]);
  escreverBooleanos(f, "structural_or_whitespace_negated", negado);
  escreverBooleanos(f, "structural_or_whitespace", estrutural);
  escreverDoubles(f, "power_of_ten", dez);
  escreverInteiros(f, "power_of_five_128", cinco);
  std::fprintf(f, "\n}  // namespace simdjson::internal\n");
  return std::fclose(f) == 0 ? 0 : 1;
}
