// A library, loaded with dlopen, whose one function throws a C++ exception out of itself.
#include <stdexcept>

extern "C" [[gnu::visibility("default")]] void tarv_teste_lancar() {
  throw std::runtime_error("lançada pela biblioteca");
}
