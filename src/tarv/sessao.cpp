/*
 * Applies the JSON registration macro to the four records of sign-in.
 */
#include "tarv/sessao.h"

#include "tarv/json_leitura_impl.h"

TARV_JSON_REGISTRO(tarv::Sessao);
TARV_JSON_REGISTRO(tarv::AutorizacaoDeDispositivo);
TARV_JSON_REGISTRO(tarv::RespostaDeDispositivo);
TARV_JSON_REGISTRO(tarv::RespostaDeToken);
