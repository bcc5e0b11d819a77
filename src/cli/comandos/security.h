// The pieces of `tarv security` that read a scan and its findings without talking to anyone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tarv/registros/seguranca.h"

namespace tarv::cli {

// Only a scan that ran to its end has counts worth stating.
bool analiseConcluiu(const tarv::SecurityScan& analise);

// The label of a scan status for the "análise:" line.
std::string estadoDaAnalise(std::string_view status);

// The versions of a comma-separated list, trimmed, without empty pieces.
std::vector<std::string> versoesCorrigidas(std::string_view corrigidas);

// The text of the fix column of a finding.
std::string correcao(const tarv::SecurityFinding& achado);

}  // namespace tarv::cli
