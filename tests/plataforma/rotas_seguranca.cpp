// The vulnerability scan of the image a service runs, and its findings page by page
// (limit 1 to 200, 50 when absent; the cursor is the position of the next finding).
#include <charconv>

#include "api.h"
#include "plataforma.h"

namespace plataforma {

namespace {

// Accepts only a text that is a whole int; an empty one, trailing characters or overflow give
// nullopt, which achados turns into a 400.
std::optional<int> inteiro(const std::string& s) {
  int v = 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return v;
}

void analise(Chamada& c) {
  tarv::Service* s = c.dados.servico(c.org, c.id(0));
  if (!s) return naoEncontrado(c, "SERVICO_NAO_ENCONTRADO", "O serviço", c.id(0));
  // The stored scan is answered as it is, whatever its status.
  if (auto it = c.dados.varreduras.find(s->ID); it != c.dados.varreduras.end())
    return responder(c, 200, it->second.analise);
  // Nothing was ever scanned for what this service runs (if it runs anything).
  tarv::SecurityScan nada;
  nada.Scanned = false;
  nada.Status = "not_scanned";
  // The digest is given only when there is a current release that has one, so the caller can tell
  // which image lacks a scan.
  if (s->CurrentRelease && s->CurrentRelease->ArtifactDigest)
    nada.ArtifactDigest = *s->CurrentRelease->ArtifactDigest;
  responder(c, 200, nada);
}

void achados(Chamada& c) {
  tarv::Service* s = c.dados.servico(c.org, c.id(0));
  if (!s) return naoEncontrado(c, "SERVICO_NAO_ENCONTRADO", "O serviço", c.id(0));
  int limite = 50;
  if (auto v = c.consulta("limit")) {
    auto n = inteiro(*v);
    if (!n || *n < 1 || *n > 200)
      return problema(c, 400, problemaDeCampo("limit", "use um número de 1 a 200"));
    limite = *n;
  }
  int inicio = 0;
  if (auto v = c.consulta("cursor")) {
    auto n = inteiro(*v);
    if (!n || *n < 0) return problema(c, 400, problemaDeCampo("cursor", "cursor desconhecido"));
    inicio = *n;
  }
  // An absent severity means no filter; a present one must be one of the five, in lowercase.
  const auto severidade = c.consulta("severity");
  if (severidade && *severidade != "critical" && *severidade != "high" && *severidade != "medium" &&
      *severidade != "low" && *severidade != "unknown")
    return problema(c, 400,
                    problemaDeCampo("severity", "use critical, high, medium, low ou unknown"));

  tarv::ListServiceFindingsResponse r;
  r.Items.presente = true;
  auto it = c.dados.varreduras.find(s->ID);
  // With no scan, or one that did not scan, the list is empty and has neither ScanID nor cursor,
  // which differs from a clean scan, where ScanID is copied.
  if (it == c.dados.varreduras.end() || !it->second.analise.Scanned) return responder(c, 200, r);
  r.ScanID = it->second.analise.ScanID;
  std::vector<const tarv::SecurityFinding*> filtrados;
  for (const auto& f : it->second.achados)
    if (!severidade || f.Severity == *severidade) filtrados.push_back(&f);
  // Positions count the filtered list, so a cursor holds only while the severity stays the same
  // between pages. One past the end gives an empty page.
  for (int i = inicio; i < static_cast<int>(filtrados.size()) && i < inicio + limite; ++i)
    r.Items.push_back(*filtrados[i]);
  // With 120 findings and a limit of 50, the pages give cursors "50" and "100", and the third
  // gives none, since 150 is not below 120. An absent cursor marks the end.
  if (inicio + limite < static_cast<int>(filtrados.size()))
    r.NextCursor = std::to_string(inicio + limite);
  responder(c, 200, r);
}

}  // namespace

void rotasDeSeguranca(std::vector<Rota>& rotas) {
  rotas.push_back({"GET", Molde("/services/{}/security/scan"), Escopo::Cabecalho, analise});
  rotas.push_back({"GET", Molde("/services/{}/security/findings"), Escopo::Cabecalho, achados});
}

}  // namespace plataforma
