/*
 * Answers lookups by scanning the in-memory vectors, and tests the organization in those that
 * receive one. Environments, services and releases carry no organization, so ownership is followed
 * upward from release to service to environment to project. Null means either an unknown record or
 * another organization's. The pointers aim into the vectors, so adding an element may invalidate
 * them.
 */
#include "dados.h"

#include <cstdio>

namespace plataforma {

// One counter serves all prefixes: "dep-0007" may be followed by "op-0008". Past 9999 the number
// simply widens, and 16 bytes hold any 32-bit int.
std::string Dados::novoId(const std::string& prefixo) {
  char numero[16];
  std::snprintf(numero, sizeof numero, "%04d", ++contador);
  return prefixo + "-" + numero;
}

tarv::Project* Dados::projeto(const std::string& org, const std::string& idOuNome) {
  for (auto& p : projetos)
    if (p.OrganizationID == org && p.ID == idOuNome) return &p;
  // Names are tried after every ID has failed, so a name equal to another project's ID cannot hide
  // that project.
  for (auto& p : projetos)
    if (p.OrganizationID == org && p.Name == idOuNome) return &p;
  return nullptr;
}

const tarv::Project* Dados::projetoDoAmbiente(const tarv::Environment& a) const {
  for (const auto& p : projetos)
    if (p.ID == a.ProjectID) return &p;
  return nullptr;
}

const tarv::Environment* Dados::ambienteDoServico(const tarv::Service& s) const {
  for (const auto& a : ambientes)
    if (a.ID == s.EnvironmentID) return &a;
  return nullptr;
}

tarv::Environment* Dados::ambiente(const std::string& org, const std::string& id) {
  for (auto& a : ambientes) {
    if (a.ID != id) continue;
    const tarv::Project* p = projetoDoAmbiente(a);
    if (p && p->OrganizationID == org) return &a;
  }
  return nullptr;
}

tarv::Service* Dados::servico(const std::string& org, const std::string& idOuNome) {
  auto daOrganizacao = [&](const tarv::Service& s) {
    const tarv::Environment* a = ambienteDoServico(s);
    const tarv::Project* p = a ? projetoDoAmbiente(*a) : nullptr;
    return p && p->OrganizationID == org;
  };
  for (auto& s : servicos)
    if (s.ID == idOuNome && daOrganizacao(s)) return &s;
  for (auto& s : servicos)
    if (s.Name == idOuNome && daOrganizacao(s)) return &s;
  return nullptr;
}

PublicacaoViva* Dados::publicacao(const std::string& org, const std::string& id) {
  for (auto& p : publicacoes)
    if (p.org == org && p.registro.ID == id) return &p;
  return nullptr;
}

tarv::Release* Dados::release(const std::string& org, const std::string& id) {
  for (auto& r : releases) {
    if (r.ID != id) continue;
    for (auto& s : servicos)
      if (s.ID == r.ServiceID && servico(org, s.ID)) return &r;
  }
  return nullptr;
}

OperacaoViva* Dados::operacao(const std::string& org, const std::string& id) {
  for (auto& op : operacoes)
    if (op.registro.ID == id && op.registro.OrganizationID.value_or("") == org) return &op;
  return nullptr;
}

}  // namespace plataforma
