/*
 * Builds the records an answer shows by scanning the stored data on each call and filling fresh
 * copies, so nothing computed here is written back to it. The pieces nest: a project's overview
 * embeds the project with its environments and counts, then one entry per environment and the
 * latest publications, each turned into the same list item. Publications pass through the clock
 * first, so one that has not yet reached its registration step stays out of the overview. The
 * route view reads the same services but judges them by running status rather than by active
 * release.
 */
#include "vistas.h"

#include <algorithm>

#include "codec.h"

namespace plataforma {

namespace {

using tarv::JSONBruto;
using tarv::ObjetoJSON;

// Ranks the evidence texts so that std::max can keep the strongest among several services; any
// unknown text ranks 0, like "none". The overview and the route view turn the number back into
// text themselves, so a new level must be added here and in both places.
int nivelDeEvidencia(const std::string& v) {
  if (v == "public_edge") return 2;
  if (v == "replicas_ready") return 1;
  return 0;
}

// The first match in stored order wins. A non-null result has a Hostname, which is why callers
// dereference it without testing; the pointer refers into `d` and must not outlive it.
const tarv::Service* primeiroWeb(const Dados& d, const std::string& ambiente) {
  for (const auto& s : d.servicos)
    if (s.EnvironmentID == ambiente && s.Type == "web" && s.Hostname) return &s;
  return nullptr;
}

// Null means that nothing of this service is published, which the overview takes as not being
// live.
const tarv::Release* releaseAtiva(const Dados& d, const std::string& servico) {
  for (const auto& r : d.releases)
    if (r.ServiceID == servico && r.Status == "active") return &r;
  return nullptr;
}

}  // namespace

// The length test comes first, so nome[0] is read only when it exists. Lengths are in bytes and an
// accented letter is refused, since its bytes fall outside the ranges: "a1" and "a-" pass, "a",
// "1a" and "Ab" do not.
bool nomeValido(const std::string& nome) {
  if (nome.size() < 2 || nome.size() > 40) return false;
  if (nome[0] < 'a' || nome[0] > 'z') return false;
  return std::all_of(nome.begin(), nome.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

tarv::Environment ambienteVisto(const Dados& d, const tarv::Environment& a) {
  tarv::Environment v = a;
  // Overwrites whatever count the stored record carried, so the answer follows the services
  // present now.
  v.ServiceCount = std::count_if(d.servicos.begin(), d.servicos.end(),
                                 [&](const tarv::Service& s) { return s.EnvironmentID == a.ID; });
  return v;
}

tarv::Project projetoVisto(const Dados& d, const tarv::Project& p) {
  tarv::Project v = p;
  // The copy may bring environments along; without clearing them the loop would append to that
  // list, and the count taken from its size would be wrong too.
  v.Environments.clear();
  for (const auto& a : d.ambientes)
    if (a.ProjectID == p.ID) v.Environments.push_back(ambienteVisto(d, a));
  v.EnvironmentCount = static_cast<int64_t>(v.Environments.size());
  return v;
}

bool registrada(const Relogio& relogio, const PublicacaoViva& pub) {
  // The bound is inclusive: with registraApos at 2, a publication is hidden after 1 step and shown
  // from the second on.
  return relogio.passosDesde(pub.inicio) >= pub.registraApos;
}

// Does not ask whether the publication is registered; panorama filters with registrada before
// calling. Names are looked up by identifier, and a project, service or environment that is not
// found leaves its fields at their defaults.
tarv::DeploymentListItem itemDaPublicacao(const Dados& d, const PublicacaoViva& pub) {
  const auto& dep = pub.registro;
  tarv::DeploymentListItem i;
  i.ID = dep.ID;
  i.Status = dep.Status;
  i.DisplayStatus = dep.DisplayStatus;
  i.ProjectID = pub.projeto;
  i.ServiceID = dep.ServiceID;
  for (const auto& p : d.projetos)
    if (p.ID == pub.projeto) i.ProjectName = p.Name;
  for (const auto& s : d.servicos) {
    if (s.ID != dep.ServiceID) continue;
    i.ServiceName = s.Name;
    if (const auto* a = d.ambienteDoServico(s)) {
      i.Environment = a->Name;
      i.EnvironmentKind = a->Kind;
    }
  }
  if (!pub.commit.empty()) {
    // substr clamps, so a commit shorter than 7 characters is kept whole instead of throwing.
    i.Commit = pub.commit.substr(0, 7);
    i.CommitRef = "main";
  }
  if (auto it = d.origens.find(pub.projeto); it != d.origens.end())
    i.Repository = it->second.Repository;
  if (dep.TriggeredBy) {
    if (dep.TriggeredBy->Actor) i.TriggeredBy["actor"] = JSONBruto(emJSON(*dep.TriggeredBy->Actor));
    if (dep.TriggeredBy->Source)
      i.TriggeredBy["source"] = JSONBruto(emJSON(*dep.TriggeredBy->Source));
  }
  i.CreatedAt = dep.CreatedAt;
  i.FinishedAt = dep.FinishedAt;
  // A fixed duration for every concluded publication, not one measured between CreatedAt and
  // FinishedAt; until then the field stays untouched.
  if (pub.concluida) i.DurationSeconds = 6.0;
  i.ReleaseID = dep.ReleaseID;
  for (const auto& r : d.releases) {
    // The test for a missing ReleaseID must come before the dereference; a publication without one
    // matches no release and gets no revision.
    if (!dep.ReleaseID || r.ID != *dep.ReleaseID) continue;
    i.Revision = r.Revision;
    i.RollbackEligible = r.RollbackEligible;
    if (r.RollbackIneligibleReason) i.RollbackIneligibleReason = *r.RollbackIneligibleReason;
  }
  if (dep.Error) i.Error = JSONBruto(emJSON(*dep.Error));
  return i;
}

tarv::ProjectOverview panorama(const Dados& d, const Relogio& relogio, const tarv::Project& p) {
  tarv::ProjectOverview o;
  o.Project = projetoVisto(d, p);
  o.Environments.presente = true;
  o.RecentDeployments.presente = true;
  o.Capabilities.presente = true;

  bool noAr = false;
  // Holds JSON text, not a value: it stays "null" unless a production environment with a URL
  // replaces it below, and with several of those the last one stored wins.
  std::string producao = "null";
  for (const auto& a : d.ambientes) {
    if (a.ProjectID != p.ID) continue;
    tarv::ProjectEnvironment e;
    e.ID = a.ID;
    e.Name = a.Name;
    e.Kind = a.Kind;
    e.Region = a.Region.value_or("");
    e.State = a.Status;
    e.DisplayState = a.DisplayStatus.value_or("");
    e.Services.presente = true;
    int evidencia = 0;
    if (const auto* web = primeiroWeb(d, a.ID)) {
      e.Hostname = web->Hostname;
      e.URL = "https://" + *web->Hostname;
    }
    for (const auto& s : d.servicos) {
      if (s.EnvironmentID != a.ID) continue;
      tarv::ProjectEnvironmentServicesItem si;
      si.ID = s.ID;
      si.Name = s.Name;
      si.Type = s.Type;
      si.Status = s.Status;
      si.DisplayStatus = s.DisplayStatus;
      si.Hostname = s.Hostname;
      si.DesiredGeneration = s.DesiredGeneration;
      si.ActiveGeneration = s.ActiveGeneration;
      // Only a service with an active release makes the project live or adds evidence: one marked
      // "public_edge" with no active release still leaves the environment at "none".
      if (const auto* r = releaseAtiva(d, s.ID)) {
        si.CurrentRevision = r->Revision;
        si.ArtifactDigest = r->ArtifactDigest;
        if (r->RevisionRef) si.Commit = r->RevisionRef->substr(0, 7);
        noAr = true;
        evidencia = std::max(evidencia, nivelDeEvidencia(s.VerificationLevel));
      }
      si.UnpublishedChanges = s.UnpublishedChanges;
      e.Services.push_back(std::move(si));
    }
    e.EvidenceLevel = evidencia == 2 ? "public_edge" : evidencia == 1 ? "replicas_ready" : "none";
    // `ultima` is the newest registered publication whatever its status, `ativa` the newest that
    // is "ready". With one ready at 10:00 and a failed one at 10:05, the first is active and the
    // second is last. The >= gives a tie to the one stored later.
    const PublicacaoViva* ultima = nullptr;
    const PublicacaoViva* ativa = nullptr;
    for (const auto& pub : d.publicacoes) {
      const tarv::Service* s = nullptr;
      for (const auto& x : d.servicos)
        if (x.ID == pub.registro.ServiceID) s = &x;
      // A publication whose service no longer exists belongs to no environment here, yet it can
      // still appear among the recent ones, which are chosen by project.
      if (!s || s->EnvironmentID != a.ID || !registrada(relogio, pub)) continue;
      if (!ultima || pub.registro.CreatedAt >= ultima->registro.CreatedAt) ultima = &pub;
      if (pub.registro.Status == "ready" &&
          (!ativa || pub.registro.CreatedAt >= ativa->registro.CreatedAt))
        ativa = &pub;
    }
    if (ativa) e.ActiveDeployment = JSONBruto(emJSON(itemDaPublicacao(d, *ativa)));
    if (ultima) e.LastDeployment = JSONBruto(emJSON(itemDaPublicacao(d, *ultima)));
    if (a.Kind == "production" && e.URL) {
      ObjetoJSON prod;
      prod.membros.emplace_back("environment_id", a.ID);
      prod.membros.emplace_back("url", *e.URL);
      prod.membros.emplace_back("evidence_level", e.EvidenceLevel);
      producao = emJSON(prod);
    }
    o.Environments.push_back(std::move(e));
  }
  // A production without a public address comes as an explicit null, kept as such.
  o.Production = JSONBruto(producao);
  o.State = noAr ? "live" : "empty";
  o.DisplayState = noAr ? "No ar" : "Nada publicado ainda";

  std::vector<const PublicacaoViva*> recentes;
  for (const auto& pub : d.publicacoes)
    if (pub.projeto == p.ID && registrada(relogio, pub)) recentes.push_back(&pub);
  // The comparison must stay strict: std::sort requires that equal elements compare false both
  // ways, which >= would break.
  std::sort(recentes.begin(), recentes.end(), [](const auto* a, const auto* b) {
    return a->registro.CreatedAt > b->registro.CreatedAt;
  });
  // Guarded because resize also grows: with 3 publications it would add 2 null pointers, which the
  // next loop dereferences.
  if (recentes.size() > 5) recentes.resize(5);
  for (const auto* pub : recentes) o.RecentDeployments.push_back(itemDaPublicacao(d, *pub));

  auto capacidade = [&](std::string chave, std::string rotulo, bool disponivel) {
    tarv::ProjectOverviewCapabilitiesItem c;
    c.Key = std::move(chave);
    c.Label = std::move(rotulo);
    c.Available = disponivel;
    o.Capabilities.push_back(std::move(c));
  };
  const auto origem = d.origens.find(p.ID);
  // The end test protects the dereference; a project with no recorded origin is treated like one
  // whose origin is not configured.
  const bool temOrigem = origem != d.origens.end() && origem->second.Configured;
  capacidade("deploy", "Publicar a partir da origem", temOrigem);
  capacidade("preview", "Ambientes de preview por pull request", temOrigem);
  capacidade("promote", "Promover artefatos entre serviços", true);
  return o;
}

tarv::EnvironmentRoute rotaDoAmbiente(const Dados& d, const Relogio& relogio,
                                      const tarv::Environment& a) {
  tarv::EnvironmentRoute r;
  r.EnvironmentID = a.ID;
  int64_t expostos = 0, saudaveis = 0;
  int evidencia = 0;
  for (const auto& s : d.servicos) {
    // Web services count as exposed even without a hostname, while health and evidence come only
    // from running ones. Two web services, one running at "replicas_ready", give 2 exposed, 1
    // healthy and, if either has a hostname, "pending_edge".
    if (s.EnvironmentID != a.ID || s.Type != "web") continue;
    ++expostos;
    if (s.Status == "running") {
      ++saudaveis;
      evidencia = std::max(evidencia, nivelDeEvidencia(s.VerificationLevel));
    }
  }
  if (const auto* web = primeiroWeb(d, a.ID)) {
    r.Hostname = web->Hostname;
    r.URL = "https://" + *web->Hostname;
  }
  // The hostname is tested before the evidence, so an environment without an address reports no
  // route however strong its services' evidence is.
  if (!r.Hostname) {
    r.State = "no_route";
    r.DisplayState = "sem rota: nenhum serviço web";
  } else if (evidencia == 2) {
    r.State = "active";
    r.DisplayState = "ativa — tráfego externo medido";
  } else {
    r.State = "pending_edge";
    r.DisplayState = "aguardando a borda";
  }
  r.Evidence.VerificationLevel = evidencia == 2   ? "public_edge"
                                 : evidencia == 1 ? "replicas_ready"
                                                  : "none";
  r.Evidence.ExposedServices = expostos;
  r.Evidence.HealthyServices = saudaveis;
  r.Evidence.ObservedAt = relogio.rfc3339(relogio.agora());
  return r;
}

}  // namespace plataforma
