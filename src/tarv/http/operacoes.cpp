// The platform's operations: each builds its path, hands the body and a fresh result to the
// request path, and returns the result or the error unchanged.
#include "tarv/http/cliente.h"

namespace tarv {

namespace {

template <class R, class Corpo = SemCorpo>
Resultado<R> pedir(const Client& c, const Contexto& ctx, std::string_view metodo,
                   const std::string& caminho, const Opcoes& opcoes, const Corpo& corpo = {}) {
  R resultado{};
  TRYV(c.chamar(ctx, metodo, caminho, corpo, resultado, opcoes));
  return resultado;
}

std::string projeto(std::string_view p) {
  return "/projects/" + segmento(p);
}
std::string servico(std::string_view s) {
  return "/services/" + segmento(s);
}
std::string implantacao(std::string_view d) {
  return "/deployments/" + segmento(d);
}
std::string usuario(std::string_view org, std::string_view u) {
  return "/organizations/" + segmento(org) + "/users/" + segmento(u);
}

}  // namespace

Resultado<ListOrganizationsResponse> Client::ListOrganizations(Ctx ctx, const Opcoes& o) const {
  return pedir<ListOrganizationsResponse>(*this, ctx, "GET", "/organizations", o);
}

Resultado<ListProjectsResponse> Client::ListProjects(Ctx ctx, const Opcoes& o) const {
  return pedir<ListProjectsResponse>(*this, ctx, "GET", "/projects", o);
}

Resultado<Project> Client::CreateProject(Ctx ctx, const ProjectCreate& corpo,
                                         const Opcoes& o) const {
  return pedir<Project>(*this, ctx, "POST", "/projects", o, corpo);
}

Resultado<Project> Client::GetProject(Ctx ctx, Id p, const Opcoes& o) const {
  return pedir<Project>(*this, ctx, "GET", projeto(p), o);
}

Resultado<OperationRef> Client::DeleteProject(Ctx ctx, Id p,
                                              const std::optional<ProjectDeleteRequest>& corpo,
                                              const Opcoes& o) const {
  if (corpo) return pedir<OperationRef>(*this, ctx, "DELETE", projeto(p), o, *corpo);
  return pedir<OperationRef>(*this, ctx, "DELETE", projeto(p), o, JSONBruto("null"));
}

Resultado<ProjectOverview> Client::GetProjectOverview(Ctx ctx, Id p, const Opcoes& o) const {
  return pedir<ProjectOverview>(*this, ctx, "GET", projeto(p) + "/overview", o);
}

Resultado<ProjectSource> Client::GetProjectSource(Ctx ctx, Id p, const Opcoes& o) const {
  return pedir<ProjectSource>(*this, ctx, "GET", projeto(p) + "/source", o);
}

Resultado<ProjectSource> Client::SetProjectSource(Ctx ctx, Id p, const ProjectSourceInput& corpo,
                                                  const Opcoes& o) const {
  return pedir<ProjectSource>(*this, ctx, "PUT", projeto(p) + "/source", o, corpo);
}

Resultado<ProjectSource> Client::DisconnectProjectSource(Ctx ctx, Id p, const Opcoes& o) const {
  return pedir<ProjectSource>(*this, ctx, "DELETE", projeto(p) + "/source", o);
}

Resultado<RuntimeLogPage> Client::GetRuntimeLogs(Ctx ctx, Id p, const Opcoes& o) const {
  return pedir<RuntimeLogPage>(*this, ctx, "GET", projeto(p) + "/runtime-logs", o);
}

Resultado<Environment> Client::CreateEnvironment(Ctx ctx, Id p, const EnvironmentCreate& corpo,
                                                 const Opcoes& o) const {
  return pedir<Environment>(*this, ctx, "POST", projeto(p) + "/environments", o, corpo);
}

Resultado<Environment> Client::GetEnvironment(Ctx ctx, Id e, const Opcoes& o) const {
  return pedir<Environment>(*this, ctx, "GET", "/environments/" + segmento(e), o);
}

Resultado<EnvironmentRoute> Client::GetEnvironmentRoute(Ctx ctx, Id e, const Opcoes& o) const {
  return pedir<EnvironmentRoute>(*this, ctx, "GET", "/environments/" + segmento(e) + "/route", o);
}

Resultado<ListServicesResponse> Client::ListServices(Ctx ctx, const Opcoes& o) const {
  return pedir<ListServicesResponse>(*this, ctx, "GET", "/services", o);
}

Resultado<Service> Client::CreateService(Ctx ctx, const ServiceCreate& corpo,
                                         const Opcoes& o) const {
  return pedir<Service>(*this, ctx, "POST", "/services", o, corpo);
}

Resultado<Service> Client::GetService(Ctx ctx, Id s, const Opcoes& o) const {
  return pedir<Service>(*this, ctx, "GET", servico(s), o);
}

Resultado<ListDeploymentsResponse> Client::ListDeployments(Ctx ctx, Id s, const Opcoes& o) const {
  return pedir<ListDeploymentsResponse>(*this, ctx, "GET", servico(s) + "/deployments", o);
}

Resultado<OperationRef> Client::CreateDeployment(Ctx ctx, Id s, const DeploymentCreate& corpo,
                                                 const Opcoes& o) const {
  return pedir<OperationRef>(*this, ctx, "POST", servico(s) + "/deployments", o, corpo);
}

Resultado<ListReleasesResponse> Client::ListReleases(Ctx ctx, Id s, const Opcoes& o) const {
  return pedir<ListReleasesResponse>(*this, ctx, "GET", servico(s) + "/releases", o);
}

Resultado<SecurityScan> Client::GetServiceScan(Ctx ctx, Id s, const Opcoes& o) const {
  return pedir<SecurityScan>(*this, ctx, "GET", servico(s) + "/security/scan", o);
}

Resultado<ListServiceFindingsResponse> Client::ListServiceFindings(Ctx ctx, Id s,
                                                                   const Opcoes& o) const {
  return pedir<ListServiceFindingsResponse>(*this, ctx, "GET", servico(s) + "/security/findings",
                                            o);
}

Resultado<Deployment> Client::GetDeployment(Ctx ctx, Id d, const Opcoes& o) const {
  return pedir<Deployment>(*this, ctx, "GET", implantacao(d), o);
}

Resultado<DeploymentLogPage> Client::ListDeploymentLogs(Ctx ctx, Id d, const Opcoes& o) const {
  return pedir<DeploymentLogPage>(*this, ctx, "GET", implantacao(d) + "/logs", o);
}

Resultado<BuildLogPage> Client::GetBuildLogs(Ctx ctx, Id d, const Opcoes& o) const {
  return pedir<BuildLogPage>(*this, ctx, "GET", implantacao(d) + "/build-logs", o);
}

Resultado<Release> Client::GetRelease(Ctx ctx, Id r, const Opcoes& o) const {
  return pedir<Release>(*this, ctx, "GET", "/releases/" + segmento(r), o);
}

Resultado<Operation> Client::GetOperation(Ctx ctx, Id op, const Opcoes& o) const {
  return pedir<Operation>(*this, ctx, "GET", "/operations/" + segmento(op), o);
}

Resultado<RealmUserPage> Client::ListRealmUsers(Ctx ctx, Id org, const Opcoes& o) const {
  return pedir<RealmUserPage>(*this, ctx, "GET", "/organizations/" + segmento(org) + "/users", o);
}

Resultado<RealmUserProvisioning> Client::CreateRealmUser(Ctx ctx, Id org,
                                                         const RealmUserCreate& corpo,
                                                         const Opcoes& o) const {
  return pedir<RealmUserProvisioning>(*this, ctx, "POST",
                                      "/organizations/" + segmento(org) + "/users", o, corpo);
}

Resultado<RealmUser> Client::GetRealmUser(Ctx ctx, Id org, Id u, const Opcoes& o) const {
  return pedir<RealmUser>(*this, ctx, "GET", usuario(org, u), o);
}

Resultado<PasswordSetupRequest> Client::ResendPasswordSetup(Ctx ctx, Id org, Id u,
                                                            const Opcoes& o) const {
  return pedir<PasswordSetupRequest>(*this, ctx, "POST", usuario(org, u) + "/password-setup", o);
}

Resultado<UserAccess> Client::GetUserAccess(Ctx ctx, Id org, Id u, const Opcoes& o) const {
  return pedir<UserAccess>(*this, ctx, "GET", usuario(org, u) + "/access", o);
}

Resultado<UserAccess> Client::GrantUserAccess(Ctx ctx, Id org, Id u, const UserAccessInput& corpo,
                                              const Opcoes& o) const {
  return pedir<UserAccess>(*this, ctx, "POST", usuario(org, u) + "/access", o, corpo);
}

Resultado<UserAccess> Client::UpdateUserAccess(Ctx ctx, Id org, Id u, const UserAccessInput& corpo,
                                               const Opcoes& o) const {
  return pedir<UserAccess>(*this, ctx, "PATCH", usuario(org, u) + "/access", o, corpo);
}

Resultado<void> Client::RevokeUserAccess(Ctx ctx, Id org, Id u, const Opcoes& o) const {
  return chamarSemCorpo(ctx, "DELETE", usuario(org, u) + "/access", semCorpo, o);
}

Resultado<AccessNotification> Client::ResendAccessNotification(Ctx ctx, Id org, Id u,
                                                               const Opcoes& o) const {
  return pedir<AccessNotification>(*this, ctx, "POST", usuario(org, u) + "/access/notification", o);
}

Resultado<Stream> Client::StreamBuildLogs(Ctx ctx, Id d, const Opcoes& o) const {
  return abrirFluxo(ctx, "GET", implantacao(d) + "/build-logs/stream", o);
}

Resultado<Stream> Client::StreamDeploymentEvents(Ctx ctx, Id d, const Opcoes& o) const {
  return abrirFluxo(ctx, "GET", implantacao(d) + "/events/stream", o);
}

}  // namespace tarv
