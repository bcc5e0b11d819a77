// Which connections the client's requests came over, as the platform's request log tells.
#pragma once

#include <cstdint>
#include <vector>

#include "plataforma_local.h"

namespace e2e {

// The client port of every API request the platform has seen, in order; requests over one
// connection share a port (the platform keeps connections alive).
std::vector<int64_t> portasDasRequisicoes(const PlataformaLocal& plataforma);

// How many connections those requests came over.
std::size_t conexoesUsadas(const PlataformaLocal& plataforma);

}  // namespace e2e
