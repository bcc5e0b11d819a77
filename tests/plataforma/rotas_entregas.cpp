// Delivery: publications (from the project's source, or promotions of a built artifact),
// their narrative and build output, releases and operations.
#include <algorithm>
#include <charconv>

#include "api.h"
#include "plataforma.h"
#include "trabalho.h"
#include "vistas.h"

namespace plataforma {

namespace {

// Null means that the 404 is already written, so callers just return.
tarv::Service* acharServico(Chamada& c) {
  tarv::Service* s = c.dados.servico(c.org, c.id(0));
  if (!s) naoEncontrado(c, "SERVICO_NAO_ENCONTRADO", "O serviço", c.id(0));
  return s;
}

// A publication that the caller can see: registered already, in the organization.
PublicacaoViva* acharPublicacao(Chamada& c) {
  PublicacaoViva* pub = c.dados.publicacao(c.org, c.id(0));
  // A publication that exists but is not registered yet gets the same 404 as an unknown id, so
  // clients can't see it early.
  if (!pub || !registrada(c.plataforma.relogio(), *pub)) {
    naoEncontrado(c, "PUBLICACAO_NAO_ENCONTRADA", "A publicação", c.id(0));
    return nullptr;
  }
  return pub;
}

void listar(Chamada& c) {
  tarv::Service* s = acharServico(c);
  if (!s) return;
  // Holds pointers, so the sort moves no records; they last only while `publicacoes` is unchanged.
  std::vector<const PublicacaoViva*> visiveis;
  for (const auto& pub : c.dados.publicacoes)
    if (pub.registro.ServiceID == s->ID && registrada(c.plataforma.relogio(), pub))
      visiveis.push_back(&pub);
  // Newest first, comparing the dates as they are written. Records with equal dates, likely with
  // whole seconds, keep their stored order because the sort is stable.
  std::stable_sort(visiveis.begin(), visiveis.end(), [](const auto* a, const auto* b) {
    return a->registro.CreatedAt > b->registro.CreatedAt;
  });
  tarv::ListDeploymentsResponse r;
  // Set by hand so that the list counts as present even when nothing is pushed into it.
  r.Items.presente = true;
  for (const auto* pub : visiveis) r.Items.push_back(pub->registro);
  responder(c, 200, r);
}

// The release of this organization that put `artefato` live, if any.
const tarv::Release* releaseDoArtefato(Chamada& c, const std::string& artefato) {
  // A release names a service, not an organization, so ownership is tested by looking that service
  // up in the caller's organization.
  for (const auto& r : c.dados.releases)
    if (r.ArtifactID && *r.ArtifactID == artefato && c.dados.servico(c.org, r.ServiceID)) return &r;
  return nullptr;
}

void publicar(Chamada& c) {
  tarv::Service* s = acharServico(c);
  if (!s) return;
  auto pedido = corpo<tarv::DeploymentCreate>(c);
  if (!pedido) return;

  PedidoDePublicacao p;
  p.org = c.org;
  p.servico = s->ID;
  p.ator = c.quem.email;
  p.motivo = pedido->Reason;
  if (pedido->Source) {
    p.ref = pedido->Source->Branch;
    p.subdir = pedido->Source->Subdirectory;
    // The folder of a publication becomes the service's folder.
    if (p.subdir) s->SourcePath = p.subdir;
  }

  tarv::OperationRef ref;
  if (pedido->ArtifactID) {
    const tarv::Release* origem = releaseDoArtefato(c, *pedido->ArtifactID);
    if (!origem)
      return naoEncontrado(c, "ARTEFATO_NAO_ENCONTRADO", "O artefato", *pedido->ArtifactID);
    p.artefato = pedido->ArtifactID;
    p.digestDoArtefato = origem->ArtifactDigest.value_or("");
    auto& op = iniciarOperacao(c, "deployment.create", "deployment", "",
                               {{0, "running", "publicando o artefato", 0.5},
                                {0.5, "succeeded", "publicação registrada", 1}});
    p.operacao = op.registro.ID;
    p.inicio = op.inicio;
    PublicacaoViva pub = roteirizarPublicacao(c.dados, c.plataforma.relogio(), p);
    op.registro.ResourceID = pub.registro.ID;
    ref.OperationID = op.registro.ID;
    ref.Status = op.registro.Status;
    ref.ResourceID = pub.registro.ID;
    c.dados.publicacoes.push_back(std::move(pub));
    return responder(c, 202, ref);
  }

  const tarv::Environment* a = c.dados.ambienteDoServico(*s);
  const tarv::Project* proj = a ? c.dados.projetoDoAmbiente(*a) : nullptr;
  const auto origem = proj ? c.dados.origens.find(proj->ID) : c.dados.origens.end();
  if (origem == c.dados.origens.end() || !origem->second.Configured) {
    // Accepted, and then the operation fails without registering a publication.
    auto& op = iniciarOperacao(c, "deployment.create", "service", s->ID,
                               {{0, "queued", "na fila", 0}, {1, "failed", "falhou", 0}});
    tarv::Problem erro;
    erro.Code = "ORIGEM_AUSENTE";
    erro.Title = "O projeto não tem origem configurada";
    erro.Detail = "Configure com `tarv source set " +
                  (proj ? proj->Name : std::string("<projeto>")) + " --repo …`.";
    op.erro = erro;
    ref.OperationID = op.registro.ID;
    ref.Status = op.registro.Status;
    return responder(c, 202, ref);
  }

  auto& op = iniciarOperacao(c, "deployment.create", "deployment", "",
                             {{0, "queued", "na fila", 0},
                              {0.5, "running", "registrando a publicação", 0.5},
                              {1, "succeeded", "publicação registrada", 1}});
  p.operacao = op.registro.ID;
  // One clock for both: once the operation says the publication is registered, it is listed.
  p.inicio = op.inicio;
  PublicacaoViva pub = roteirizarPublicacao(c.dados, c.plataforma.relogio(), p);
  op.registro.ResourceID = pub.registro.ID;
  s->DesiredGeneration += 1;
  s->PendingRevision = pub.registro.RevisionID;
  c.dados.publicacoes.push_back(std::move(pub));
  ref.OperationID = op.registro.ID;
  ref.Status = op.registro.Status;
  responder(c, 202, ref);
}

void obter(Chamada& c) {
  if (auto* pub = acharPublicacao(c)) responder(c, 200, pub->registro);
}

// Where a page of a log starts: after the line the cursor names (its 1-based position), or at
// the beginning. A cursor that names no line answers 400 and gives nullopt.
std::optional<std::size_t> inicioDaPagina(Chamada& c, std::size_t total) {
  // No cursor means the beginning, but an empty one is refused, because it holds no number. The
  // whole text must parse, so "20x" and "-1" fail too. A cursor equal to `total` is accepted and
  // gives an empty page.
  const std::optional<std::string> cursor = c.consulta("cursor");
  if (!cursor) return 0;
  std::size_t n = 0;
  auto [fim, erro] = std::from_chars(cursor->data(), cursor->data() + cursor->size(), n);
  if (erro != std::errc() || fim != cursor->data() + cursor->size() || n > total) {
    problema(c, 400, "CURSOR_INVALIDO", "O cursor não aponta para esta saída",
             "O cursor \"" + *cursor + "\" não veio de uma página desta publicação.");
    return std::nullopt;
  }
  return n;
}

// Fills one page of `total` lines from `linha(i)` (i from 1), starting after the cursor, and
// the cursor of the next page when lines are left.
template <class Pagina, class Linha>
bool paginar(Chamada& c, std::size_t total, Pagina& pagina, Linha linha) {
  const auto inicio = inicioDaPagina(c, total);
  if (!inicio) return false;
  const std::size_t tamanho = static_cast<std::size_t>(c.plataforma.opcoes().linhasPorPagina);
  const std::size_t fim = std::min(total, *inicio + tamanho);
  for (std::size_t i = *inicio + 1; i <= fim; ++i) pagina.Items.push_back(linha(i));
  if (fim < total) pagina.NextCursor = std::to_string(fim);
  return true;
}

void narrativa(Chamada& c) {
  PublicacaoViva* pub = acharPublicacao(c);
  if (!pub) return;
  tarv::DeploymentLogPage pagina;
  pagina.Items.presente = true;
  // The total is fixed here and does not depend on the time gone by, so the whole history can be
  // paged from the first request.
  if (pub->linhasSinteticas > 0) {
    // A long history, made line by line as pages ask for it.
    const auto total = static_cast<std::size_t>(pub->linhasSinteticas);
    const auto sintetica = [&](std::size_t i) {
      tarv::LogEntry e;
      e.At = pub->registro.CreatedAt;
      e.Level = "info";
      e.Message = "linha " + std::to_string(i) + " de " + std::to_string(total);
      e.Source = "platform";
      return e;
    };
    if (paginar(c, total, pagina, sintetica)) responder(c, 200, pagina);
    return;
  }
  // Events still in the future are left out, and so are those without a line. Cursors therefore
  // count lines, not events.
  const double agora = c.plataforma.relogio().passosDesde(pub->inicio);
  std::vector<const tarv::LogEntry*> linhas;
  for (const auto& ev : pub->narrativa)
    if (ev.passos <= agora && ev.linha) linhas.push_back(&*ev.linha);
  // `paginar` counts from 1 and the vector from 0, hence the `i - 1`.
  if (paginar(c, linhas.size(), pagina, [&](std::size_t i) { return *linhas[i - 1]; }))
    responder(c, 200, pagina);
}

void build(Chamada& c) {
  PublicacaoViva* pub = acharPublicacao(c);
  if (!pub) return;
  tarv::BuildLogPage pagina;
  pagina.Items.presente = true;
  const double agora = c.plataforma.relogio().passosDesde(pub->inicio);
  // Counts the lines due so far and stops at the first one that isn't, so `build` has to be in
  // order of `passos`. With lines at 0, 1 and 3 and 1.5 steps gone by, two are ready. The count
  // can grow between requests, so a page without a next cursor ends what is ready now, not
  // necessarily the build.
  std::size_t prontas = 0;
  while (prontas < pub->build.size() && pub->build[prontas].passos <= agora) ++prontas;
  pagina.Limits.LineLimitBytes = 4096;
  pagina.Limits.StreamLimitLines = 10000;
  if (paginar(c, prontas, pagina, [&](std::size_t i) { return pub->build[i - 1].linha; }))
    responder(c, 200, pagina);
}

void eventos(Chamada& c) {
  // The publication is checked before the stream starts, so an unknown one gets an ordinary 404
  // instead of an event stream.
  if (acharPublicacao(c)) fluxoDeEventos(c);
}

void eventosDeBuild(Chamada& c) {
  if (acharPublicacao(c)) fluxoDeBuild(c);
}

void release(Chamada& c) {
  tarv::Release* r = c.dados.release(c.org, c.id(0));
  if (!r) return naoEncontrado(c, "RELEASE_NAO_ENCONTRADA", "A release", c.id(0));
  responder(c, 200, *r);
}

void operacao(Chamada& c) {
  // Clients that got a 202 from `publicar` come here with its operation id to see how the work
  // went.
  OperacaoViva* op = c.dados.operacao(c.org, c.id(0));
  if (!op) return naoEncontrado(c, "OPERACAO_NAO_ENCONTRADA", "A operação", c.id(0));
  responder(c, 200, op->registro);
}

}  // namespace

// Every path has one `{}`, so `c.id(0)` is a service, a publication, a release or an operation
// depending on the route. A handler must therefore be paired with the template whose id it looks
// up.
void rotasDeEntregas(std::vector<Rota>& rotas) {
  rotas.push_back({"GET", Molde("/services/{}/deployments"), Escopo::Cabecalho, listar});
  rotas.push_back({"POST", Molde("/services/{}/deployments"), Escopo::Cabecalho, publicar});
  rotas.push_back({"GET", Molde("/deployments/{}"), Escopo::Cabecalho, obter});
  rotas.push_back({"GET", Molde("/deployments/{}/logs"), Escopo::Cabecalho, narrativa});
  rotas.push_back({"GET", Molde("/deployments/{}/build-logs"), Escopo::Cabecalho, build});
  rotas.push_back({"GET", Molde("/deployments/{}/events/stream"), Escopo::Cabecalho, eventos});
  rotas.push_back(
      {"GET", Molde("/deployments/{}/build-logs/stream"), Escopo::Cabecalho, eventosDeBuild});
  rotas.push_back({"GET", Molde("/releases/{}"), Escopo::Cabecalho, release});
  rotas.push_back({"GET", Molde("/operations/{}"), Escopo::Cabecalho, operacao});
}

}  // namespace plataforma
