// How soon interrupted work must be over, shared by the unit and end-to-end tests. The bound
// still tells a prompt interrupt from one that waits for the next timeout, and leaves room for
// a loaded machine and, in the sanitizer build, for their checks at exit (the leak scan).
#pragma once

#include <chrono>

namespace testes {

#if defined(TARV_SANITIZERS)
inline constexpr std::chrono::milliseconds PrazoAposInterrupcao{1500};
#else
inline constexpr std::chrono::milliseconds PrazoAposInterrupcao{500};
#endif

}  // namespace testes
