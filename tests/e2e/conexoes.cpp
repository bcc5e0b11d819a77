#include "conexoes.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "http_cru.h"
#include "tarv/json/leitura_impl.h"

namespace e2e {

namespace {

struct PortaRegistrada {
  int64_t porta = 0;
  static constexpr auto campos = std::tuple{tarv::campo("porta", &PortaRegistrada::porta)};
};

}  // namespace

std::vector<int64_t> portasDasRequisicoes(const PlataformaLocal& plataforma) {
  PedidoCru pedido;
  pedido.url = plataforma.raiz() + "/_plataforma/requisicoes";
  const RespostaCrua r = pedir(pedido, plataforma.arquivoDaCA());
  EXPECT_EQ(r.status, 200) << r.corpo;
  auto lidas = tarv::decodificarJSON<std::vector<PortaRegistrada>>(r.corpo);
  // Both failures here are non-fatal, so the test runs on with an empty list and conexoesUsadas
  // gives 0.
  if (!lidas) {
    ADD_FAILURE() << "registro ilegível: " << lidas.error().mensagem();
    return {};
  }
  std::vector<int64_t> portas;
  for (const auto& l : *lidas) portas.push_back(l.porta);
  return portas;
}

std::size_t conexoesUsadas(const PlataformaLocal& plataforma) {
  const auto portas = portasDasRequisicoes(plataforma);
  // The set collapses repeats: ports 5001, 5001, 5002 count as 2.
  return std::set<int64_t>(portas.begin(), portas.end()).size();
}

}  // namespace e2e
