// The ways a route answers: records, problems, not-found, and the start of long work.
#include "api.h"
#include "plataforma.h"

namespace plataforma {

// Tells an absent parameter (nullopt) from one that is present but empty, which `get_param_value`
// alone would not.
std::optional<std::string> Chamada::consulta(const std::string& chave) const {
  if (!req.has_param(chave)) return std::nullopt;
  return req.get_param_value(chave);
}

void problema(Chamada& c, int status, tarv::Problem p) {
  responderProblema(c.res, status, std::move(p));
}

void problema(Chamada& c, int status, std::string code, std::string title,
              std::optional<std::string> detail) {
  tarv::Problem p;
  p.Code = std::move(code);
  p.Title = std::move(title);
  p.Detail = std::move(detail);
  problema(c, status, std::move(p));
}

// Only builds the problem; the caller picks the status and sends it, for example with 422 when an
// environment is created.
tarv::Problem problemaDeCampo(std::string field, std::string message) {
  tarv::Problem p;
  p.Code = "ENTRADA_INVALIDA";
  p.Title = "A entrada tem campos inválidos";
  tarv::ProblemFieldsItem item;
  item.Field = std::move(field);
  item.Message = std::move(message);
  p.Fields.push_back(std::move(item));
  return p;
}

void naoEncontrado(Chamada& c, std::string codigo, std::string_view oQue, const std::string& id) {
  tarv::Problem p;
  p.Code = std::move(codigo);
  p.Title = "Não encontrado";
  p.Detail = std::string(oQue) + " \"" + id + "\" não existe nesta organização.";
  problema(c, 404, std::move(p));
}

// Stores the operation before returning it, so what the caller sets through the reference
// afterwards, such as `ResourceID` or `erro`, changes the stored one. `etapas` must hold at least
// one stage, because the first supplies the initial status.
OperacaoViva& iniciarOperacao(Chamada& c, std::string kind, std::string resourceType,
                              std::string resourceId, std::vector<Etapa> etapas) {
  const auto& relogio = c.plataforma.relogio();
  OperacaoViva op;
  op.registro.ID = c.dados.novoId("op");
  op.registro.Kind = std::move(kind);
  // The first stage is copied here, before `etapas` is moved into the operation below.
  op.registro.Status = etapas.front().status;
  op.registro.DisplayStatus = etapas.front().exibicao;
  op.registro.Progress = etapas.front().progresso;
  op.registro.OrganizationID = c.org;
  op.registro.ResourceType = std::move(resourceType);
  op.registro.ResourceID = std::move(resourceId);
  op.registro.Attempt = 1;
  op.registro.MaxAttempts = 3;
  // One reading of the clock serves both the pace of the stages and the creation date, so the two
  // agree.
  op.inicio = relogio.agora();
  op.registro.CreatedAt = relogio.rfc3339(op.inicio);
  op.etapas = std::move(etapas);
  c.dados.operacoes.push_back(std::move(op));
  // `op` has been moved from by now, so the reference has to come from the container.
  return c.dados.operacoes.back();
}

}  // namespace plataforma
