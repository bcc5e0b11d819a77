#include "cli/comandos.h"

namespace tarv::cli {

void registrarComandos() {
  registrarAcesso();
  registrarApi();
  registrarAmbientes();
  registrarArtefatos();
  registrarAuth();
  registrarDeploy();
  registrarLogs();
  registrarOrgs();
  registrarOrigem();
  registrarProjetos();
  registrarPromover();
  registrarReleases();
  registrarSeguranca();
  registrarServicos();
  registrarStatus();
  registrarUsuarios();
  registrarVersao();
}

}  // namespace tarv::cli
