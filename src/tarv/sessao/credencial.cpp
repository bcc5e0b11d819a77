#include "tarv/sessao/credencial.h"

#include "tarv/texto_ascii.h"

namespace tarv {

bool EhCredencialDeAplicacao(std::string_view credencial) {
  credencial = apararEspacosASCII(credencial);
  return credencial.size() >= 6 && credencial.starts_with(kPrefixoDeAplicacao);
}

}  // namespace tarv
