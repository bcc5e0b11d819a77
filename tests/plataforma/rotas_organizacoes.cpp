// GET /organizations: the caller's organizations; the one listing that needs no scope.
#include <algorithm>

#include "api.h"

namespace plataforma {

namespace {

void listar(Chamada& c) {
  tarv::ListOrganizationsResponse r;
  r.Items.presente = true;
  for (const auto& o : c.dados.organizacoes)
    if (std::find(c.quem.organizacoes.begin(), c.quem.organizacoes.end(), o.ID) !=
        c.quem.organizacoes.end())
      r.Items.push_back(o);
  responder(c, 200, r);
}

}  // namespace

void rotasDeOrganizacoes(std::vector<Rota>& rotas) {
  rotas.push_back({"GET", Molde("/organizations"), Escopo::Livre, listar});
}

}  // namespace plataforma
