/*
 * Moves operations and publications along scripts fixed when they start, with times counted in
 * clock steps. roteirizarPublicacao writes the whole future of a publication in advance: log,
 * build output, status marks and end. Plataforma::avancar then compares the clock with each script
 * and applies what is due, including effects on projects, releases and services. Because progress
 * is worked out from the start instant, calls may come at any interval; aplicadas and concluida
 * keep an effect from happening twice.
 */
#include "trabalho.h"

#include <algorithm>

#include "plataforma.h"
#include "sessoes.h"

namespace plataforma {

namespace {

std::string curto(const std::string& commit) {
  return commit.substr(0, 7);
}

// Removes a project with its environments, services, source and outputs. Services know only their
// environment, so the environment identifiers are collected before those environments are erased.
void removerProjeto(Dados& d, const std::string& projeto) {
  std::vector<std::string> ambientes;
  for (const auto& a : d.ambientes)
    if (a.ProjectID == projeto) ambientes.push_back(a.ID);
  std::erase_if(d.servicos, [&](const tarv::Service& s) {
    return std::find(ambientes.begin(), ambientes.end(), s.EnvironmentID) != ambientes.end();
  });
  std::erase_if(d.ambientes, [&](const tarv::Environment& a) { return a.ProjectID == projeto; });
  std::erase_if(d.projetos, [&](const tarv::Project& p) { return p.ID == projeto; });
  d.origens.erase(projeto);
  d.saidas.erase(projeto);
}

// The pointer goes into d.projetos and is void once that list changes; null when the project is
// not there.
tarv::Project* projetoPorId(Dados& d, const std::string& id) {
  for (auto& p : d.projetos)
    if (p.ID == id) return &p;
  return nullptr;
}

// What entering a stage does to the resource that the operation works on.
void efeitosDaEtapa(Dados& d, const OperacaoViva& op, const Etapa& e) {
  // Only the deletion of a project touches other data; for other kinds a stage changes just the
  // operation's own record.
  if (op.registro.Kind != "project.delete" || !op.registro.ResourceID) return;
  const std::string& projeto = *op.registro.ResourceID;
  if (e.status == "succeeded") {
    removerProjeto(d, projeto);
    return;
  }
  tarv::Project* p = projetoPorId(d, projeto);
  if (!p) return;
  if (e.status == "running") p->LifecycleState = "deleting";
  if (e.status == "failed") p->LifecycleState = "deletion_failed";
}

// The release that a ready publication leaves behind, and the service it now runs.
void concluirComSucesso(Dados& d, PublicacaoViva& pub, const std::string& quando) {
  tarv::Service* svc = nullptr;
  // The service may have been removed while the publication was running. svc then stays null: the
  // release is still recorded, and the part that updates the service is skipped.
  for (auto& s : d.servicos)
    if (s.ID == pub.registro.ServiceID) svc = &s;
  int64_t revisao = 0;
  for (auto& r : d.releases) {
    if (r.ServiceID != pub.registro.ServiceID) continue;
    // The highest revision of this service plus one becomes the new number: with 3 and 5 the
    // release is 6, and with none it is 1.
    revisao = std::max(revisao, r.Revision);
    // The active release gives way to the new one, which keeps a single active release per
    // service. It can be rolled back to only if it has an artifact to run again.
    if (r.Status == "active") {
      r.Status = "superseded";
      r.DeactivatedAt = quando;
      r.RollbackEligible = r.ArtifactID.has_value();
      if (r.RollbackEligible)
        r.RollbackIneligibleReason = std::nullopt;
      else
        r.RollbackIneligibleReason = "bundle_unavailable";
    }
  }
  tarv::Release r;
  r.ID = d.novoId("rel");
  r.ServiceID = pub.registro.ServiceID;
  r.Revision = revisao + 1;
  r.Status = "active";
  r.ArtifactID = pub.registro.ArtifactID;
  r.ArtifactDigest = pub.digest;
  r.DeploymentID = pub.registro.ID;
  r.RevisionRef = pub.commit;
  r.Generation = pub.registro.TargetGeneration.value_or(1);
  r.ActivatedAt = quando;
  // The release in use is no rollback target; it may become one when a later release supersedes
  // it.
  r.RollbackEligible = false;
  r.RollbackIneligibleReason = "active";
  r.Reason = pub.registro.Reason;
  pub.registro.ReleaseID = r.ID;
  // Placed at the front, so the newest release comes first in the list.
  d.releases.insert(d.releases.begin(), r);
  if (!svc) return;
  tarv::ReleaseRef atual;
  atual.ID = r.ID;
  atual.Revision = r.Revision;
  atual.ArtifactDigest = r.ArtifactDigest;
  atual.ActivatedAt = quando;
  svc->CurrentRelease = atual;
  svc->Status = "running";
  svc->DisplayStatus = "Em execução";
  // The service now runs the generation this publication aimed at, so nothing is left pending.
  svc->ActiveGeneration = pub.registro.TargetGeneration;
  svc->UnpublishedChanges = false;
  svc->PendingRevision = std::nullopt;
  svc->VerificationLevel = pub.registro.VerificationLevel;
  tarv::ServiceObserved visto;
  visto.ReplicasDesired = 2;
  visto.ReplicasReady = 2;
  visto.Restarts = 0;
  visto.ObservedAt = quando;
  svc->Observed = visto;
}

}  // namespace

// These are the final states of operations. A publication ends on "ready", which is not among
// them; its end is decided by fimEm.
bool statusTerminal(const std::string& status) {
  return status == "succeeded" || status == "failed" || status == "cancelled" ||
         status == "superseded";
}

// Applies each stage that has come due, once and in order, with op.aplicadas as the cursor. With
// stages at 0, 1 and 3 and a clock at 2.4, the first two are applied and the next call begins at
// the third. The stages must be sorted by time, since the loop stops at the first one still ahead.
void avancarOperacao(Dados& d, const Relogio& relogio, OperacaoViva& op) {
  const double t = relogio.passosDesde(op.inicio);
  while (op.aplicadas < op.etapas.size() && op.etapas[op.aplicadas].passos <= t) {
    const Etapa e = op.etapas[op.aplicadas++];
    // The time recorded is that of the stage, not of this call, so a late call writes the same
    // times as a punctual one.
    const std::string quando = relogio.rfc3339(relogio.depois(op.inicio, e.passos));
    op.registro.Status = e.status;
    op.registro.DisplayStatus = e.exibicao;
    op.registro.Progress = e.progresso;
    // The first stage other than "queued" counts as the start; later stages leave it alone.
    if (e.status != "queued" && !op.registro.StartedAt) op.registro.StartedAt = quando;
    if (statusTerminal(e.status)) {
      op.registro.FinishedAt = quando;
      if (e.status == "failed") op.registro.Error = op.erro;
    }
    // Runs for each stage passed, even when several come due in one call, so no intermediate
    // effect is skipped.
    efeitosDaEtapa(d, op, e);
  }
}

// Walks the marks from the beginning each time and lets the last one reached win, which gives the
// same result however often it is called. The marks must be in order of time because of the break.
void avancarPublicacao(Dados& d, const Relogio& relogio, PublicacaoViva& pub) {
  if (pub.concluida) return;
  const double t = relogio.passosDesde(pub.inicio);
  for (const auto& m : pub.marcos) {
    if (m.passos > t) break;
    pub.registro.Status = m.status;
    pub.registro.DisplayStatus = m.exibicao;
    pub.registro.VerificationLevel = m.verificacao;
  }
  // The final status shows before the end: a normal publication is "ready" at 5.5 but gets its
  // release and FinishedAt only at 6.
  if (t < pub.fimEm) return;
  // Set before the closing work, so later calls return at the top and no second release is
  // created.
  pub.concluida = true;
  const std::string quando = relogio.rfc3339(relogio.depois(pub.inicio, pub.fimEm));
  pub.registro.FinishedAt = quando;
  if (pub.registro.Status == "ready")
    concluirComSucesso(d, pub, quando);
  else
    pub.registro.Error = pub.erro;
}

namespace {

// Builds the script with times in steps from the start.
class Roteirista {
 public:
  // Both references are kept, and `quando` counts from pub_.inicio, so that instant must be set
  // before the first entry is added.
  Roteirista(PublicacaoViva& pub, const Relogio& relogio) : pub_(pub), relogio_(relogio) {}

  void narrar(double passos, std::string nivel, std::string mensagem,
              std::optional<std::string> estado = std::nullopt) {
    tarv::LogEntry e;
    e.At = quando(passos);
    e.Level = std::move(nivel);
    e.Message = std::move(mensagem);
    e.Source = "platform";
    e.State = std::move(estado);
    pub_.narrativa.push_back(EventoNarrado{passos, std::move(e), 0, {}});
  }
  // Adds an entry that has no log line, only the number of lines passed over and a hint on where
  // to read them.
  void saltar(double passos, int64_t pulados, std::string dica) {
    pub_.narrativa.push_back(EventoNarrado{passos, std::nullopt, pulados, std::move(dica)});
  }
  void construir(double passos, std::string etapa, std::string mensagem) {
    tarv::BuildLogLine l;
    // Numbers run from 1 in the order of the calls: the first line sees an empty list and gets 0 +
    // 1.
    l.Sequence = static_cast<int64_t>(pub_.build.size()) + 1;
    l.At = quando(passos);
    l.Stage = std::move(etapa);
    l.Stream = "stdout";
    l.Message = std::move(mensagem);
    l.Truncated = false;
    pub_.build.push_back(LinhaDeBuild{passos, std::move(l)});
  }
  // Calls must come in ascending time, since avancarPublicacao stops at the first mark that lies
  // ahead.
  void marcar(double passos, std::string status, std::string exibicao, std::string verificacao) {
    pub_.marcos.push_back(
        MarcoDaPublicacao{passos, std::move(status), std::move(exibicao), std::move(verificacao)});
  }

 private:
  std::string quando(double passos) {
    return relogio_.rfc3339(relogio_.depois(pub_.inicio, passos));
  }
  PublicacaoViva& pub_;
  const Relogio& relogio_;
};

}  // namespace

// Builds the publication and returns it without adding it to the data; of `d` it uses only lookups
// and new identifiers. There are three scripts: promotion of an existing artifact, a build that
// fails and a build that succeeds.
PublicacaoViva roteirizarPublicacao(Dados& d, const Relogio& relogio,
                                    const PedidoDePublicacao& pedido) {
  PublicacaoViva pub;
  // Each lookup depends on the one before, so an unknown service leaves all three null and the
  // fallbacks below apply.
  const tarv::Service* svc = d.servico(pedido.org, pedido.servico);
  const tarv::Environment* amb = svc ? d.ambienteDoServico(*svc) : nullptr;
  const tarv::Project* proj = amb ? d.projetoDoAmbiente(*amb) : nullptr;
  const std::string nomeDoAmbiente = amb ? amb->Name : "production";
  tarv::ProjectSource origem;
  if (proj && d.origens.count(proj->ID)) origem = d.origens[proj->ID];

  pub.inicio = pedido.inicio.value_or(relogio.agora());
  pub.org = pedido.org;
  pub.projeto = proj ? proj->ID : "";
  // 20 random bytes give 40 hex characters, the length of a SHA-1 commit; `curto` shows the first
  // 7.
  pub.commit = aleatorioHex(20);
  pub.registro.ID = pedido.id ? *pedido.id : d.novoId("dep");
  pub.registro.ServiceID = svc ? svc->ID : pedido.servico;
  pub.registro.Status = "queued";
  pub.registro.DisplayStatus = "na fila";
  pub.registro.OperationID = pedido.operacao;
  pub.registro.RevisionID = "rev-" + curto(pub.commit);
  // One above what the service wants now: 4 becomes 5, and without a service the target is 1.
  pub.registro.TargetGeneration = (svc ? svc->DesiredGeneration : 0) + 1;
  tarv::DeploymentTriggeredBy quem;
  quem.Actor = pedido.ator;
  quem.Source = "cli";
  pub.registro.TriggeredBy = quem;
  pub.registro.VerificationLevel = "none";
  pub.registro.Reason = pedido.motivo;
  pub.registro.CreatedAt = relogio.rfc3339(pub.inicio);

  // This number serves only the message; the release takes its own in concluirComSucesso when the
  // publication ends.
  int64_t revisao = 1;
  for (const auto& r : d.releases)
    if (svc && r.ServiceID == svc->ID) revisao = std::max(revisao, r.Revision + 1);
  const bool web = svc && svc->Type == "web";
  const std::string verificado = web ? "public_edge" : "replicas_ready";
  const std::string publicando =
      "publicando a revisão " + std::to_string(revisao) + " em " + nomeDoAmbiente;

  Roteirista r(pub, relogio);
  // A promotion reuses the artifact and its digest, so it has no build lines and goes from the
  // queue straight to "deploying", ending at 3 instead of 6.
  if (pedido.artefato) {
    pub.registro.ArtifactID = *pedido.artefato;
    pub.digest = pedido.digestDoArtefato;
    pub.registraApos = 0;
    r.marcar(0, "queued", "na fila", "none");
    r.narrar(0, "info", "promoção recebida: artefato " + *pedido.artefato, "queued");
    r.narrar(0.5, "info", "nada a construir: sobe o digest já verificado " + pub.digest);
    r.marcar(1, "deploying", "publicando", "none");
    r.narrar(1, "info", publicando, "deploying");
    r.marcar(2, "verifying", "verificando", "replicas_ready");
    r.narrar(2, "info", "2 de 2 réplicas prontas", "verifying");
    r.marcar(2.5, "ready", "no ar", verificado);
    r.narrar(2.5, "info", "publicação pronta", "ready");
    pub.fimEm = 3;
    return pub;
  }

  pub.registro.ArtifactID = d.novoId("art");
  pub.digest = "sha256:" + aleatorioHex(32);
  pub.registraApos = 1;
  // The request comes first, then the source of the project, then "main". The folder below follows
  // the same idea, with the service's own path in the middle.
  const std::string ref = pedido.ref.value_or(origem.Ref.value_or("main"));
  const std::string pasta = pedido.subdir.value_or(svc && svc->SourcePath ? *svc->SourcePath : "/");
  const std::string repo = origem.Repository.value_or("—");
  r.marcar(0, "queued", "na fila", "none");
  r.narrar(0, "info", "publicação recebida (operação " + pedido.operacao + ")", "queued");
  r.marcar(1, "building", "construindo", "none");
  r.narrar(1, "info", "clonando " + repo + " @ " + ref + " (" + curto(pub.commit) + ")",
           "building");
  r.construir(1.1, "clone", "Cloning into '/workspace'...");
  r.construir(1.2, "clone", "HEAD is now at " + curto(pub.commit));
  r.narrar(1.5, "info", "construindo a imagem a partir de " + pasta);
  r.construir(1.5, "build", "Step 1/6 : FROM node:20-slim");
  r.construir(1.6, "build", "Step 2/6 : WORKDIR /app");
  r.construir(1.7, "build", "Step 3/6 : COPY package*.json ./");
  r.construir(1.8, "build", "Step 4/6 : RUN npm ci");

  // A service with this name always fails its build, which gives a predictable way to see a failed
  // publication.
  const bool quebra = svc && svc->Name == "relatorios";
  if (quebra) {
    r.construir(1.9, "build", "npm ERR! code ERESOLVE");
    r.construir(1.9, "build", "npm ERR! could not resolve dependency: peer react@\"^17\"");
    r.marcar(2, "failed", "falhou", "none");
    r.narrar(2, "error", "o passo RUN npm ci terminou com código 1", "failed");
    tarv::Problem p;
    p.Code = "BUILD_FALHOU";
    p.Title = "A construção da imagem falhou";
    p.Detail = "O passo RUN npm ci terminou com código 1.";
    p.Action = "Veja a saída com `tarv logs " + pub.registro.ID + " --build`.";
    // Kept aside for now; avancarPublicacao copies it to the record at 2.5, half a step after the
    // status turns to "failed".
    pub.erro = p;
    pub.fimEm = 2.5;
    return pub;
  }

  r.construir(1.9, "build", "added 312 packages in 9s");
  r.saltar(2, 41, "a saída inteira está em `tarv logs " + pub.registro.ID + " --build`");
  r.construir(2.1, "build", "Step 5/6 : COPY . .");
  r.construir(2.2, "build", "Step 6/6 : CMD [\"node\", \"server.js\"]");
  r.construir(2.4, "push", "pushing " + pub.digest);
  // 19 characters are "sha256:" (7) plus the first 12 digits of the hash.
  r.narrar(2.5, "info", "imagem pronta: " + pub.digest.substr(0, 19) + "…");
  r.narrar(3, "info", "análise de vulnerabilidades pedida para o digest publicado");
  r.marcar(3.5, "deploying", "publicando", "none");
  r.narrar(3.5, "info", publicando, "deploying");
  r.marcar(4.5, "verifying", "verificando", "replicas_ready");
  r.narrar(4.5, "info", "2 de 2 réplicas prontas", "verifying");
  // Only a web service with a host name reports outside traffic; others go from ready replicas to
  // the final mark.
  if (web && svc->Hostname) r.narrar(5, "info", "tráfego externo confirmado em " + *svc->Hostname);
  r.marcar(5.5, "ready", "no ar", verificado);
  r.narrar(5.5, "info", "publicação pronta", "ready");
  pub.fimEm = 6;
  return pub;
}

}  // namespace plataforma

namespace plataforma {

// Must run under the lock that atenderAPI takes, since it changes the shared data. Operations go
// first, so a project deletion that is due removes its services before a publication of theirs is
// closed.
void Plataforma::avancar() {
  for (auto& op : dados.operacoes) avancarOperacao(dados, relogio_, op);
  for (auto& pub : dados.publicacoes) avancarPublicacao(dados, relogio_, pub);
}

}  // namespace plataforma
