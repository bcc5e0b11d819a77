// Completion scripts for bash, zsh and fish. They offer the commands, each command's
// subcommands and its flags, and never run tarv itself (nothing in completion reaches the network).
#pragma once

#include <string>
#include <vector>

#include "docs/superficie.h"

namespace tarv::docs {

std::string completarBash(const std::vector<Superficie>& comandos);
std::string completarZsh(const std::vector<Superficie>& comandos);
std::string completarFish(const std::vector<Superficie>& comandos);

}  // namespace tarv::docs
