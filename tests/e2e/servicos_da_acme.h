// `tarv services` of org-acme on the local platform, as a pipe reads it: the table two tests
// compare with.
#pragma once

namespace e2e {

inline constexpr const char* TabelaDeServicosDaAcme =
    "ID              NOME        TIPO           ESTADO           ENDEREÇO                   "
    "MUDANÇA PENDENTE\n"
    "svc-api         api         web            em execução      https://api-loja.tarv.app\n"
    "svc-worker      worker      worker         em execução      —\n"
    "svc-site        site        web            nunca publicado  —                          sim\n"
    "svc-relatorios  relatorios  scheduled_job  em execução      —\n";

}  // namespace e2e
