// The seed: two organizations with believable contents.
//
// acme (org-acme), where the fixed token is owner:
//   loja     production (api web, worker) and staging (site web never published,
//            relatorios scheduled job whose publications fail at the build); source on GitHub;
//            releases with and without artifacts; a completed scan with findings (api), an
//            incomplete one (worker) and none (site); runtime output.
//   blog     an empty project without source.
//   legado   a project whose deletion failed once and fails again.
//   realm    available, four people with different access.
// boreal (org-boreal):
//   painel   one web service; source on GitLab.
//   realm    unavailable: the platform lacks permissions there.
#include "codec.h"
#include "dados.h"
#include "trabalho.h"

namespace plataforma {

namespace {

using namespace std::chrono_literals;
using std::chrono::hours;

// Multiples such as 12 * Dia convert implicitly to the seconds that the helpers take as ages.
constexpr auto Dia = hours(24);

// The age counts back from the platform's start, so the seeded dates stay equally old on whatever
// day the tests run.
tarv::Organization organizacao(const Relogio& r, std::string id, std::string nome, std::string slug,
                               std::string plano, std::string papel, std::chrono::seconds idade) {
  tarv::Organization o;
  o.ID = std::move(id);
  o.Name = std::move(nome);
  o.Slug = std::move(slug);
  o.Status = "active";
  o.Plan = std::move(plano);
  o.Role = std::move(papel);
  o.CreatedAt = r.antesDoInicio(idade);
  return o;
}

// Starts out active with no display name or description; the caller adds those through `back()`
// right after the push. The project legado leaves the active state at the end of `semearAcme`.
tarv::Project projeto(const Relogio& r, std::string id, std::string org, std::string nome,
                      std::chrono::seconds idade) {
  tarv::Project p;
  p.ID = std::move(id);
  p.OrganizationID = std::move(org);
  p.Name = std::move(nome);
  p.CreatedAt = r.antesDoInicio(idade);
  p.LifecycleState = "active";
  return p;
}

tarv::Environment ambiente(const Relogio& r, std::string id, std::string projeto, std::string nome,
                           std::chrono::seconds idade) {
  tarv::Environment a;
  a.ID = std::move(id);
  a.ProjectID = std::move(projeto);
  // Kind copies the name before the next line moves it away; in the other order it would read a
  // moved-from string.
  a.Kind = nome;
  a.Name = std::move(nome);
  a.Region = "br-sudeste-1";
  a.Status = "active";
  a.DisplayStatus = "ativo";
  a.CreatedAt = r.antesDoInicio(idade);
  return a;
}

// Builds a service that has never been published. `emExecucao` later overwrites this state for
// those with an active release, while site keeps it.
tarv::Service servico(const Relogio& r, std::string id, std::string ambiente, std::string nome,
                      std::string tipo, std::chrono::seconds idade) {
  tarv::Service s;
  s.ID = std::move(id);
  s.EnvironmentID = std::move(ambiente);
  s.Name = std::move(nome);
  s.Type = std::move(tipo);
  s.Status = "not_deployed";
  s.DisplayStatus = "nunca publicado";
  tarv::ScaleView e;
  e.Size = "small";
  e.Mode = "fixed";
  // Fixed scale is written as equal bounds, and the two instances here match the two replicas that
  // `emExecucao` reports.
  e.MinInstances = 2;
  e.MaxInstances = 2;
  e.MaxAllowedInstances = 4;
  s.Scale = e;
  s.UnpublishedChanges = false;
  s.DesiredGeneration = 1;
  s.VerificationLevel = "none";
  s.CreatedAt = r.antesDoInicio(idade);
  return s;
}

// Builds a release that cannot be rolled back to and gives no reason. The caller must then set
// either the reason or the eligibility on the pushed element, as the seed does after each push.
tarv::Release release(const Relogio& r, std::string id, std::string servico, int64_t revisao,
                      std::string estado, std::optional<std::string> artefato,
                      std::optional<std::string> digest, std::chrono::seconds idade) {
  tarv::Release x;
  x.ID = std::move(id);
  x.ServiceID = std::move(servico);
  x.Revision = revisao;
  x.Status = std::move(estado);
  x.ArtifactID = std::move(artefato);
  x.ArtifactDigest = std::move(digest);
  // The 39 fixed characters plus one digit make 40, the length of a Git SHA-1. The remainder keeps
  // it to one digit, so revision 3 ends in 3, and revision 13 would end in 3 too.
  x.RevisionRef = "9c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9" + std::to_string(revisao % 10);
  x.Generation = revisao;
  x.ActivatedAt = r.antesDoInicio(idade);
  x.RollbackEligible = false;
  x.RollbackIneligibleReason = std::nullopt;
  return x;
}

// Makes the service run the given active release.
void emExecucao(tarv::Service& s, const tarv::Release& r, std::string verificacao) {
  // The service receives a copy of the release's main fields, so changing the release afterwards
  // does not update the service.
  tarv::ReleaseRef atual;
  atual.ID = r.ID;
  atual.Revision = r.Revision;
  atual.ArtifactDigest = r.ArtifactDigest;
  atual.ActivatedAt = r.ActivatedAt;
  s.CurrentRelease = atual;
  s.Status = "running";
  s.DisplayStatus = "em execução";
  // Desired and active generations are equal, so nothing is waiting to roll out. The revision can
  // stand in for the generation because `release` sets both from the same number.
  s.DesiredGeneration = r.Revision;
  s.ActiveGeneration = r.Revision;
  s.VerificationLevel = std::move(verificacao);
  tarv::ServiceObserved visto;
  visto.ReplicasDesired = 2;
  visto.ReplicasReady = 2;
  visto.Restarts = 1;
  // The observation is dated at the activation, so its age follows the release: two hours for api,
  // five days for worker.
  visto.ObservedAt = r.ActivatedAt;
  tarv::ServiceObservedAutoscaler auto_;
  auto_.State = "disabled";
  auto_.DisplayState = "escala fixa";
  visto.Autoscaler = auto_;
  s.Observed = visto;
}

// Repeats one character 64 times, the length of a SHA-256 in hexadecimal, so the character must be
// a hexadecimal digit. A different letter per artifact makes matches easy to see: 'a' marks both
// the release rel-api-3 and the scan of api.
std::string digest(char c) {
  return "sha256:" + std::string(64, c);
}

// A publication of the past, whole: narrative, build, end state and release.
void historico(Dados& d, const Relogio& r, const std::string& org, const std::string& svc,
               std::chrono::seconds atras, const tarv::Release* rel, const std::string& id) {
  // The past is made by the same script writer as a live publication and then moved to its end, so
  // the stored narrative and the final state agree.
  PedidoDePublicacao p;
  p.org = org;
  p.servico = svc;
  p.id = id;
  // Drops the four characters of "dep-", so "dep-api-1" gives "op-api-1". An ID shorter than four
  // characters would make substr throw.
  p.operacao = "op-" + id.substr(4);
  p.ator = "ana.souza@acme.example";
  p.inicio = r.agora() - atras;
  PublicacaoViva pub = roteirizarPublicacao(d, r, p);
  // The last milestone is the end state, so the script must have at least one. This reference
  // points into `pub` and must not be used after `pub` is moved below.
  const auto& final = pub.marcos.back();
  pub.registro.Status = final.status;
  pub.registro.DisplayStatus = final.exibicao;
  pub.registro.VerificationLevel = final.verificacao;
  // The end is computed from the script's own length in steps, which keeps it consistent with the
  // end event of the narrative.
  pub.registro.FinishedAt = r.rfc3339(r.depois(pub.inicio, pub.fimEm));
  // A finished publication shows no operation reference, although the request above carried one.
  pub.registro.OperationID = std::nullopt;
  // A null `rel` means the publication produced no release, and the fields then stay as the script
  // left them. A release without an artifact, such as rel-api-1, leaves the digest empty.
  if (rel) {
    pub.registro.ReleaseID = rel->ID;
    pub.registro.ArtifactID = rel->ArtifactID;
    pub.digest = rel->ArtifactDigest.value_or("");
    pub.registro.TargetGeneration = rel->Generation;
  }
  if (pub.erro) pub.registro.Error = pub.erro;
  // Marks the end as already applied, because the seed itself has created the release and set the
  // service's state.
  pub.concluida = true;
  d.publicacoes.push_back(std::move(pub));
}

// Builds one finding of a scan. `cve` is copied rather than moved because the link at the end
// needs it again, and an absent `corrigida` means that no fixed version is known.
tarv::SecurityFinding achado(std::string id, std::string cve, std::string severidade,
                             std::string pacote, std::string instalada,
                             std::optional<std::string> corrigida, std::string estado,
                             std::string titulo) {
  tarv::SecurityFinding f;
  f.ID = std::move(id);
  f.VulnerabilityID = cve;
  f.Severity = std::move(severidade);
  f.PackageName = std::move(pacote);
  f.InstalledVersion = std::move(instalada);
  f.FixedVersion = std::move(corrigida);
  f.FixState = std::move(estado);
  f.Target = "node:20-slim (debian 12.5)";
  f.Title = std::move(titulo);
  f.PrimaryURL = "https://avd.aquasec.com/nvd/" + cve;
  return f;
}

// Serializes the notice at once and wraps the text as verbatim JSON, which is the form the access
// record stores.
tarv::JSONBruto aviso(const std::string& estado, int64_t tentativas, const std::string& quando) {
  tarv::ObjetoJSON o;
  o.membros.emplace_back("kind", std::string("access_granted"));
  o.membros.emplace_back("state", estado);
  o.membros.emplace_back("attempts", tentativas);
  o.membros.emplace_back("sent_at", quando);
  return tarv::JSONBruto(emJSON(o));
}

// Builds a person without any access; `conceder` adds it afterwards. The optional arguments stay
// absent when not given, so a record can lack an email, a name or even its enabled flag.
tarv::RealmUser pessoa(const Relogio& r, std::string id, std::string usuario,
                       std::optional<std::string> email, std::optional<std::string> nome,
                       std::optional<std::string> sobrenome, std::optional<bool> habilitada,
                       std::optional<bool> senhaPendente) {
  tarv::RealmUser u;
  u.ID = id;
  u.Username = std::move(usuario);
  u.Email = std::move(email);
  u.FirstName = nome;
  u.LastName = sobrenome;
  // The full name exists only when both parts do, so a person with a single part gets no
  // half-built name.
  if (nome && sobrenome) u.Name = *nome + " " + *sobrenome;
  u.Enabled = habilitada;
  // The verified flag follows the enabled one: false for carla, who is disabled, and absent for
  // davi, whose state is unknown.
  u.EmailVerified = habilitada;
  u.PasswordSetupPending = senhaPendente;
  u.CreatedAt = r.antesDoInicio(100 * Dia);
  // The access record repeats the person's ID. This is the last use of `id`, which is why it can
  // be moved here and had to be copied above.
  u.Access.UserID = std::move(id);
  u.Access.State = "none";
  return u;
}

// Turns a person without access into one with a role. Grant and notice share one moment, 90 days
// back, which is ten days after the account's creation in `pessoa`.
void conceder(tarv::RealmUser& u, const Relogio& r, std::string papel,
              std::vector<std::string> projetos) {
  u.Access.State = "granted";
  u.Access.Role = std::move(papel);
  // An empty list leaves the field at its default instead of storing an empty restriction. Thus
  // ana, an admin, gets no project list, while bruno is tied to prj-loja.
  if (!projetos.empty()) u.Access.ProjectIds = tarv::ListaOuNulo<std::string>(std::move(projetos));
  u.Access.GrantedAt = r.antesDoInicio(90 * Dia);
  u.Access.GrantedBy = "demo@tarv.example";
  u.Access.Notification = aviso("sent", 1, r.antesDoInicio(90 * Dia));
}

// The order of the blocks matters: releases come first, then the services that run them, then the
// publications that point at them. Releases are picked by absolute position and the service list
// is assigned whole, so this must run on an empty `Dados`, before any other organization is
// seeded.
void semearAcme(Dados& d, const Relogio& r, int linhasDoFluxoLongo) {
  const std::string org = "org-acme";
  d.projetos.push_back(projeto(r, "prj-loja", org, "loja", 12 * Dia));
  d.projetos.back().DisplayName = "Loja virtual";
  d.projetos.back().Description = "A vitrine e a API de pedidos";
  d.projetos.push_back(projeto(r, "prj-blog", org, "blog", 40 * Dia));
  d.projetos.push_back(projeto(r, "prj-legado", org, "legado", 200 * Dia));

  d.ambientes.push_back(ambiente(r, "env-loja-prod", "prj-loja", "production", 12 * Dia));
  d.ambientes.push_back(ambiente(r, "env-loja-stg", "prj-loja", "staging", 11 * Dia));
  d.ambientes.push_back(ambiente(r, "env-blog-prod", "prj-blog", "production", 40 * Dia));
  d.ambientes.push_back(ambiente(r, "env-legado-prod", "prj-legado", "production", 200 * Dia));
  // `back()` is legado's environment because it was pushed last. It stays in deletion while its
  // project shows the failed attempt.
  d.ambientes.back().Status = "deleting";
  d.ambientes.back().DisplayStatus = std::nullopt;

  tarv::ProjectSource origem;
  origem.Configured = true;
  origem.Kind = "git";
  origem.Provider = "github";
  origem.Account = "acme-bot";
  origem.Repository = "acme/loja";
  origem.Ref = "main";
  origem.State = "connected";
  origem.Authenticated = true;
  origem.AuthMethod = "token";
  d.origens["prj-loja"] = origem;

  // The services are built as locals so that they can be completed and marked as running before
  // they are copied into `d.servicos`.
  auto api = servico(r, "svc-api", "env-loja-prod", "api", "web", 12 * Dia);
  api.Hostname = "api-loja.tarv.app";
  api.URL = "https://api-loja.tarv.app";
  api.Port = 8080;
  api.SourcePath = "api";
  auto worker = servico(r, "svc-worker", "env-loja-prod", "worker", "worker", 12 * Dia);
  worker.Command = "node fila.js";
  worker.SourcePath = "worker";
  auto site = servico(r, "svc-site", "env-loja-stg", "site", "web", 2 * Dia);
  site.Hostname = "site-loja-staging.tarv.app";
  site.Port = 8080;
  site.UnpublishedChanges = true;
  auto relatorios =
      servico(r, "svc-relatorios", "env-loja-stg", "relatorios", "scheduled_job", 300 * Dia);

  // Newest first, as the history is listed.
  d.releases.push_back(
      release(r, "rel-api-3", "svc-api", 3, "active", "art-api-3", digest('a'), hours(2)));
  d.releases.back().RollbackIneligibleReason = "active";
  d.releases.push_back(
      release(r, "rel-api-2", "svc-api", 2, "superseded", "art-api-2", digest('b'), 3 * Dia));
  // The one release in the seed that can be rolled back to. It was deactivated two hours ago,
  // exactly when rel-api-3 became active.
  d.releases.back().RollbackEligible = true;
  d.releases.back().DeactivatedAt = r.antesDoInicio(hours(2));
  d.releases.push_back(
      release(r, "rel-api-1", "svc-api", 1, "superseded", std::nullopt, std::nullopt, 12 * Dia));
  // Has neither artifact nor digest, which agrees with this reason. Its deactivation three days
  // ago matches the activation of rel-api-2.
  d.releases.back().RollbackIneligibleReason = "bundle_unavailable";
  d.releases.back().DeactivatedAt = r.antesDoInicio(3 * Dia);
  d.releases.push_back(
      release(r, "rel-worker-2", "svc-worker", 2, "active", "art-worker-2", digest('c'), 5 * Dia));
  d.releases.back().RollbackIneligibleReason = "active";
  d.releases.push_back(release(r, "rel-worker-1", "svc-worker", 1, "superseded", "art-worker-1",
                               digest('d'), 12 * Dia));
  // Shows that having an artifact is not enough for a rollback: this release has one and is still
  // ineligible.
  d.releases.back().RollbackIneligibleReason = "availability_unconfirmed";
  d.releases.push_back(release(r, "rel-relatorios-1", "svc-relatorios", 1, "active", std::nullopt,
                               std::nullopt, 300 * Dia));
  d.releases.back().RollbackIneligibleReason = "active";

  // The positions follow the pushes above: 0 is rel-api-3, 3 is rel-worker-2 and 5 is
  // rel-relatorios-1. A release inserted before them shifts these numbers and those passed to
  // `historico` below.
  emExecucao(api, d.releases[0], "public_edge");
  emExecucao(worker, d.releases[3], "replicas_ready");
  emExecucao(relatorios, d.releases[5], "none");
  // `emExecucao` has just filled in two ready replicas; clearing them leaves the scheduled job
  // without a replica count.
  relatorios.Observed = std::nullopt;
  // Replaces the whole list with copies, so changes to the locals from here on would be lost.
  d.servicos = {api, worker, site, relatorios};

  // These five calls go from the oldest publication to the newest, the reverse of the releases.
  // They take pointers into `d.releases`, so no release may be added while one is in use.
  historico(d, r, org, "svc-api", 30 * Dia, &d.releases[2], "dep-api-1");
  historico(d, r, org, "svc-worker", 5 * Dia, &d.releases[3], "dep-worker-2");
  historico(d, r, org, "svc-api", 3 * Dia, &d.releases[1], "dep-api-2");
  // No release is passed because this job's publication ended without producing one.
  historico(d, r, org, "svc-relatorios", Dia, nullptr, "dep-relatorios-1");
  historico(d, r, org, "svc-api", hours(2), &d.releases[0], "dep-api-3");
  // The long narrative that the benchmarks follow: made on the fly, never stored.
  PublicacaoViva longa;
  // Filled by hand instead of through `historico`, since it has no scripted milestones or
  // narrative to take the end state from.
  longa.registro.ID = "dep-longa";
  longa.registro.ServiceID = "svc-worker";
  longa.registro.Status = "ready";
  longa.registro.DisplayStatus = "no ar";
  longa.registro.VerificationLevel = "replicas_ready";
  longa.registro.CreatedAt = r.antesDoInicio(60 * Dia);
  longa.registro.FinishedAt = r.antesDoInicio(60 * Dia);
  longa.org = org;
  longa.projeto = "prj-loja";
  longa.inicio = r.agora() - 60 * Dia;
  longa.concluida = true;
  // The number of lines comes from the caller of `semear`; it must be above 0 for the stream to be
  // synthetic.
  longa.linhasSinteticas = linhasDoFluxoLongo;
  d.publicacoes.push_back(std::move(longa));

  Varredura completa;
  // A reference, so what is set through `a` lands in `completa`, which is stored after the
  // findings are added.
  auto& a = completa.analise;
  a.Scanned = true;
  a.ArtifactDigest = digest('a');
  a.ArtifactRepository = "registro.tarv.app/acme/loja-api";
  a.Status = "succeeded";
  // The ages are subtracted, so a smaller one is a later moment: 1 h 55 min before the start, five
  // minutes after the scan began.
  a.ScannedAt = r.antesDoInicio(hours(2) - std::chrono::minutes(5));
  a.StartedAt = r.antesDoInicio(hours(2));
  a.RequestedBy = "platform";
  a.Scanner = "trivy";
  a.ScannerVersion = "0.50.1";
  a.VulnerabilityDbVersion = "2024-06-01";
  // The totals are typed by hand and must follow the list below: 1 + 2 + 3 + 2 + 0 = 8 findings.
  // The 5 fixable ones are those with a fixed version (f-01, f-03, f-04, f-05 and f-06), so f-05
  // counts even though its state is "will_not_fix".
  a.CriticalCount = 1;
  a.HighCount = 2;
  a.MediumCount = 3;
  a.LowCount = 2;
  a.UnknownCount = 0;
  a.FixableCount = 5;
  a.FindingsTotal = 8;
  a.Policy = "padrão";
  a.PolicyVersion = 3;
  a.Decision = "allow_with_warnings";
  a.DecisionReason =
      "1 vulnerabilidade crítica tem correção: atualize antes da próxima publicação.";
  a.ScanID = "scan-api-3";
  // The entries cover awkward input for the client: f-04 lists two fixed versions, f-05 has stray
  // spaces and an empty item between commas, f-07 has no fix, and f-08 has an identifier that is
  // not a CVE.
  completa.achados = {
      achado("f-01", "CVE-2024-2511", "critical", "openssl", "3.0.11-1~deb12u2", "3.0.13-1~deb12u1",
             "available", "OpenSSL: crescimento de memória sem limite"),
      achado("f-02", "CVE-2023-45853", "high", "zlib1g", "1:1.2.13.dfsg-1", std::nullopt,
             "unavailable", "zlib: estouro de inteiro em zipOpenNewFileInZip4_6"),
      achado("f-03", "CVE-2024-28849", "high", "follow-redirects", "1.15.4", "1.15.6", "available",
             "follow-redirects: vazamento do cabeçalho Proxy-Authorization"),
      achado("f-04", "CVE-2024-29041", "medium", "express", "4.18.2", "4.19.2, 5.0.0-beta.3",
             "available", "express: redirecionamento aberto"),
      achado("f-05", "CVE-2023-7104", "medium", "libsqlite3-0", "3.40.1-2",
             " 3.40.1-2+deb12u1 , ,3.41.0 ", "will_not_fix",
             "SQLite: estouro de buffer em sessionReadRecord"),
      achado("f-06", "CVE-2024-21538", "medium", "cross-spawn", "7.0.3", "7.0.5", "available",
             "cross-spawn: ReDoS"),
      achado("f-07", "CVE-2011-3374", "low", "apt", "2.6.1", std::nullopt, "unavailable",
             "apt: validação fraca de chaves"),
      achado("f-08", "TEMP-0841856-B18BAF", "low", "bash", "5.2.15-2+b2", std::nullopt, "unknown",
             std::string())};
  // Scans are keyed by service ID. No entry is made for svc-site, which is how a service that was
  // never scanned is represented.
  d.varreduras["svc-api"] = completa;

  // A scan that ran out of time: it has a start and a failure reason, but no completion time,
  // counts or decision, and its list of findings stays empty.
  Varredura incompleta;
  auto& b = incompleta.analise;
  b.Scanned = true;
  b.ArtifactDigest = digest('c');
  b.Status = "timed_out";
  b.StartedAt = r.antesDoInicio(5 * Dia);
  b.Scanner = "trivy";
  b.ScannerVersion = "0.50.1";
  b.FailureReason = "A análise passou de 10 minutos e foi interrompida.";
  b.ScanID = "scan-worker-2";
  d.varreduras["svc-worker"] = incompleta;

  // Appends one line to the output of prj-loja, in the production environment. Lines are kept in
  // call order, so the calls go from the largest age to the smallest to stay chronological.
  auto linha = [&](std::string svc, std::string nome, std::string replica, std::string nivel,
                   std::string fluxo, std::string msg, std::chrono::seconds atras) {
    tarv::RuntimeLogLine l;
    l.At = r.antesDoInicio(atras);
    l.ServiceID = std::move(svc);
    l.Service = std::move(nome);
    l.Environment = "production";
    l.Replica = std::move(replica);
    l.Level = std::move(nivel);
    l.Stream = std::move(fluxo);
    l.Message = std::move(msg);
    l.Truncated = false;
    d.saidas["prj-loja"].push_back(std::move(l));
  };
  // The first line is 7200 s old, the same two hours as the activation of rel-api-3. The two
  // replica names of api match the two ready replicas reported for it.
  linha("svc-api", "api", "api-7d9f-x2", "info", "stdout", "escutando em :8080", 7200s);
  linha("svc-api", "api", "api-7d9f-q8", "info", "stdout", "escutando em :8080", 7199s);
  linha("svc-worker", "worker", "worker-55c1-a1", "info", "stdout", "fila pedidos: 3 mensagens",
        600s);
  linha("svc-api", "api", "api-7d9f-x2", "warn", "stderr",
        "pool do banco quase cheio (18 de 20 conexões)", 300s);
  linha("svc-api", "api", "api-7d9f-q8", "error", "stderr",
        "não conectou no banco: tempo esgotado depois de 5s", 120s);
  linha("svc-worker", "worker", "worker-55c1-a1", "info", "stdout", "pedido 1042 faturado", 60s);

  Reino reino;
  reino.diretorio.Realm = "acme";
  reino.diretorio.Issuer = "https://id.acme.example/realms/acme";
  reino.diretorio.Available = true;
  // Marks the list as present without adding items, so it reads as "nothing is missing" rather
  // than as an absent list.
  reino.diretorio.MissingPermissions.presente = true;
  reino.diretorio.CanCreateUsers = true;
  auto ana =
      pessoa(r, "usr-ana", "ana.souza", "ana.souza@acme.example", "Ana", "Souza", true, false);
  conceder(ana, r, "admin", {});
  auto bruno = pessoa(r, "usr-bruno", "bruno", "bruno@acme.example", "Bruno", "Lima", true, true);
  conceder(bruno, r, "member", {"prj-loja"});
  // Disabled, with the pending password unknown and no call to `conceder`, so her access stays
  // "none".
  auto carla = pessoa(r, "usr-carla", "carla.m", "carla@acme.example", "Carla", "Mendes", false,
                      std::nullopt);
  // Has just an ID and a username, to exercise a record whose optional fields are all absent.
  auto davi = pessoa(r, "usr-davi", "davi", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt);
  reino.pessoas = {ana, bruno, carla, davi};
  d.reinos[org] = reino;

  // legado: a deletion that already failed once.
  OperacaoViva falhou;
  // The ID comes from the shared counter, so the project below copies it from this record instead
  // of repeating a literal.
  falhou.registro.ID = d.novoId("op");
  falhou.registro.Kind = "project.delete";
  falhou.registro.Status = "failed";
  falhou.registro.DisplayStatus = "falhou";
  falhou.registro.OrganizationID = org;
  falhou.registro.ResourceType = "project";
  falhou.registro.ResourceID = "prj-legado";
  falhou.registro.CreatedAt = r.antesDoInicio(2 * Dia);
  // One hour after the creation: 47 hours before the start against 48.
  falhou.registro.FinishedAt = r.antesDoInicio(2 * Dia - hours(1));
  tarv::Problem erro;
  erro.Code = "CARGA_PRESA";
  erro.Title = "Uma carga do projeto não pôde ser removida";
  // The problem goes straight into the record, since this operation has no stages from which it
  // could unfold.
  falhou.registro.Error = erro;
  falhou.inicio = r.agora() - 2 * Dia;
  // Stored as a copy because `falhou` is read once more below for the project's reference.
  d.operacoes.push_back(falhou);
  for (auto& p : d.projetos)
    if (p.ID == "prj-legado") {
      // Links the project to its failed operation, so that the failure can be found from the
      // project as well.
      p.LifecycleState = "deletion_failed";
      p.DeletionOperationID = falhou.registro.ID;
    }
}

// Appends to what is already there and reaches its own records through `back()`, so it works after
// acme has been seeded.
void semearBoreal(Dados& d, const Relogio& r) {
  const std::string org = "org-boreal";
  d.projetos.push_back(projeto(r, "prj-painel", org, "painel", 20 * Dia));
  d.projetos.back().DisplayName = "Painel de indicadores";
  d.ambientes.push_back(ambiente(r, "env-painel-prod", "prj-painel", "production", 20 * Dia));
  tarv::ProjectSource origem;
  origem.Configured = true;
  origem.Kind = "git";
  origem.Provider = "gitlab";
  origem.Repository = "boreal/analytics/painel";
  origem.Ref = "main";
  origem.State = "connected";
  // This source is connected without credentials, in contrast with the token used by loja.
  origem.Authenticated = false;
  origem.AuthMethod = "none";
  d.origens["prj-painel"] = origem;
  auto web = servico(r, "svc-painel-web", "env-painel-prod", "painel-web", "web", 20 * Dia);
  web.Hostname = "painel-web-painel.tarv.app";
  web.URL = "https://painel-web-painel.tarv.app";
  d.releases.push_back(release(r, "rel-painel-web-1", "svc-painel-web", 1, "active", "art-painel-1",
                               digest('e'), 20 * Dia));
  d.releases.back().RollbackIneligibleReason = "active";
  // Must come before the push below, which stores a copy; the reference to the last release is
  // used at once and not kept.
  emExecucao(web, d.releases.back(), "public_edge");
  d.servicos.push_back(web);

  Reino reino;
  // The directory cannot be read, so it carries a reason and the missing permissions, and no
  // people are added.
  reino.diretorio.Available = false;
  reino.diretorio.Reason = "permissions_missing";
  reino.diretorio.Message = "o Tarv não tem permissão para ler o realm boreal";
  reino.diretorio.MissingPermissions =
      tarv::ListaOuNulo<std::string>(std::vector<std::string>{"view-users", "manage-users"});
  reino.diretorio.CanCreateUsers = false;
  d.reinos[org] = reino;
}

}  // namespace

// Acme must come first: its seeding assigns the service list whole, which would erase boreal's
// service, and it counts releases from position 0. The vectors must also be empty on entry, so a
// second call on the same `Dados` would mix old and new records.
void semear(Dados& d, const Relogio& r, int linhasDoFluxoLongo) {
  d.organizacoes.push_back(
      organizacao(r, "org-acme", "Acme Comércio", "acme", "team", "owner", 400 * Dia));
  d.organizacoes.push_back(
      organizacao(r, "org-boreal", "Boreal Dados", "boreal", "starter", "developer", 90 * Dia));
  semearAcme(d, r, linhasDoFluxoLongo);
  semearBoreal(d, r);
}

}  // namespace plataforma
