// Projects: list, create (with its production environment), get, delete (long work),
// overview and the application's runtime output.
#include <algorithm>

#include "api.h"
#include "plataforma.h"
#include "vistas.h"

namespace plataforma {

namespace {

// Searches within the caller's organization, so another organization's project is answered as not
// found. On null the response is already written.
tarv::Project* acharProjeto(Chamada& c) {
  tarv::Project* p = c.dados.projeto(c.org, c.id(0));
  if (!p) naoEncontrado(c, "PROJETO_NAO_ENCONTRADO", "O projeto", c.id(0));
  return p;
}

// Looks through the projects of all organizations, because ids are shared between them while names
// are not.
bool idLivre(const Dados& d, const std::string& id) {
  return std::none_of(d.projetos.begin(), d.projetos.end(),
                      [&](const tarv::Project& p) { return p.ID == id; });
}

// Only builds the environment; the caller has to store it. p.ID must be set before the call, since
// it is copied here.
tarv::Environment novoAmbiente(Chamada& c, const tarv::Project& p, const std::string& nome,
                               const std::string& tipo, const std::string& regiao) {
  tarv::Environment a;
  a.ID = c.dados.novoId("env");
  a.ProjectID = p.ID;
  a.Name = nome;
  a.Kind = tipo;
  a.Region = regiao;
  a.Status = "provisioning";
  a.DisplayStatus = "provisionando";
  a.CreatedAt = c.plataforma.relogio().rfc3339(c.plataforma.relogio().agora());
  return a;
}

void listar(Chamada& c) {
  tarv::ListProjectsResponse r;
  r.Items.presente = true;
  for (const auto& p : c.dados.projetos) {
    if (p.OrganizationID != c.org) continue;
    // v is a separate copy, so clearing its environments does not touch the stored project.
    tarv::Project v = projetoVisto(c.dados, p);
    v.Environments.clear();  // the listing carries the count, not the environments
    r.Items.push_back(std::move(v));
  }
  responder(c, 200, r);
}

void criar(Chamada& c) {
  auto pedido = corpo<tarv::ProjectCreate>(c);
  if (!pedido) return;
  if (!nomeValido(pedido->Name)) {
    problema(c, 422,
             problemaDeCampo("name",
                             "use de 2 a 40 letras minúsculas, dígitos e hífens, "
                             "começando por letra"));
    return;
  }
  if (pedido->HostnameLabel && !nomeValido(*pedido->HostnameLabel)) {
    problema(c, 422,
             problemaDeCampo("hostname_label",
                             "um rótulo DNS: letras minúsculas, "
                             "dígitos e hífens"));
    return;
  }
  // Names are unique only within an organization; the same name in another one does not conflict.
  for (const auto& p : c.dados.projetos)
    if (p.OrganizationID == c.org && p.Name == pedido->Name) {
      problema(c, 409, "PROJETO_JA_EXISTE", "Já existe um projeto com este nome",
               "O projeto \"" + p.Name + "\" (" + p.ID + ") já existe nesta organização.");
      return;
    }
  const auto& relogio = c.plataforma.relogio();
  tarv::Project p;
  // The readable id comes first: "loja" becomes "prj-loja". If some project already has that id,
  // for instance in another organization, a generated one is used.
  p.ID = idLivre(c.dados, "prj-" + pedido->Name) ? "prj-" + pedido->Name : c.dados.novoId("prj");
  p.OrganizationID = c.org;
  p.Name = pedido->Name;
  p.DisplayName = pedido->DisplayName;
  p.Description = pedido->Description;
  p.CreatedAt = relogio.rfc3339(relogio.agora());
  p.LifecycleState = "active";
  const std::string regiao = pedido->Region.value_or("br-sudeste-1");
  // Production is created always, staging only on request, both in the same region.
  c.dados.ambientes.push_back(novoAmbiente(c, p, "production", "production", regiao));
  if (pedido->CreateDefaultEnvironments.value_or(false))
    c.dados.ambientes.push_back(novoAmbiente(c, p, "staging", "staging", regiao));
  c.dados.projetos.push_back(p);
  // Answered after both the environments and the project are stored, because the view is built
  // from c.dados.
  responder(c, 201, projetoVisto(c.dados, p));
}

void obter(Chamada& c) {
  if (auto* p = acharProjeto(c)) responder(c, 200, projetoVisto(c.dados, *p));
}

// The steps of the operation, in order. The failing variant differs only in the last one, which
// stays at the 0.7 of the step before instead of reaching 1.
std::vector<Etapa> etapasDaExclusao(bool falha) {
  std::vector<Etapa> e{{0, "queued", "na fila", 0},
                       {1, "running", "encerrando ambientes e serviços", 0.3},
                       {2, "running", "revogando a origem e removendo cargas", 0.7}};
  if (falha)
    e.push_back({3, "failed", "falhou", 0.7});
  else
    e.push_back({3, "succeeded", "concluída", 1});
  return e;
}

void excluir(Chamada& c) {
  tarv::Project* p = acharProjeto(c);
  if (!p) return;
  // Works on a copy, leaving the request body intact for corpo. With blanks removed, a body of
  // just null passes as a deletion without options; anything else has to parse as a
  // ProjectDeleteRequest.
  std::string corpoDoPedido = c.req.body;
  std::erase_if(corpoDoPedido,
                [](char ch) { return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t'; });
  if (corpoDoPedido != "null" && !corpo<tarv::ProjectDeleteRequest>(c)) return;

  // A deletion already under way is followed, not started again.
  if ((p->LifecycleState == "deleting" || p->LifecycleState == "deletion_requested") &&
      p->DeletionOperationID) {
    // If the recorded operation is no longer found, control falls through and a new deletion
    // starts.
    if (auto* op = c.dados.operacao(c.org, *p->DeletionOperationID)) {
      tarv::OperationRef ref;
      ref.OperationID = op->registro.ID;
      ref.Status = op->registro.Status;
      ref.ResourceID = p->ID;
      responder(c, 202, ref);
      return;
    }
  }
  // The old project "legado" holds a volume that never lets go.
  const bool falha = p->Name == "legado";
  // The id is copied so that the lookup and the answer after iniciarOperacao do not depend on the
  // earlier pointer p.
  const std::string projeto = p->ID;
  auto& op = iniciarOperacao(c, "project.delete", "project", projeto, etapasDaExclusao(falha));
  if (falha) {
    tarv::Problem erro;
    erro.Code = "CARGA_PRESA";
    erro.Title = "Uma carga do projeto não pôde ser removida";
    erro.Detail = "O volume vol-legado-01 continua preso a um nó; a remoção parou ali.";
    erro.Action = "Tente de novo em alguns minutos.";
    erro.Retryable = true;
    // op is a reference, so this sets the error on the operation itself, not on a copy.
    op.erro = erro;
  }
  // Fetched again after the operation starts, rather than trusting the pointer obtained before it.
  p = c.dados.projeto(c.org, projeto);
  // These two fields are what the check near the top reads, so a second DELETE gets this same
  // operation back. The project itself is not removed here.
  p->LifecycleState = "deletion_requested";
  p->DeletionOperationID = op.registro.ID;
  tarv::OperationRef ref;
  ref.OperationID = op.registro.ID;
  ref.Status = op.registro.Status;
  ref.ResourceID = projeto;
  responder(c, 202, ref);
}

void visaoGeral(Chamada& c) {
  if (auto* p = acharProjeto(c)) responder(c, 200, panorama(c.dados, c.plataforma.relogio(), *p));
}

void saidaDaAplicacao(Chamada& c) {
  tarv::Project* p = acharProjeto(c);
  if (!p) return;
  tarv::RuntimeLogPage pagina;
  pagina.Items.presente = true;
  // A project with no recorded output answers 200 with an empty list, not a 404.
  if (auto it = c.dados.saidas.find(p->ID); it != c.dados.saidas.end())
    for (const auto& l : it->second) pagina.Items.push_back(l);
  // The limits are only reported; the lines above are returned without being cut to them.
  pagina.Limits.LineLimitBytes = 16384;
  pagina.Limits.StreamLimitLines = 1000;
  responder(c, 200, pagina);
}

}  // namespace

void rotasDeProjetos(std::vector<Rota>& rotas) {
  rotas.push_back({"GET", Molde("/projects"), Escopo::Cabecalho, listar});
  rotas.push_back({"POST", Molde("/projects"), Escopo::Cabecalho, criar});
  rotas.push_back({"GET", Molde("/projects/{}"), Escopo::Cabecalho, obter});
  rotas.push_back({"DELETE", Molde("/projects/{}"), Escopo::Cabecalho, excluir});
  rotas.push_back({"GET", Molde("/projects/{}/overview"), Escopo::Cabecalho, visaoGeral});
  rotas.push_back({"GET", Molde("/projects/{}/runtime-logs"), Escopo::Cabecalho, saidaDaAplicacao});
}

}  // namespace plataforma
