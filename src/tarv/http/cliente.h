// The platform API client: the one road by which every API call leaves the process. Each
// call builds its URL, body and headers, asks the credential source for a bearer token just
// before sending, runs under a deadline of its own (30 s unless told otherwise), and turns
// every answer outside 200-299 into the API error record.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/http/endereco.h"
#include "tarv/http/fluxo.h"
#include "tarv/http/transporte.h"
#include "tarv/json/leitura.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/logs.h"
#include "tarv/registros/projetos.h"
#include "tarv/registros/registro.h"
#include "tarv/registros/seguranca.h"
#include "tarv/registros/servicos.h"
#include "tarv/registros/usuarios.h"

namespace tarv {

using Duracao = std::chrono::nanoseconds;

// Gives the bearer credential for one call. `prazo` is the call's deadline: the time the
// source takes (renewing a session, say) counts against it.
using TokenSource = std::function<Resultado<std::string>(const Contexto& ctx, Prazo prazo)>;

// A source that always gives `credencial` and never fails.
TokenSource StaticToken(std::string credencial);

// The settings of one call, edited by its options in the order given.
struct Chamada {
  // Absent until an option adds a value.
  std::optional<Valores> consulta;
  // Empty: the client's organization.
  std::string organizacao;
  std::string idempotencia;
  // The last event already seen, to resume a stream.
  std::string ultimoEvento;
  // Zero: the client's timeout.
  Duracao prazo{0};
  // The call has no deadline of its own.
  bool semPrazo = false;
  // An instant past which nothing of this call may run, the body of a stream included: the
  // bound of a wait the caller follows.
  Prazo limite;
  // Extra headers, added after all others.
  Valores cabecalhos;
};

using CallOption = std::function<void(Chamada&)>;
using Opcoes = std::vector<CallOption>;

// Sets the query key to exactly one value (text unchanged, integers in decimal); an absent
// value adds nothing.
CallOption WithQuery(std::string chave, std::optional<std::string> valor);
CallOption WithQuery(std::string chave, std::optional<int64_t> valor);
CallOption WithQuery(std::string chave, std::nullopt_t);
CallOption WithOrganization(std::string organizacao);
CallOption WithIdempotencyKey(std::string chave);
CallOption WithLastEventID(std::string id);
CallOption WithoutTimeout();
// The call, its answer's body included, ends by `limite` at the latest.
CallOption WithDeadline(Cronometro::time_point limite);

inline constexpr std::string_view kTipoJSON = "application/json";
inline constexpr std::string_view kTipoFluxo = "text/event-stream";
inline constexpr Duracao kPrazoPadrao = std::chrono::seconds(30);

// A request without content (no body, no Content-Type).
struct SemCorpo {};
inline constexpr SemCorpo semCorpo{};

// An identifier that is exactly "." or "..": as a path segment a normalising proxy would take
// it as a step within the path and send the call to another route. No call carries one; this
// is the payload of the error that refuses it.
struct IdentificadorDePonto {
  std::string Identificador;
};

// The error for an identifier in the platform's own answer (`oQue` names what it identifies)
// that no call may carry: the answer is malformed.
Erro identificadorIlegivel(std::string_view oQue, std::string_view identificador);

// Fails with `identificadorIlegivel` when an identifier from an answer is "." or "..".
Resultado<void> identificadorDaResposta(std::string_view oQue, std::string_view identificador);

// A request that no typed operation covers: any method, a path under the API's root (with its
// own query, if any) or an absolute address on the API's own origin, extra headers and a body
// sent as it is.
struct PedidoCru {
  std::string Metodo = "GET";
  std::string Caminho;
  // Set after the client's own headers, each replacing one of the same name; several values
  // of one name are all sent. An "Authorization" other than the credential's is refused.
  tarv::Cabecalhos Cabecalhos;
  // Sent as JSON.
  std::optional<std::string> Corpo;
};

// An answer as it came, whatever its status.
struct RespostaCrua {
  int Status = 0;
  tarv::Cabecalhos Cabecalhos;
  std::string Corpo;
};

// A request addressed to another origin than the API's: refused before anything is sent, so
// the credential never leaves for it. The payload of the error names that origin.
struct OutraOrigem {
  std::string Origem;
};

// A request header "Authorization" other than the one of the credential in force.
inline const Erro ErrCredencialSobrescrita =
    Erro::fixo("tarv: o cabeçalho Authorization é o da credencial em uso");

class Client;

// The base address must be http or https. Timeout 0 means 30 seconds; a missing HTTP client
// means a new one; an empty user agent means the library's own.
Resultado<Client> New(std::string_view base, TokenSource token, std::string organizacao,
                      Duracao prazo = Duracao::zero(), std::shared_ptr<const ClienteHTTP> http = {},
                      std::string userAgent = "");

class Client {
 public:
  // The whole request path. On success the caller owns the answer, which holds the call's
  // deadline while its body is read; dropping it releases both.
  Resultado<RespostaHTTP> executar(const Contexto& ctx, std::string_view metodo,
                                   std::string_view caminho, std::optional<std::string> corpo,
                                   std::string_view aceita, const Opcoes& opcoes) const;

  // Sends `pedido` through the same request path as every operation and reads the whole
  // answer, whatever its status; only a transport failure is an error.
  Resultado<RespostaCrua> Requisitar(const Contexto& ctx, const PedidoCru& pedido,
                                     const Opcoes& opcoes = {}) const;

  // JSON body in (a record, a JSONBruto or semCorpo), JSON answer decoded into `resultado`.
  // A 204 or blank answer leaves `resultado` untouched.
  template <class Corpo, class R>
  Resultado<void> chamar(const Contexto& ctx, std::string_view metodo, std::string_view caminho,
                         const Corpo& corpo, R& resultado, const Opcoes& opcoes) const {
    TRY(json, serializar(corpo));
    return chamarDecodificando(
        ctx, metodo, caminho, std::move(json),
        [&resultado](std::string_view texto) -> Resultado<void> {
          TRY(valor, decodificarJSON<R>(texto));
          resultado = std::move(valor);
          return {};
        },
        opcoes);
  }

  // JSON body in, answer discarded.
  template <class Corpo>
  Resultado<void> chamarSemCorpo(const Contexto& ctx, std::string_view metodo,
                                 std::string_view caminho, const Corpo& corpo,
                                 const Opcoes& opcoes) const {
    TRY(json, serializar(corpo));
    return descartandoResposta(ctx, metodo, caminho, std::move(json), opcoes);
  }

  // An event stream: no body; the call's deadline bounds the wait for the answer's headers, and
  // the body then has none (the run's cancellation bounds it).
  Resultado<Stream> abrirFluxo(const Contexto& ctx, std::string_view metodo,
                               std::string_view caminho, const Opcoes& opcoes) const;

  // The platform's operations. Identifiers are escaped as one path segment each; the
  // organization, idempotency keys, query values and stream resumption come as options.
  using Ctx = const Contexto&;
  using Id = std::string_view;

  Resultado<ListOrganizationsResponse> ListOrganizations(Ctx ctx, const Opcoes& o = {}) const;
  Resultado<ListProjectsResponse> ListProjects(Ctx ctx, const Opcoes& o = {}) const;
  Resultado<Project> CreateProject(Ctx ctx, const ProjectCreate& corpo, const Opcoes& o = {}) const;
  Resultado<Project> GetProject(Ctx ctx, Id projeto, const Opcoes& o = {}) const;
  // Without a reason the body is the JSON literal null.
  Resultado<OperationRef> DeleteProject(Ctx ctx, Id projeto,
                                        const std::optional<ProjectDeleteRequest>& corpo,
                                        const Opcoes& o = {}) const;
  Resultado<ProjectOverview> GetProjectOverview(Ctx ctx, Id projeto, const Opcoes& o = {}) const;
  Resultado<ProjectSource> GetProjectSource(Ctx ctx, Id projeto, const Opcoes& o = {}) const;
  Resultado<ProjectSource> SetProjectSource(Ctx ctx, Id projeto, const ProjectSourceInput& corpo,
                                            const Opcoes& o = {}) const;
  Resultado<ProjectSource> DisconnectProjectSource(Ctx ctx, Id projeto, const Opcoes& o = {}) const;
  Resultado<RuntimeLogPage> GetRuntimeLogs(Ctx ctx, Id projeto, const Opcoes& o = {}) const;
  Resultado<Environment> CreateEnvironment(Ctx ctx, Id projeto, const EnvironmentCreate& corpo,
                                           const Opcoes& o = {}) const;
  Resultado<Environment> GetEnvironment(Ctx ctx, Id ambiente, const Opcoes& o = {}) const;
  Resultado<EnvironmentRoute> GetEnvironmentRoute(Ctx ctx, Id ambiente, const Opcoes& o = {}) const;
  Resultado<ListServicesResponse> ListServices(Ctx ctx, const Opcoes& o = {}) const;
  Resultado<Service> CreateService(Ctx ctx, const ServiceCreate& corpo, const Opcoes& o = {}) const;
  Resultado<Service> GetService(Ctx ctx, Id servico, const Opcoes& o = {}) const;
  Resultado<ListDeploymentsResponse> ListDeployments(Ctx ctx, Id servico,
                                                     const Opcoes& o = {}) const;
  Resultado<OperationRef> CreateDeployment(Ctx ctx, Id servico, const DeploymentCreate& corpo,
                                           const Opcoes& o = {}) const;
  Resultado<ListReleasesResponse> ListReleases(Ctx ctx, Id servico, const Opcoes& o = {}) const;
  Resultado<SecurityScan> GetServiceScan(Ctx ctx, Id servico, const Opcoes& o = {}) const;
  Resultado<ListServiceFindingsResponse> ListServiceFindings(Ctx ctx, Id servico,
                                                             const Opcoes& o = {}) const;
  Resultado<Deployment> GetDeployment(Ctx ctx, Id implantacao, const Opcoes& o = {}) const;
  Resultado<DeploymentLogPage> ListDeploymentLogs(Ctx ctx, Id implantacao,
                                                  const Opcoes& o = {}) const;
  Resultado<BuildLogPage> GetBuildLogs(Ctx ctx, Id implantacao, const Opcoes& o = {}) const;
  Resultado<Release> GetRelease(Ctx ctx, Id release, const Opcoes& o = {}) const;
  Resultado<Operation> GetOperation(Ctx ctx, Id operacao, const Opcoes& o = {}) const;
  Resultado<RealmUserPage> ListRealmUsers(Ctx ctx, Id org, const Opcoes& o = {}) const;
  Resultado<RealmUserProvisioning> CreateRealmUser(Ctx ctx, Id org, const RealmUserCreate& corpo,
                                                   const Opcoes& o = {}) const;
  Resultado<RealmUser> GetRealmUser(Ctx ctx, Id org, Id usuario, const Opcoes& o = {}) const;
  Resultado<PasswordSetupRequest> ResendPasswordSetup(Ctx ctx, Id org, Id usuario,
                                                      const Opcoes& o = {}) const;
  Resultado<UserAccess> GetUserAccess(Ctx ctx, Id org, Id usuario, const Opcoes& o = {}) const;
  Resultado<UserAccess> GrantUserAccess(Ctx ctx, Id org, Id usuario, const UserAccessInput& corpo,
                                        const Opcoes& o = {}) const;
  Resultado<UserAccess> UpdateUserAccess(Ctx ctx, Id org, Id usuario, const UserAccessInput& corpo,
                                         const Opcoes& o = {}) const;
  Resultado<void> RevokeUserAccess(Ctx ctx, Id org, Id usuario, const Opcoes& o = {}) const;
  Resultado<AccessNotification> ResendAccessNotification(Ctx ctx, Id org, Id usuario,
                                                         const Opcoes& o = {}) const;

  // The build log and event streams of a deployment.
  Resultado<Stream> StreamBuildLogs(Ctx ctx, Id implantacao, const Opcoes& o = {}) const;
  Resultado<Stream> StreamDeploymentEvents(Ctx ctx, Id implantacao, const Opcoes& o = {}) const;

 private:
  friend Resultado<Client> New(std::string_view, TokenSource, std::string, Duracao,
                               std::shared_ptr<const ClienteHTTP>, std::string);
  Client() = default;

  template <class Corpo>
  static Resultado<std::optional<std::string>> serializar(const Corpo& corpo) {
    if constexpr (std::is_same_v<Corpo, SemCorpo>) {
      return std::optional<std::string>();
    } else if constexpr (std::is_same_v<Corpo, JSONBruto>) {
      return std::optional<std::string>(corpo.texto());
    } else {
      auto json = paraJSON(corpo, OpcoesDeEscrita{.indentar = false, .escaparHTML = true});
      if (!json) return falha(Erro::embrulhar(json.error(), "tarv: corpo não serializa: "));
      return std::optional<std::string>(std::move(*json));
    }
  }

  Resultado<void> chamarDecodificando(
      const Contexto& ctx, std::string_view metodo, std::string_view caminho,
      std::optional<std::string> corpo,
      const std::function<Resultado<void>(std::string_view)>& decodificar,
      const Opcoes& opcoes) const;
  // The request path up to the answer's headers, whatever the status. `proprios` are the
  // caller's headers of a raw request, set last; `daOrigem` takes `caminho` from the origin's
  // root instead of the API's.
  Resultado<RespostaHTTP> enviar(const Contexto& ctx, std::string_view metodo,
                                 std::string_view caminho, std::optional<std::string> corpo,
                                 std::string_view aceita, const Opcoes& opcoes,
                                 const Cabecalhos& proprios = {}, bool daOrigem = false) const;
  Resultado<void> descartandoResposta(const Contexto& ctx, std::string_view metodo,
                                      std::string_view caminho, std::optional<std::string> corpo,
                                      const Opcoes& opcoes) const;

  // scheme://[user@]host[:port], the base's path and its own query.
  std::string raiz_;
  std::string caminhoBase_;
  std::string consultaBase_;
  TokenSource token_;
  std::string org_;
  Duracao prazo_ = kPrazoPadrao;
  std::shared_ptr<const ClienteHTTP> http_;
  std::string userAgent_;
};

}  // namespace tarv
