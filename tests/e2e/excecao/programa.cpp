// Linked as the shipped `tarv` is: loads the library named in its argument, calls its function
// and catches what it throws. With a second C++ runtime or unwinder in the process the exception
// would not be recognised here and the process would abort.
//   pegar_excecao <biblioteca.so>
#include <dlfcn.h>

#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("uso: pegar_excecao <biblioteca.so>\n", stderr);
    return 2;
  }
  void* biblioteca = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!biblioteca) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto* lancar = reinterpret_cast<void (*)()>(dlsym(biblioteca, "tarv_teste_lancar"));
  if (!lancar) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  try {
    lancar();
  } catch (const std::runtime_error& e) {
    std::printf("pegou: %s\n", e.what());
    return 0;
  }
  std::fputs("nada foi lançado\n", stderr);
  return 1;
}
