// Registration of every command family.
#pragma once

#include "cli/comando.h"

namespace tarv::cli {

void registrarAcesso();
void registrarApi();
void registrarAmbientes();
void registrarArtefatos();
void registrarAuth();
void registrarDeploy();
void registrarLogs();
void registrarOrgs();
void registrarOrigem();
void registrarProjetos();
void registrarPromover();
void registrarReleases();
void registrarSeguranca();
void registrarServicos();
void registrarStatus();
void registrarUsuarios();
void registrarVersao();

}  // namespace tarv::cli
