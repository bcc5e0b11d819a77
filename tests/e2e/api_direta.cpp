/*
 * Builds requests from the platform's addresses and the caller's parts, and sends them through
 * pedir with the platform's CA file.
 */
#include "api_direta.h"

namespace e2e {

RespostaCrua ApiDireta::api(const std::string& metodo, const std::string& caminho,
                            std::optional<std::string> corpo, std::vector<std::string> cabecalhos,
                            const std::string& org) {
  auto& p = plataforma();
  // A platform that is not ready fails the test but does not stop this call.
  EXPECT_TRUE(p.pronta()) << p.falha();
  cabecalhos.push_back("Authorization: Bearer " + p.token());
  if (!org.empty()) cabecalhos.push_back("X-Tarv-Organization: " + org);
  // Presence decides, not content: an empty string still gets this header.
  if (corpo) cabecalhos.push_back("Content-Type: application/json");
  return pedir({metodo, p.api() + caminho, std::move(cabecalhos), std::move(corpo)},
               p.arquivoDaCA());
}

RespostaCrua ApiDireta::raiz(const std::string& metodo, const std::string& caminho,
                             std::optional<std::string> corpo,
                             std::vector<std::string> cabecalhos) {
  auto& p = plataforma();
  EXPECT_TRUE(p.pronta()) << p.falha();
  // Nothing is added to cabecalhos here, so a token or content type must come from the caller.
  return pedir({metodo, p.raiz() + caminho, std::move(cabecalhos), std::move(corpo)},
               p.arquivoDaCA());
}

}  // namespace e2e
