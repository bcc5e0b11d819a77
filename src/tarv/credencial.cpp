#include "tarv/credencial.h"

namespace tarv {

namespace {

bool espaco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool EhCredencialDeAplicacao(std::string_view credencial) {
  while (!credencial.empty() && espaco(credencial.front())) credencial.remove_prefix(1);
  while (!credencial.empty() && espaco(credencial.back())) credencial.remove_suffix(1);
  return credencial.size() >= 6 && credencial.starts_with(kPrefixoDeAplicacao);
}

}  // namespace tarv
