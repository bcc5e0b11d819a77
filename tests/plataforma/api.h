// What every route of /api/v1 works with: the call (request, answer, identifiers, caller,
// organization in scope), the route table entry, and the ways to answer.
#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec.h"
#include "dados.h"
#include "falhas.h"
#include "roteador.h"

namespace plataforma {

class Plataforma;

struct Chamada {
  Plataforma& plataforma;
  Dados& dados;
  const httplib::Request& req;
  httplib::Response& res;
  // The path's identifiers, decoded, in order.
  std::vector<std::string> ids;
  // The organization in scope: the header's, or the path's for people routes.
  std::string org;
  const Identidade& quem;
  std::string pedido;
  // The fault programmed for this request, which streams honour themselves.
  const std::optional<Falha>& falha;

  const std::string& id(std::size_t i) const { return ids.at(i); }
  // The first value of a query key, or nullopt.
  std::optional<std::string> consulta(const std::string& chave) const;
};

// Where a route takes its organization from.
enum class Escopo {
  Livre,      // none needed (the organizations listing)
  Cabecalho,  // X-Tarv-Organization, required
  Caminho,    // the first identifier of the path
};

struct Rota {
  std::string metodo;
  Molde molde;
  Escopo escopo;
  std::function<void(Chamada&)> fazer;
  // The route keeps its own idempotency (it answers a replay differently).
  bool idempotenciaPropria = false;
};

// The routes of each family; the server puts them together.
void rotasDeOrganizacoes(std::vector<Rota>& rotas);
void rotasDeProjetos(std::vector<Rota>& rotas);
void rotasDeOrigem(std::vector<Rota>& rotas);
void rotasDeAmbientes(std::vector<Rota>& rotas);
void rotasDeServicos(std::vector<Rota>& rotas);
void rotasDeEntregas(std::vector<Rota>& rotas);
void rotasDeSeguranca(std::vector<Rota>& rotas);
void rotasDePessoas(std::vector<Rota>& rotas);

// A record as the JSON answer, with this status.
template <class T>
void responder(Chamada& c, int status, const T& registro) {
  c.res.status = status;
  c.res.set_content(emJSON(registro), "application/json");
}

// A JSON `Problem` answer.
void problema(Chamada& c, int status, tarv::Problem p);
void problema(Chamada& c, int status, std::string code, std::string title,
              std::optional<std::string> detail = std::nullopt);

// Decodes the request body; on failure answers 400 and gives nullopt.
template <class T>
std::optional<T> corpo(Chamada& c) {
  auto r = deJSON<T>(c.req.body);
  if (!r) {
    problema(c, 400, "CORPO_INVALIDO", "O corpo da requisição não é o JSON esperado", r.error());
    return std::nullopt;
  }
  return std::move(*r);
}

// A problem for one invalid input field.
tarv::Problem problemaDeCampo(std::string field, std::string message);

// The 404 answer: `codigo` such as "PROJETO_NAO_ENCONTRADO", `oQue` such as "O projeto".
void naoEncontrado(Chamada& c, std::string codigo, std::string_view oQue, const std::string& id);

// Long work: starts an operation and gives its reference.
OperacaoViva& iniciarOperacao(Chamada& c, std::string kind, std::string resourceType,
                              std::string resourceId, std::vector<Etapa> etapas);

}  // namespace plataforma
