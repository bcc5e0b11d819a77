/*
 * Turns the platform's listings into the rows that completion offers. buscarNomes picks one helper
 * by the kind of list; the helper asks opcoes for call options, makes its requests and flattens
 * each item into a NomeOferecido of identifier, label, state and date. opcoes must run again
 * before each request, because it measures the time left at that moment; this is how a chain of
 * requests stays under one deadline. Errors travel back as a failed Resultado, except in
 * ambientes, which keeps the rows it already has when time runs out.
 */
#include "cli/nomes_da_plataforma.h"

#include <algorithm>
#include <unordered_set>

#include "tarv/instante.h"

namespace tarv::cli {

namespace {

// The organization option and a deadline of what is left of the completion's time; past it,
// the error that sends the completion to its stale entry.
Resultado<tarv::Opcoes> opcoes(const std::string& organizacao, const PrazoDaCompletacao& prazo,
                               tarv::Opcoes extras = {}) {
  // The clock is read once, so the check below and the deadline given to the call agree on the
  // same remainder.
  const auto resta = prazo.resta();
  if (resta <= std::chrono::milliseconds(0)) return falha("tarv: tempo da completação esgotado");
  tarv::Opcoes o = std::move(extras);
  if (!organizacao.empty()) o.push_back(tarv::WithOrganization(organizacao));
  // The remainder is captured by value because the option runs after this function has returned. A
  // positive remainder under a millisecond is raised to 1 ms: 0.4 ms becomes 1 ms, while 250 ms
  // stays as it is.
  o.push_back([resta](tarv::Chamada& c) {
    c.prazo = std::max<tarv::Duracao>(resta, std::chrono::milliseconds(1));
  });
  return o;
}

// The first text that is not empty, copied out so that it outlives the views: {"", "api"} gives
// "api", and all empty gives "".
std::string primeiro(std::initializer_list<std::string_view> textos) {
  for (std::string_view t : textos)
    if (!t.empty()) return std::string(t);
  return "";
}

// An absent value becomes an empty view, which `primeiro` skips. The view points into the
// optional, so it must not outlive it.
template <class T>
std::string_view ou(const std::optional<T>& v) {
  return v ? std::string_view(*v) : std::string_view();
}

Resultado<std::vector<NomeOferecido>> organizacoes(const Contexto& ctx, const tarv::Client& c,
                                                   const PrazoDaCompletacao& prazo) {
  // The empty organization leaves the scope option out: this listing is what tells which
  // organizations there are.
  TRY(o, opcoes("", prazo));
  TRY(r, c.ListOrganizations(ctx, o));
  std::vector<NomeOferecido> nomes;
  for (const auto& org : r.Items) nomes.push_back({org.ID, org.Name, org.Role, org.CreatedAt});
  return nomes;
}

Resultado<std::vector<tarv::Project>> listarProjetos(const Contexto& ctx, const tarv::Client& c,
                                                     const std::string& org,
                                                     const PrazoDaCompletacao& prazo) {
  TRY(o, opcoes(org, prazo));
  TRY(r, c.ListProjects(ctx, o));
  return std::vector<tarv::Project>(std::move(r.Items));
}

Resultado<std::vector<NomeOferecido>> projetos(const Contexto& ctx, const tarv::Client& c,
                                               const std::string& org,
                                               const PrazoDaCompletacao& prazo) {
  TRY(lista, listarProjetos(ctx, c, org, prazo));
  std::vector<NomeOferecido> nomes;
  // The label prefers the display name and falls back to Name when that is absent or empty. Name
  // also goes along as the fifth value, so it is not lost behind a display name.
  for (const auto& p : lista)
    nomes.push_back(
        {p.ID, primeiro({ou(p.DisplayName), p.Name}), p.LifecycleState, p.CreatedAt, p.Name});
  return nomes;
}

// The listing of projects carries only the count of environments; each project tells its own.
// Those asked once the completion's time is up are left out: the others are still worth offering.
Resultado<std::vector<NomeOferecido>> ambientes(const Contexto& ctx, const tarv::Client& c,
                                                const std::string& org,
                                                const PrazoDaCompletacao& prazo) {
  TRY(lista, listarProjetos(ctx, c, org, prazo));
  std::vector<NomeOferecido> nomes;
  for (const auto& p : lista) {
    // Skipping a project without environments saves a request, and with it part of the shared
    // deadline.
    if (p.EnvironmentCount == 0) continue;
    auto o = opcoes(org, prazo);
    // opcoes fails only when the time is up, so leaving the loop here keeps the rows gathered so
    // far.
    if (!o) break;
    auto projeto = c.GetProject(ctx, p.ID, *o);
    // This test has to come before the next one: a call that failed with the deadline past ends
    // the loop with partial rows, while a failure with time to spare fails the whole listing.
    if (!projeto && prazo.esgotado()) break;
    if (!projeto) return falha(projeto.error());
    // Environments of different projects can share a name, so the label joins both: project `loja`
    // and environment `production` give `loja/production`.
    for (const auto& e : projeto->Environments)
      nomes.push_back({e.ID, p.Name + "/" + e.Name, primeiro({ou(e.DisplayStatus), e.Status}),
                       std::string(ou(e.CreatedAt))});
  }
  return nomes;
}

Resultado<std::vector<tarv::Service>> listarServicos(const Contexto& ctx, const tarv::Client& c,
                                                     const std::string& org,
                                                     const PrazoDaCompletacao& prazo) {
  TRY(o, opcoes(org, prazo));
  TRY(r, c.ListServices(ctx, o));
  return std::vector<tarv::Service>(std::move(r.Items));
}

Resultado<std::vector<NomeOferecido>> servicos(const Contexto& ctx, const tarv::Client& c,
                                               const std::string& org,
                                               const PrazoDaCompletacao& prazo) {
  TRY(lista, listarServicos(ctx, c, org, prazo));
  std::vector<NomeOferecido> nomes;
  for (const auto& s : lista)
    nomes.push_back({s.ID, s.Name, primeiro({s.DisplayStatus, s.Status}), s.CreatedAt, s.Name});
  return nomes;
}

// Deployments belong to services: every service's, most recent first.
Resultado<std::vector<NomeOferecido>> implantacoes(const Contexto& ctx, const tarv::Client& c,
                                                   const std::string& org,
                                                   const PrazoDaCompletacao& prazo) {
  TRY(lista, listarServicos(ctx, c, org, prazo));
  std::vector<NomeOferecido> nomes;
  for (const auto& s : lista) {
    // Running out of time or a failed request for one service fails the whole list here; no
    // partial rows are returned, unlike in ambientes.
    TRY(o, opcoes(org, prazo));
    TRY(r, c.ListDeployments(ctx, s.ID, o));
    for (const auto& d : r.Items)
      nomes.push_back({d.ID, s.Name, primeiro({d.DisplayStatus, d.Status}), d.CreatedAt});
  }
  // A date that cannot be read counts as a default Instante, so the sort always has a value to
  // compare.
  const auto instante = [](const NomeOferecido& n) {
    return tarv::lerRFC3339(n.Desde).value_or(tarv::Instante{});
  };
  // Dates are compared as instants, not as text: 10:00+02:00 is 08:00 UTC and so older than
  // 09:00Z. Being stable, the sort leaves equal instants in the order of the services.
  std::ranges::stable_sort(nomes, [&](const NomeOferecido& a, const NomeOferecido& b) {
    return instante(a) > instante(b);
  });
  return nomes;
}

// Serves two lists from the same request: the releases themselves, or the artifacts they carry
// when `artefatos` is true.
Resultado<std::vector<NomeOferecido>> releases(const Contexto& ctx, const tarv::Client& c,
                                               const std::string& org, const std::string& servico,
                                               bool artefatos, const PrazoDaCompletacao& prazo) {
  TRY(o, opcoes(org, prazo));
  TRY(r, c.ListReleases(ctx, servico, o));
  std::vector<NomeOferecido> nomes;
  std::unordered_set<std::string> vistos;
  for (const auto& rel : r.Items) {
    const std::string revisao = "revisão " + std::to_string(rel.Revision);
    if (!artefatos) {
      nomes.push_back({rel.ID, revisao, rel.Status, rel.ActivatedAt});
      continue;
    }
    // Several releases can carry the same artifact, and the first one listed gives it its label.
    // Revisions 7, 6 and 5 with artifacts A, B and A yield A as "revisão 7" and B as "revisão 6".
    // The insertion comes last in the test, so absent and empty identifiers never enter the set.
    if (!rel.ArtifactID || rel.ArtifactID->empty() || !vistos.insert(*rel.ArtifactID).second)
      continue;
    nomes.push_back({*rel.ArtifactID, revisao, rel.Status, rel.ActivatedAt});
  }
  return nomes;
}

Resultado<std::vector<NomeOferecido>> pessoas(const Contexto& ctx, const tarv::Client& c,
                                              const std::string& org,
                                              const PrazoDaCompletacao& prazo) {
  // The organization is an argument of ListRealmUsers itself, so no scope option is added; the
  // query asks for up to 100 people.
  TRY(o, opcoes("", prazo, {tarv::WithQuery("max", std::optional<int64_t>(100))}));
  TRY(r, c.ListRealmUsers(ctx, org, o));
  std::vector<NomeOferecido> nomes;
  for (const auto& u : r.Items)
    nomes.push_back({u.ID, primeiro({ou(u.Name), ou(u.Email), u.Username}), u.Access.State,
                     std::string(ou(u.CreatedAt))});
  return nomes;
}

}  // namespace

Resultado<std::vector<NomeOferecido>> buscarNomes(const Contexto& ctx, const tarv::Client& cliente,
                                                  const std::string& organizacao,
                                                  const AlvoDaCompletacao& alvo,
                                                  const PrazoDaCompletacao& prazo) {
  switch (alvo.lista) {
    case Lista::Organizacoes:
      return organizacoes(ctx, cliente, prazo);
    case Lista::Projetos:
      return projetos(ctx, cliente, organizacao, prazo);
    case Lista::Ambientes:
      return ambientes(ctx, cliente, organizacao, prazo);
    case Lista::Servicos:
      return servicos(ctx, cliente, organizacao, prazo);
    case Lista::Implantacoes:
      return implantacoes(ctx, cliente, organizacao, prazo);
    case Lista::Releases:
      return releases(ctx, cliente, organizacao, alvo.servico, false, prazo);
    case Lista::Artefatos:
      return releases(ctx, cliente, organizacao, alvo.servico, true, prazo);
    case Lista::Pessoas:
      return pessoas(ctx, cliente, organizacao, prazo);
  }
  // Reached only by a value outside the cases above. With no default case, a compiler can still
  // warn when a new Lista is left out.
  return falha("tarv: lista desconhecida");
}

}  // namespace tarv::cli
