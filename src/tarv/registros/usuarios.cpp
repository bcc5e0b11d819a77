#include "tarv/registros/usuarios.h"

#include "tarv/json/leitura_impl.h"

TARV_JSON_REGISTRO(tarv::UserAccess);
TARV_JSON_REGISTRO(tarv::RealmUser);
TARV_JSON_REGISTRO(tarv::RealmDirectory);
TARV_JSON_REGISTRO(tarv::RealmUserPage);
TARV_JSON_REGISTRO(tarv::RealmUserCreate);
TARV_JSON_REGISTRO(tarv::PasswordSetupRequest);
TARV_JSON_REGISTRO(tarv::RealmUserProvisioningSteps);
TARV_JSON_REGISTRO(tarv::RealmUserProvisioning);
TARV_JSON_REGISTRO(tarv::UserAccessInput);
TARV_JSON_REGISTRO(tarv::AccessNotification);
