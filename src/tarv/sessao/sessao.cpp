#include "tarv/sessao/sessao.h"

#include "tarv/json/leitura_impl.h"

TARV_JSON_REGISTRO(tarv::Sessao);
TARV_JSON_REGISTRO(tarv::AutorizacaoDeDispositivo);
TARV_JSON_REGISTRO(tarv::RespostaDeDispositivo);
TARV_JSON_REGISTRO(tarv::RespostaDeToken);
