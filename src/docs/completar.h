// Completion scripts for bash, zsh and fish. They offer the commands, each command's
// subcommands and its flags from the table; for the words that name something on the platform
// they ask `tarv __completar`, which answers from its cache and waits 1.5 s at most.
#pragma once

#include <string>
#include <vector>

#include "docs/superficie.h"

namespace tarv::docs {

std::string completarBash(const std::vector<Superficie>& comandos);
std::string completarZsh(const std::vector<Superficie>& comandos);
std::string completarFish(const std::vector<Superficie>& comandos);

}  // namespace tarv::docs
