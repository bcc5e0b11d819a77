#include "tarv/cliente.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "tarv/duracao.h"
#include "tarv/erros_api.h"
#include "tarv/fluxo.h"

namespace tarv {

namespace {

constexpr std::string_view kUserAgentPadrao = "tarv-sdk-cpp";
// What `chamarSemCorpo` reads of an answer it does not use, so the connection ends cleanly.
constexpr std::size_t kDescarteMaximo = 64 * 1024;
// The largest answer decoded into a record.
constexpr std::size_t kCorpoMaximo = 64 * 1024 * 1024;

bool ehEspaco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool emBranco(std::string_view s) {
  return std::ranges::all_of(s, ehEspaco);
}

bool ehLetra(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ehDigito(char c) {
  return c >= '0' && c <= '9';
}
bool naoReservado(char c) {
  return ehLetra(c) || ehDigito(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

std::string escapar(std::string_view s, bool (*mantem)(char), bool espacoComoMais) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string saida;
  saida.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (mantem(c)) {
      saida += c;
    } else if (c == ' ' && espacoComoMais) {
      saida += '+';
    } else {
      saida += '%';
      saida += kHex[b >> 4];
      saida += kHex[b & 0xF];
    }
  }
  return saida;
}

bool mantemNoSegmento(char c) {
  return naoReservado(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
}

// Header names in their usual form: "x-tarv-organization" becomes "X-Tarv-Organization". A
// name with characters outside a header token stays as it is.
std::string nomeCanonico(std::string_view nome) {
  const auto ehToken = [](char c) {
    return ehLetra(c) || ehDigito(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  };
  if (nome.empty() || !std::ranges::all_of(nome, ehToken)) return std::string(nome);
  std::string saida(nome);
  bool maiuscula = true;
  for (char& c : saida) {
    c = maiuscula ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    maiuscula = c == '-';
  }
  return saida;
}

// Sets `nome` to one value, replacing any earlier one.
void definir(Cabecalhos& h, std::string_view nome, std::string valor) {
  // The comparison is exact, so callers must pass the name in its usual form, as the literals in
  // enviar are.
  std::erase_if(h, [&](const Cabecalho& c) { return c.nome == nome; });
  h.push_back({std::string(nome), std::move(valor)});
}

// A header line cannot carry line breaks or NUL: they would forge other headers.
Resultado<void> validarPedido(const PedidoHTTP& p) {
  const auto ehTokenDeMetodo = [](char c) {
    return ehLetra(c) || ehDigito(c) || c == '-' || c == '_';
  };
  if (p.metodo.empty() || !std::ranges::all_of(p.metodo, ehTokenDeMetodo))
    return falha("método inválido \"" + p.metodo + "\"");
  for (const Cabecalho& c : p.cabecalhos) {
    if (c.nome.empty() || c.nome.find_first_of(": \t\r\n") != std::string::npos)
      return falha("nome de cabeçalho inválido \"" + c.nome + "\"");
    if (c.valor.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return falha("valor inválido no cabeçalho " + c.nome);
  }
  return {};
}

// The scheme of an address the way URL parsers read it: letters first, then letters, digits,
// "+", "-" or "."; ending at ":". Empty when the address has none.
Resultado<std::string> esquemaDe(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (ehLetra(c)) continue;
    if (ehDigito(c) || c == '+' || c == '-' || c == '.') {
      if (i == 0) return std::string();
      continue;
    }
    if (c == ':') {
      if (i == 0) return falha("falta o esquema do endereço");
      std::string esquema(s.substr(0, i));
      for (char& x : esquema) x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
      return esquema;
    }
    return std::string();
  }
  return std::string();
}

struct LiberaURL {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string parte(CURLU* u, CURLUPart qual) {
  char* valor = nullptr;
  if (curl_url_get(u, qual, &valor, 0) != CURLUE_OK || !valor) return "";
  std::string s(valor);
  curl_free(valor);
  return s;
}

struct Base {
  std::string raiz, caminho, consulta;
};

// Whether the address can be read at all before its scheme is judged: no control characters,
// and no ":" in a first path segment of an address without scheme.
Resultado<std::string> esquemaLegivel(std::string_view endereco) {
  if (std::ranges::any_of(endereco,
                          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return falha("caractere de controle no endereço");
  TRY(esquema, esquemaDe(endereco));
  if (esquema.empty()) {
    const std::string_view primeiro = endereco.substr(0, endereco.find('/'));
    if (primeiro.find(':') != std::string_view::npos)
      return falha("o primeiro segmento do caminho não pode ter \":\"");
  }
  return esquema;
}

// An http or https address split into what the request URLs are built from.
Resultado<Base> analisarBase(std::string_view endereco) {
  std::unique_ptr<CURLU, LiberaURL> u(curl_url());
  if (!u) return falha("sem memória");
  const std::string texto(endereco);
  const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, texto.c_str(), CURLU_PATH_AS_IS);
  if (rc != CURLUE_OK) return falha(curl_url_strerror(rc));

  Base b;
  b.raiz = parte(u.get(), CURLUPART_SCHEME) + "://";
  const std::string usuario = parte(u.get(), CURLUPART_USER);
  const std::string senha = parte(u.get(), CURLUPART_PASSWORD);
  if (!usuario.empty() || !senha.empty())
    b.raiz += usuario + (senha.empty() ? "" : ":" + senha) + "@";
  b.raiz += parte(u.get(), CURLUPART_HOST);
  if (const std::string porta = parte(u.get(), CURLUPART_PORT); !porta.empty())
    b.raiz += ":" + porta;
  b.caminho = parte(u.get(), CURLUPART_PATH);
  // The parser reports "/" for an address without a path; trailing slashes are gone by now,
  // so a lone "/" here was never written.
  const std::string_view semConsulta = endereco.substr(0, endereco.find_first_of("?#"));
  if (b.caminho == "/" && !semConsulta.ends_with('/')) b.caminho.clear();
  b.consulta = parte(u.get(), CURLUPART_QUERY);
  return b;
}

// `causa` stays attached beneath the API error, so the transport's own reason is not lost.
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
  // substr stops at the end of a shorter body, so an answer of 12 bytes is quoted whole.
  e.Detail = "Status " + std::to_string(status) +
             ". Primeiros 200 bytes: " + std::string(corpo.substr(0, 200));
  e.Status = status;
  e.RequestID = std::move(idDaRequisicao);
  return erroDaAPI(std::move(e), std::move(causa));
}

}  // namespace

TokenSource StaticToken(std::string credencial) {
  // The closure owns the text and hands out a copy on each call; the context and the deadline play
  // no part.
  return [credencial = std::move(credencial)](const Contexto&, Prazo) -> Resultado<std::string> {
    return credencial;
  };
}

CallOption WithQuery(std::string chave, std::optional<std::string> valor) {
  return [chave = std::move(chave), valor = std::move(valor)](Chamada& c) {
    // An absent value must not even create the map: enviar falls back to the base address's query
    // when no option has added one.
    if (!valor) return;
    if (!c.consulta) c.consulta.emplace();
    (*c.consulta)[chave] = {*valor};
  };
}

CallOption WithQuery(std::string chave, std::optional<int64_t> valor) {
  // The std::nullopt here selects the overload that does nothing.
  if (!valor) return WithQuery(std::move(chave), std::nullopt);
  return WithQuery(std::move(chave), std::optional<std::string>(std::to_string(*valor)));
}

// Needed as an exact match: std::nullopt converts equally well to both optional types, so a call
// passing it would otherwise be ambiguous.
CallOption WithQuery(std::string, std::nullopt_t) {
  return [](Chamada&) {};
}

CallOption WithOrganization(std::string organizacao) {
  return [organizacao = std::move(organizacao)](Chamada& c) { c.organizacao = organizacao; };
}

CallOption WithIdempotencyKey(std::string chave) {
  // The key is copied out, not moved, because an option may run more than once: abrirFluxo applies
  // the same list a second time.
  return [chave = std::move(chave)](Chamada& c) { c.idempotencia = chave; };
}

CallOption WithLastEventID(std::string id) {
  return [id = std::move(id)](Chamada& c) { c.ultimoEvento = id; };
}

CallOption WithoutTimeout() {
  // This drops the timeout alone; an instant set by WithDeadline still bounds the call.
  return [](Chamada& c) { c.semPrazo = true; };
}

CallOption WithDeadline(Relogio::time_point limite) {
  return [limite](Chamada& c) { c.limite = limite; };
}

std::string NormalizarBase(std::string_view endereco) {
  while (endereco.ends_with('/')) endereco.remove_suffix(1);
  std::string base(endereco);
  if (!base.ends_with("/api/v1")) base += "/api/v1";
  return base;
}

std::string segmento(std::string_view identificador) {
  return escapar(identificador, mantemNoSegmento, false);
}

std::string codificarConsulta(const Valores& valores) {
  std::string saida;
  for (const auto& [chave, lista] : valores) {
    for (const std::string& valor : lista) {
      if (!saida.empty()) saida += '&';
      saida += escapar(chave, naoReservado, true);
      saida += '=';
      saida += escapar(valor, naoReservado, true);
    }
  }
  return saida;
}

Resultado<Client> New(std::string_view base, TokenSource token, std::string organizacao,
                      Duracao prazo, std::shared_ptr<const ClienteHTTP> http,
                      std::string userAgent) {
  if (emBranco(base)) return falha("tarv: BaseURL é obrigatória");
  while (base.ends_with('/')) base.remove_suffix(1);
  auto esquema = esquemaLegivel(base);
  if (!esquema) return falha(Erro::embrulhar(esquema.error(), "tarv: BaseURL inválida: "));
  if (*esquema != "http" && *esquema != "https")
    return falha("tarv: BaseURL precisa ser http ou https, e é \"" + *esquema + "\"");
  auto analisada = analisarBase(base);
  if (!analisada) return falha(Erro::embrulhar(analisada.error(), "tarv: BaseURL inválida: "));
  Client c;
  c.raiz_ = std::move(analisada->raiz);
  c.caminhoBase_ = std::move(analisada->caminho);
  c.consultaBase_ = std::move(analisada->consulta);
  c.token_ = std::move(token);
  c.org_ = std::move(organizacao);
  c.prazo_ = prazo == Duracao::zero() ? kPrazoPadrao : prazo;
  c.http_ = http ? std::move(http) : std::make_shared<const ClienteHTTP>();
  c.userAgent_ = userAgent.empty() ? std::string(kUserAgentPadrao) : std::move(userAgent);
  return c;
}

Resultado<RespostaHTTP> Client::executar(const Contexto& ctx, std::string_view metodo,
                                         std::string_view caminho, std::optional<std::string> corpo,
                                         std::string_view aceita, const Opcoes& opcoes) const {
  Chamada chamada;
  for (const CallOption& opcao : opcoes)
    if (opcao) opcao(chamada);

  PedidoHTTP pedido;
  pedido.metodo = std::string(metodo);
  pedido.url = raiz_ + caminhoBase_ + std::string(caminho);
  if (chamada.consulta && !chamada.consulta->empty())
    pedido.url += "?" + codificarConsulta(*chamada.consulta);
  else if (!consultaBase_.empty())
    pedido.url += "?" + consultaBase_;

  const Duracao duracao = chamada.prazo != Duracao::zero() ? chamada.prazo : prazo_;
  Prazo prazo;
  if (!chamada.semPrazo)
    prazo = Relogio::now() + std::chrono::duration_cast<Relogio::duration>(duracao);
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
  pedido.corpo = std::move(corpo);

  if (auto valido = validarPedido(pedido); !valido)
    return falha(Erro::embrulhar(valido.error(), "tarv: requisição não pôde ser montada: "));

  auto resposta = http_->enviar(ctx, prazo, std::move(pedido));
  if (!resposta) {
    if (prazo && !ctx.cancelado() && Relogio::now() >= *prazo)
      return falha(prazoEstourado(metodo, caminho, duracao, resposta.error()));
    return resposta;
  }
  const int status = resposta->status();
  if (status >= 200 && status <= 299) return resposta;
  return falha(erroDaResposta(*resposta));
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
  if (emBranco(texto)) return {};
  if (auto decodificado = decodificar(texto); !decodificado)
    return falha(respostaIlegivel(status, std::move(idDaRequisicao), texto, decodificado.error()));
  return {};
}

Resultado<void> Client::descartandoResposta(const Contexto& ctx, std::string_view metodo,
                                            std::string_view caminho,
                                            std::optional<std::string> corpo,
                                            const Opcoes& opcoes) const {
  TRY(resposta, executar(ctx, metodo, caminho, std::move(corpo), kTipoJSON, opcoes));
  // The read's outcome is ignored: the status has already shown success, and a failure while
  // draining must not turn it into an error.
  std::string descartado;
  (void)resposta.lerAte(descartado, kDescarteMaximo);
  return {};
}

Resultado<Stream> Client::abrirFluxo(const Contexto& ctx, std::string_view metodo,
                                     std::string_view caminho, const Opcoes& opcoes) const {
  // The call's deadline holds until the answer's headers; the body then flows for as long as
  // it lasts.
  TRY(resposta, executar(ctx, metodo, caminho, std::nullopt, kTipoFluxo, opcoes));
  // executar keeps its Chamada to itself, so the options are applied again to learn the limit.
  // They must therefore give the same settings each time they run.
  Chamada chamada;
  for (const CallOption& opcao : opcoes)
    if (opcao) opcao(chamada);
  // Swaps the call's deadline for the caller's limit, or for none when no limit was set; otherwise
  // the 30 s default would cut a long stream.
  resposta.dispensarPrazo(chamada.limite);
  // The answer moves into the stream, which from here on owns the connection's reading side.
  return Stream(fonteDaResposta(std::move(resposta)));
}

}  // namespace tarv
