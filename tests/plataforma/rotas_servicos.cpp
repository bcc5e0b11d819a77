// Services: listed (optionally by environment), created as intent only, read; and the
// immutable release history of each.
#include "api.h"
#include "plataforma.h"
#include "vistas.h"

namespace plataforma {

namespace {

// A service does not carry its organization, so it is reached through environment and project. If
// either link is missing, the service belongs to no one and is left out.
bool daOrganizacao(const Dados& d, const tarv::Service& s, const std::string& org) {
  const tarv::Environment* a = d.ambienteDoServico(s);
  const tarv::Project* p = a ? d.projetoDoAmbiente(*a) : nullptr;
  return p && p->OrganizationID == org;
}

void listar(Chamada& c) {
  const auto ambiente = c.consulta("environment_id");
  tarv::ListServicesResponse r;
  r.Items.presente = true;
  for (const auto& s : c.dados.servicos) {
    if (!daOrganizacao(c.dados, s, c.org)) continue;
    // The filter is not checked for existence: an unknown environment gives an empty list, not a
    // 404.
    if (ambiente && s.EnvironmentID != *ambiente) continue;
    r.Items.push_back(s);
  }
  responder(c, 200, r);
}

void criar(Chamada& c) {
  auto pedido = corpo<tarv::ServiceCreate>(c);
  if (!pedido) return;
  if (pedido->EnvironmentID.empty())
    return problema(c, 422, problemaDeCampo("environment_id", "diga o ambiente do serviço"));
  // The search is bound to the caller's organization, so an environment from another one is
  // answered as not found.
  tarv::Environment* a = c.dados.ambiente(c.org, pedido->EnvironmentID);
  if (!a) return naoEncontrado(c, "AMBIENTE_NAO_ENCONTRADO", "O ambiente", pedido->EnvironmentID);
  if (!nomeValido(pedido->Name))
    return problema(c, 422,
                    problemaDeCampo("name",
                                    "use de 2 a 40 letras minúsculas, dígitos "
                                    "e hífens, começando por letra"));
  const std::string tipo = pedido->Type.value_or("web");
  if (tipo != "web" && tipo != "private_service" && tipo != "worker" && tipo != "scheduled_job")
    return problema(c, 422,
                    problemaDeCampo("type", "use web, private_service, worker ou scheduled_job"));
  // The name must be unique across the whole organization, not just in the environment: an "api"
  // in staging blocks an "api" in production, even in another project.
  for (const auto& s : c.dados.servicos)
    if (s.Name == pedido->Name && daOrganizacao(c.dados, s, c.org))
      return problema(c, 409, "SERVICO_JA_EXISTE", "Já existe um serviço com este nome",
                      "O serviço \"" + s.Name + "\" (" + s.ID + ") já existe nesta organização.");
  const tarv::Project* p = c.dados.projetoDoAmbiente(*a);
  const auto& relogio = c.plataforma.relogio();
  tarv::Service s;
  s.ID = c.dados.novoId("svc");
  s.EnvironmentID = a->ID;
  s.Name = pedido->Name;
  s.Type = tipo;
  s.Status = "not_deployed";
  s.DisplayStatus = "nunca publicado";
  // Only web services get a hostname, and a port by default.
  if (tipo == "web") {
    // Production leaves the environment out of the address. Service "api" of project "loja" gets
    // "api-loja.tarv.app" there and "api-loja-staging.tarv.app" in staging.
    const std::string sufixo = a->Kind == "production" ? "" : "-" + a->Name;
    s.Hostname = s.Name + "-" + (p ? p->Name : "projeto") + sufixo + ".tarv.app";
    s.Port = pedido->Port.value_or(8080);
  } else if (pedido->Port) {
    // Other types keep a port only if one was sent; no default is made up for them.
    s.Port = pedido->Port;
  }
  s.SourcePath = pedido->SourcePath;
  s.Command = pedido->Command;
  // Every new service starts at one fixed small instance; the request has no say in the scale
  // here.
  tarv::ScaleView escala;
  escala.Size = "small";
  escala.Mode = "fixed";
  escala.MinInstances = 1;
  escala.MaxInstances = 1;
  escala.MaxAllowedInstances = 4;
  s.Scale = escala;
  // Creation starts no deployment: the service is stored as "not_deployed", with its first
  // generation still to be published.
  s.UnpublishedChanges = true;
  s.DesiredGeneration = 1;
  s.VerificationLevel = "none";
  s.CreatedAt = relogio.rfc3339(relogio.agora());
  c.dados.servicos.push_back(s);
  responder(c, 201, s);
}

void obter(Chamada& c) {
  tarv::Service* s = c.dados.servico(c.org, c.id(0));
  if (!s) return naoEncontrado(c, "SERVICO_NAO_ENCONTRADO", "O serviço", c.id(0));
  responder(c, 200, *s);
}

// The service is looked up first, so an unknown id gives 404, while a known service without
// releases gives an empty list. Releases come in the order they are stored.
void releases(Chamada& c) {
  tarv::Service* s = c.dados.servico(c.org, c.id(0));
  if (!s) return naoEncontrado(c, "SERVICO_NAO_ENCONTRADO", "O serviço", c.id(0));
  tarv::ListReleasesResponse r;
  r.Items.presente = true;
  for (const auto& rel : c.dados.releases)
    if (rel.ServiceID == s->ID) r.Items.push_back(rel);
  responder(c, 200, r);
}

}  // namespace

void rotasDeServicos(std::vector<Rota>& rotas) {
  rotas.push_back({"GET", Molde("/services"), Escopo::Cabecalho, listar});
  rotas.push_back({"POST", Molde("/services"), Escopo::Cabecalho, criar});
  rotas.push_back({"GET", Molde("/services/{}"), Escopo::Cabecalho, obter});
  rotas.push_back({"GET", Molde("/services/{}/releases"), Escopo::Cabecalho, releases});
}

}  // namespace plataforma
