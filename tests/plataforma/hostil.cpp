/*
 * Lets a test queue literal answers and sends them in place of the platform's. atenderHostil
 * builds an answer from the query and body of a POST and queues it, or empties the queue on
 * DELETE. tomar later picks the first that fits a request, and responderHostil writes it out. The
 * queue has its own mutex, locked inside each method.
 */
#include "hostil.h"

#include <charconv>

#include "roteador.h"

namespace plataforma {

namespace {

bool inteiro(std::string_view s, int& destino) {
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), destino);
  return erro == std::errc() && fim == s.data() + s.size() && destino >= 0;
}

void responderAdmin(httplib::Response& res, int status, const std::string& corpo) {
  res.status = status;
  res.set_content(corpo, "application/json");
}

}  // namespace

void RespostasHostis::programar(RespostaHostil r) {
  std::lock_guard trava(mtx_);
  fila_.push_back(std::move(r));
}

void RespostasHostis::limpar() {
  std::lock_guard trava(mtx_);
  fila_.clear();
}

std::optional<RespostaHostil> RespostasHostis::tomar(std::string_view metodo,
                                                     std::string_view alvo) {
  std::lock_guard trava(mtx_);
  for (auto it = fila_.begin(); it != fila_.end(); ++it) {
    if (!it->metodo.empty() && it->metodo != metodo) continue;
    if (!alvo.starts_with(it->caminho)) continue;
    // The copy comes first because erase destroys the element. The oldest fit wins, so a later
    // answer for the same requests waits until the earlier one is used up; one with vezes at 0
    // holds it back until limpar.
    RespostaHostil r = *it;
    if (it->vezes > 0 && --it->vezes == 0) fila_.erase(it);
    return r;
  }
  return std::nullopt;
}

void atenderHostil(RespostasHostis& hostis, const httplib::Request& req, httplib::Response& res) {
  if (req.method == "DELETE") {
    hostis.limpar();
    return responderAdmin(res, 200, "{\"ok\":true}");
  }
  if (req.method != "POST") return responderAdmin(res, 400, "{\"erro\":\"use POST\"}");
  RespostaHostil r;
  r.corpo = req.body;
  const auto pos = req.target.find('?');
  const std::string_view consulta =
      pos == std::string::npos ? std::string_view{} : std::string_view(req.target).substr(pos + 1);
  for (const auto& [nome, valor] : lerFormulario(consulta)) {
    bool ok = true;
    if (nome == "caminho")
      r.caminho = valor;
    else if (nome == "metodo")
      r.metodo = valor;
    else if (nome == "status")
      ok = inteiro(valor, r.status) && r.status >= 100 && r.status <= 599;
    else if (nome == "tipo")
      r.tipo = valor;
    else if (nome == "pedido")
      r.pedido = valor;
    else if (nome == "vezes")
      ok = inteiro(valor, r.vezes);
    else
      ok = false;
    // Returns before programar, so a bad parameter leaves the queue as it was.
    if (!ok) return responderAdmin(res, 400, "{\"erro\":\"parâmetro inválido: " + nome + "\"}");
  }
  hostis.programar(std::move(r));
  responderAdmin(res, 200, "{\"ok\":true}");
}

void responderHostil(const RespostaHostil& r, httplib::Response& res) {
  if (!r.pedido.empty()) {
    // httplib keeps headers in a multimap and set_header adds to it, so without the erase an id
    // set earlier would be sent as well.
    res.headers.erase("X-Request-Id");
    res.set_header("X-Request-Id", r.pedido);
  }
  res.status = r.status;
  res.set_content(r.corpo, r.tipo);
}

}  // namespace plataforma
