// Environments: created inside a project (never a preview), read, and their public route with
// the evidence behind it.
#include "api.h"
#include "plataforma.h"
#include "vistas.h"

namespace plataforma {

namespace {

// Checks run from the project to the body, the name, the kind and then duplicates, and each
// failure returns at once. The id is drawn and the record stored only after all of them pass, so a
// refused request leaves no environment behind.
void criar(Chamada& c) {
  tarv::Project* p = c.dados.projeto(c.org, c.id(0));
  if (!p) return naoEncontrado(c, "PROJETO_NAO_ENCONTRADO", "O projeto", c.id(0));
  auto pedido = corpo<tarv::EnvironmentCreate>(c);
  if (!pedido) return;
  if (!nomeValido(pedido->Name))
    return problema(c, 422,
                    problemaDeCampo("name",
                                    "use de 2 a 40 letras minúsculas, dígitos "
                                    "e hífens, começando por letra"));
  const std::string tipo = pedido->Kind.value_or("development");
  // The next test would refuse "preview" as well; it is caught first so that the answer can
  // explain where previews come from.
  if (tipo == "preview")
    return problema(c, 422,
                    problemaDeCampo("kind",
                                    "ambientes de preview nascem de pull "
                                    "requests na origem do projeto"));
  if (tipo != "development" && tipo != "staging" && tipo != "production")
    return problema(c, 422, problemaDeCampo("kind", "use development, staging ou production"));
  // Names are unique within one project, not across the organization: two projects may each have a
  // "staging", but a second one in the same project answers 409 with the id of the first.
  for (const auto& a : c.dados.ambientes)
    if (a.ProjectID == p->ID && a.Name == pedido->Name)
      return problema(
          c, 409, "AMBIENTE_JA_EXISTE", "Já existe um ambiente com este nome",
          "O projeto " + p->ID + " já tem o ambiente \"" + a.Name + "\" (" + a.ID + ").");
  const auto& relogio = c.plataforma.relogio();
  tarv::Environment a;
  a.ID = c.dados.novoId("env");
  a.ProjectID = p->ID;
  a.Name = pedido->Name;
  a.Kind = tipo;
  a.Region = pedido->Region.value_or("br-sudeste-1");
  a.Status = "provisioning";
  a.DisplayStatus = "provisionando";
  a.CreatedAt = relogio.rfc3339(relogio.agora());
  // A copy is stored, so the local `a` is still whole for the answer on the next line.
  c.dados.ambientes.push_back(a);
  responder(c, 201, ambienteVisto(c.dados, a));
}

void obter(Chamada& c) {
  // The search takes the caller's organization along with the id, and a null result becomes a 404.
  tarv::Environment* a = c.dados.ambiente(c.org, c.id(0));
  if (!a) return naoEncontrado(c, "AMBIENTE_NAO_ENCONTRADO", "O ambiente", c.id(0));
  responder(c, 200, ambienteVisto(c.dados, *a));
}

void rota(Chamada& c) {
  tarv::Environment* a = c.dados.ambiente(c.org, c.id(0));
  if (!a) return naoEncontrado(c, "AMBIENTE_NAO_ENCONTRADO", "O ambiente", c.id(0));
  responder(c, 200, rotaDoAmbiente(c.dados, c.plataforma.relogio(), *a));
}

}  // namespace

// Each template has a single `{}`, which the handlers read as `c.id(0)`: the project's id when
// creating, the environment's id in the other two.
void rotasDeAmbientes(std::vector<Rota>& rotas) {
  rotas.push_back({"POST", Molde("/projects/{}/environments"), Escopo::Cabecalho, criar});
  rotas.push_back({"GET", Molde("/environments/{}"), Escopo::Cabecalho, obter});
  rotas.push_back({"GET", Molde("/environments/{}/route"), Escopo::Cabecalho, rota});
}

}  // namespace plataforma
