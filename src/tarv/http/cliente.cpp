#include "tarv/http/cliente.h"

#include <algorithm>
#include <memory>

#include "tarv/duracao.h"
#include "tarv/http/endereco.h"
#include "tarv/http/erros_api.h"
#include "tarv/http/fluxo.h"
#include "tarv/http/repeticao.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

constexpr std::string_view kUserAgentPadrao = "tarv-sdk-cpp";
// What `chamarSemCorpo` reads of an answer it does not use, so the connection ends cleanly.
constexpr std::size_t kDescarteMaximo = 64 * 1024;

// Header names in their usual form: "x-tarv-organization" becomes "X-Tarv-Organization". A
// name with characters outside a header token stays as it is.
std::string nomeCanonico(std::string_view nome) {
  if (!ehTokenHTTP(nome)) return std::string(nome);
  std::string saida(nome);
  bool maiuscula = true;
  for (char& c : saida) {
    c = maiuscula ? maiusculaASCII(c) : minusculaASCII(c);
    maiuscula = c == '-';
  }
  return saida;
}

// Sets `nome` to one value, replacing any earlier one.
void definir(Cabecalhos& h, std::string_view nome, std::string valor) {
  std::erase_if(h, [&](const Cabecalho& c) { return c.nome == nome; });
  h.push_back({std::string(nome), std::move(valor)});
}

// A header line cannot carry line breaks or NUL: they would forge other headers. A name is a
// token: anything else in it (a control character, a blank) makes a request no server reads
// alike.
Resultado<void> validarPedido(const PedidoHTTP& p) {
  const auto ehTokenDeMetodo = [](char c) {
    return ehLetraASCII(c) || ehDigitoASCII(c) || c == '-' || c == '_';
  };
  if (p.metodo.empty() || !std::ranges::all_of(p.metodo, ehTokenDeMetodo))
    return falha("método inválido \"" + p.metodo + "\"");
  for (const Cabecalho& c : p.cabecalhos) {
    if (!ehTokenHTTP(c.nome)) return falha("nome de cabeçalho inválido \"" + c.nome + "\"");
    if (c.valor.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return falha("valor inválido no cabeçalho " + c.nome);
  }
  return {};
}

Erro prazoEstourado(std::string_view metodo, std::string_view caminho, Duracao prazo, Erro causa) {
  Error e;
  e.Code = "PRAZO_ESTOURADO";
  e.Title = "A API não respondeu a tempo";
  e.Detail = "A chamada " + std::string(metodo) + " " + std::string(caminho) + " passou de " +
             textoDaDuracao(prazo) + ".";
  e.Retryable = true;
  return erroDaAPI(std::move(e), std::move(causa));
}

Erro respostaIlegivel(int status, std::string idDaRequisicao, std::string_view corpo, Erro causa) {
  Error e;
  e.Code = "RESPOSTA_ILEGIVEL";
  e.Title = "A API respondeu algo que não é o JSON esperado";
  e.Detail = "Status " + std::to_string(status) +
             ". Primeiros 200 bytes: " + std::string(corpo.substr(0, 200));
  e.Status = status;
  e.RequestID = std::move(idDaRequisicao);
  return erroDaAPI(std::move(e), std::move(causa));
}

// The caller's own headers of a raw request, after the client's: each name replaces the
// client's value, except the credential's, which only its own value may repeat.
Resultado<void> acrescentarProprios(Cabecalhos& h, const Cabecalhos& proprios) {
  const auto mesmoNome = [](std::string_view a, std::string_view b) {
    return iguaisSemCaixaASCII(a, b);
  };
  std::vector<std::string> trocados;
  for (const Cabecalho& c : proprios) {
    const std::string nome = nomeCanonico(c.nome);
    if (mesmoNome(nome, "Authorization")) {
      const auto atual = std::ranges::find(h, std::string("Authorization"), &Cabecalho::nome);
      if (atual == h.end() || atual->valor != c.valor) return falha(ErrCredencialSobrescrita);
      continue;
    }
    if (std::ranges::find(trocados, nome) == trocados.end()) {
      std::erase_if(h, [&](const Cabecalho& x) { return mesmoNome(x.nome, nome); });
      trocados.push_back(nome);
    }
    h.push_back({nome, c.valor});
  }
  return {};
}

bool ehPontoDoCaminho(std::string_view segmento) {
  return segmento == "." || segmento == "..";
}

}  // namespace

TokenSource StaticToken(std::string credencial) {
  return [credencial = std::move(credencial)](const Contexto&, Prazo) -> Resultado<std::string> {
    return credencial;
  };
}

CallOption WithQuery(std::string chave, std::optional<std::string> valor) {
  return [chave = std::move(chave), valor = std::move(valor)](Chamada& c) {
    if (!valor) return;
    if (!c.consulta) c.consulta.emplace();
    (*c.consulta)[chave] = {*valor};
  };
}

CallOption WithQuery(std::string chave, std::optional<int64_t> valor) {
  if (!valor) return WithQuery(std::move(chave), std::nullopt);
  return WithQuery(std::move(chave), std::optional<std::string>(std::to_string(*valor)));
}

CallOption WithQuery(std::string, std::nullopt_t) {
  return [](Chamada&) {};
}

CallOption WithOrganization(std::string organizacao) {
  return [organizacao = std::move(organizacao)](Chamada& c) { c.organizacao = organizacao; };
}

CallOption WithIdempotencyKey(std::string chave) {
  return [chave = std::move(chave)](Chamada& c) { c.idempotencia = chave; };
}

CallOption WithLastEventID(std::string id) {
  return [id = std::move(id)](Chamada& c) { c.ultimoEvento = id; };
}

CallOption WithoutTimeout() {
  return [](Chamada& c) { c.semPrazo = true; };
}

CallOption WithDeadline(Cronometro::time_point limite) {
  return [limite](Chamada& c) { c.limite = limite; };
}

Resultado<Client> New(std::string_view base, TokenSource token, std::string organizacao,
                      Duracao prazo, std::shared_ptr<const ClienteHTTP> http,
                      std::string userAgent) {
  if (soEspacosASCII(base)) return falha("tarv: BaseURL é obrigatória");
  base = semBarrasFinais(base);
  auto esquema = esquemaDoEndereco(base);
  if (!esquema) return falha(Erro::embrulhar(esquema.error(), "tarv: BaseURL inválida: "));
  if (*esquema != "http" && *esquema != "https")
    return falha("tarv: BaseURL precisa ser http ou https, e é \"" + *esquema + "\"");
  auto analisada = partesDaBase(base);
  if (!analisada) return falha(Erro::embrulhar(analisada.error(), "tarv: BaseURL inválida: "));
  Client c;
  c.raiz_ = std::move(analisada->raiz);
  c.caminhoBase_ = std::move(analisada->caminho);
  c.consultaBase_ = std::move(analisada->consulta);
  c.token_ = std::move(token);
  c.org_ = std::move(organizacao);
  c.prazo_ = prazo == Duracao::zero() ? kPrazoPadrao : prazo;
  c.http_ = http ? std::move(http) : std::make_shared<const ClienteCurl>();
  c.userAgent_ = userAgent.empty() ? std::string(kUserAgentPadrao) : std::move(userAgent);
  return c;
}

Erro identificadorIlegivel(std::string_view oQue, std::string_view identificador) {
  Error e;
  e.Code = "RESPOSTA_ILEGIVEL";
  e.Title = "A API respondeu um identificador que não cabe num caminho";
  e.Detail = std::string(oQue) + " \"" + std::string(identificador) + "\"";
  return erroDaAPI(std::move(e));
}

Resultado<void> identificadorDaResposta(std::string_view oQue, std::string_view identificador) {
  if (ehPontoDoCaminho(identificador)) return falha(identificadorIlegivel(oQue, identificador));
  return {};
}

Resultado<RespostaHTTP> Client::executar(const Contexto& ctx, std::string_view metodo,
                                         std::string_view caminho, std::optional<std::string> corpo,
                                         std::string_view aceita, const Opcoes& opcoes) const {
  TRY(resposta, enviar(ctx, metodo, caminho, std::move(corpo), aceita, opcoes));
  const int status = resposta.status();
  if (status >= 200 && status <= 299) return resposta;
  Erro erro = erroDaResposta(resposta);
  // The platform's error as it is, with the attempts it took to get it.
  if (const auto& t = resposta.tentativas()) return falha(comTentativas(std::move(erro), *t));
  return falha(std::move(erro));
}

Resultado<RespostaHTTP> Client::enviar(const Contexto& ctx, std::string_view metodo,
                                       std::string_view caminhoEConsulta,
                                       std::optional<std::string> corpo, std::string_view aceita,
                                       const Opcoes& opcoes, const Cabecalhos& proprios,
                                       bool daOrigem) const {
  // Only a raw request carries its own query in the path.
  const std::size_t interrogacao = caminhoEConsulta.find('?');
  const std::string_view caminho = caminhoEConsulta.substr(0, interrogacao);
  const bool temConsultaPropria = interrogacao != std::string_view::npos;
  // The one place every path passes: whatever made an identifier "." or "..", it is not sent.
  if (auto ponto = segmentoDePonto(caminho))
    return falha(Erro::comCarga(IdentificadorDePonto{*ponto},
                                "tarv: identificador inválido: \"" + *ponto + "\""));
  Chamada chamada;
  for (const CallOption& opcao : opcoes)
    if (opcao) opcao(chamada);

  PedidoHTTP pedido;
  pedido.metodo = std::string(metodo);
  pedido.url = raiz_ + (daOrigem ? "" : caminhoBase_) + std::string(caminho);
  std::string consulta(temConsultaPropria ? caminhoEConsulta.substr(interrogacao + 1) : "");
  if (chamada.consulta && !chamada.consulta->empty())
    consulta += (consulta.empty() ? "" : "&") + codificarConsulta(*chamada.consulta);
  else if (!temConsultaPropria && !consultaBase_.empty())
    consulta = consultaBase_;
  if (!consulta.empty()) pedido.url += "?" + consulta;

  const Duracao duracao = chamada.prazo != Duracao::zero() ? chamada.prazo : prazo_;
  Prazo prazo;
  if (!chamada.semPrazo)
    prazo = Cronometro::now() + std::chrono::duration_cast<Cronometro::duration>(duracao);
  if (chamada.limite && (!prazo || *chamada.limite < *prazo)) prazo = chamada.limite;

  Cabecalhos& h = pedido.cabecalhos;
  definir(h, "Accept", std::string(aceita));
  definir(h, "User-Agent", userAgent_);
  if (corpo) definir(h, "Content-Type", std::string(kTipoJSON));
  if (token_) {
    auto credencial = token_(ctx, prazo);
    if (!credencial)
      return falha(Erro::embrulhar(credencial.error(), "tarv: credencial indisponível: "));
    if (!credencial->empty()) definir(h, "Authorization", "Bearer " + *credencial);
  }
  const std::string& org = !chamada.organizacao.empty() ? chamada.organizacao : org_;
  if (!org.empty()) definir(h, "X-Tarv-Organization", org);
  if (!chamada.idempotencia.empty()) definir(h, "Idempotency-Key", chamada.idempotencia);
  if (!chamada.ultimoEvento.empty()) definir(h, "Last-Event-ID", chamada.ultimoEvento);
  for (const auto& [nome, valores] : chamada.cabecalhos)
    for (const std::string& valor : valores) h.push_back({nomeCanonico(nome), valor});
  TRYV(acrescentarProprios(h, proprios));
  pedido.corpo = std::move(corpo);

  if (auto valido = validarPedido(pedido); !valido)
    return falha(Erro::comCausa(
        "tarv: requisição não pôde ser montada: " + valido.error().mensagem(), ErrPedidoNaoSaiu));

  if (!chamada.semPrazo)
    pedido.prazoDaTentativa = std::chrono::duration_cast<Cronometro::duration>(duracao);
  pedido.limite = chamada.limite;
  auto resposta = http_->enviar(ctx, prazo, std::move(pedido));
  if (!resposta && prazo && !ctx.cancelado() && resposta.error().contem(ErrPrazoEsgotado))
    return falha(prazoEstourado(metodo, caminho, duracao, resposta.error()));
  return resposta;
}

Resultado<RespostaCrua> Client::Requisitar(const Contexto& ctx, const PedidoCru& pedido,
                                           const Opcoes& opcoes) const {
  std::string alvo = pedido.Caminho.substr(0, pedido.Caminho.find('#'));
  bool daOrigem = false;
  TRY(esquema, esquemaDoEndereco(pedido.Caminho));
  if (!esquema.empty()) {
    // The origin is checked and the target taken from one reading of the address, so no
    // spelling can pass the check as ours and then be sent as something else.
    TRY(lido, lerEndereco(pedido.Caminho));
    TRY(nossa, origemDoEndereco(raiz_));
    if (lido.origem != nossa)
      return falha(
          Erro::comCarga(OutraOrigem{lido.origem},
                         "tarv: " + lido.origem + " não é a origem da API (" + nossa + ")"));
    alvo = std::move(lido.alvo);
    daOrigem = true;
  }
  TRY(resposta, enviar(ctx, pedido.Metodo, alvo, pedido.Corpo, kTipoJSON, opcoes, pedido.Cabecalhos,
                       daOrigem));
  RespostaCrua crua{.Status = resposta.status(), .Cabecalhos = resposta.cabecalhos(), .Corpo = {}};
  if (auto lido = resposta.lerInteira(crua.Corpo, kCorpoMaximo, "o corpo da resposta"); !lido) {
    if (lido.error().contem(ErrLimiteExcedido)) return falha(std::move(lido.error()));
    return falha(Erro::embrulhar(lido.error(), "tarv: resposta interrompida: "));
  }
  return crua;
}

Resultado<void> Client::chamarDecodificando(
    const Contexto& ctx, std::string_view metodo, std::string_view caminho,
    std::optional<std::string> corpo,
    const std::function<Resultado<void>(std::string_view)>& decodificar,
    const Opcoes& opcoes) const {
  TRY(resposta, executar(ctx, metodo, caminho, std::move(corpo), kTipoJSON, opcoes));
  if (resposta.status() == 204) return {};
  std::string texto;
  if (auto lido = resposta.lerInteira(texto, kCorpoMaximo, "o corpo da resposta"); !lido) {
    if (lido.error().contem(ErrLimiteExcedido)) return falha(std::move(lido.error()));
    return falha(Erro::embrulhar(lido.error(), "tarv: resposta interrompida: "));
  }
  const int status = resposta.status();
  std::string idDaRequisicao = resposta.cabecalho("X-Request-Id");
  // The transfer and its deadline end here; only the text is needed from now on.
  resposta.fechar();
  if (soEspacosASCII(texto)) return {};
  if (auto decodificado = decodificar(texto); !decodificado)
    return falha(respostaIlegivel(status, std::move(idDaRequisicao), texto, decodificado.error()));
  return {};
}

Resultado<void> Client::descartandoResposta(const Contexto& ctx, std::string_view metodo,
                                            std::string_view caminho,
                                            std::optional<std::string> corpo,
                                            const Opcoes& opcoes) const {
  TRY(resposta, executar(ctx, metodo, caminho, std::move(corpo), kTipoJSON, opcoes));
  std::string descartado;
  (void)resposta.lerAte(descartado, kDescarteMaximo);
  return {};
}

Resultado<Stream> Client::abrirFluxo(const Contexto& ctx, std::string_view metodo,
                                     std::string_view caminho, const Opcoes& opcoes) const {
  // The call's deadline holds until the answer's headers; the body then flows for as long as
  // it lasts.
  TRY(resposta, executar(ctx, metodo, caminho, std::nullopt, kTipoFluxo, opcoes));
  Chamada chamada;
  for (const CallOption& opcao : opcoes)
    if (opcao) opcao(chamada);
  resposta.dispensarPrazo(chamada.limite);
  return Stream(fonteDaResposta(std::move(resposta)));
}

}  // namespace tarv
