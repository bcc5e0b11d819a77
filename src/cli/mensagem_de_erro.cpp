#include "cli/mensagem_de_erro.h"

namespace tarv::cli {

std::string mensagemDeErro(const tarv::Erro& erro) {
  return erro.mensagem();
}

}  // namespace tarv::cli
