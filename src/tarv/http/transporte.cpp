#include "tarv/http/transporte.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "tarv/bibliotecas.h"
#include "tarv/http/endereco.h"
#include "tarv/http/rastro.h"
#include "tarv/http/repeticao.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

struct LiberaEasy {
  void operator()(CURL* h) const { libcurl().curl_easy_cleanup(h); }
};
struct LiberaMulti {
  void operator()(CURLM* h) const { libcurl().curl_multi_cleanup(h); }
};
struct LiberaLista {
  void operator()(curl_slist* l) const { libcurl().curl_slist_free_all(l); }
};
struct LiberaPartilha {
  void operator()(CURLSH* h) const { libcurl().curl_share_cleanup(h); }
};

// Unread body bytes kept before curl is asked to pause the transfer.
constexpr std::size_t kRetencaoMaxima = 64 * 1024;
constexpr long kMaximoDeRedirecionamentos = 10;

Resultado<void> iniciarCurl() {
  // Once per process, and only when a request is about to leave.
  static const CURLcode codigo = libcurl().curl_global_init(CURL_GLOBAL_DEFAULT);
  if (codigo != CURLE_OK)
    return falha(std::string("tarv: libcurl não iniciou: ") + libcurl().curl_easy_strerror(codigo));
  return {};
}

std::string variavel(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? v : "";
}

// Failures curl reports before it opens any connection: the address or the options.
bool recusadoAntesDeSair(CURLcode codigo) {
  return codigo == CURLE_URL_MALFORMAT || codigo == CURLE_UNSUPPORTED_PROTOCOL ||
         codigo == CURLE_NOT_BUILT_IN || codigo == CURLE_BAD_FUNCTION_ARGUMENT;
}

// Failures that leave no doubt that no server saw the request.
bool semConexao(CURLcode codigo) {
  return codigo == CURLE_COULDNT_RESOLVE_PROXY || codigo == CURLE_COULDNT_RESOLVE_HOST ||
         codigo == CURLE_COULDNT_CONNECT || codigo == CURLE_SSL_CONNECT_ERROR;
}

// Failures after the request left, or may have: the connection broke or the answer was cut.
bool conexaoPerdida(CURLcode codigo) {
  return codigo == CURLE_SEND_ERROR || codigo == CURLE_RECV_ERROR || codigo == CURLE_GOT_NOTHING ||
         codigo == CURLE_PARTIAL_FILE || codigo == CURLE_HTTP2 || codigo == CURLE_HTTP2_STREAM ||
         codigo == CURLE_OPERATION_TIMEDOUT;
}

bool seraSeguido(long codigo, const Cabecalhos& bloco) {
  if (codigo != 301 && codigo != 302 && codigo != 303 && codigo != 307 && codigo != 308)
    return false;
  return !valorDoCabecalho(bloco, "Location").empty();
}

// Scheme, host and port of an address, the port always written out, so that two spellings of
// one origin compare equal.
struct Origem {
  std::string esquema, host, porta;
  // "scheme://host[:port]" as the address wrote it (the port only when it was written).
  std::string texto;
  bool operator==(const Origem& o) const {
    return esquema == o.esquema && host == o.host && porta == o.porta;
  }
};

// The origin of `destino`, read relative to `base` as a redirect's Location is.
std::optional<Origem> origemDe(const std::string& base, const std::string& destino = "") {
  std::unique_ptr<CURLU, LiberaURL> u(libcurl().curl_url());
  if (!u) return std::nullopt;
  if (libcurl().curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  if (!destino.empty() && libcurl().curl_url_set(u.get(), CURLUPART_URL, destino.c_str(),
                                                 CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  Origem o;
  o.esquema = parteDaURL(u.get(), CURLUPART_SCHEME);
  o.host = parteDaURL(u.get(), CURLUPART_HOST);
  for (std::string* s : {&o.esquema, &o.host}) *s = minusculasASCII(*s);
  o.porta = parteDaURL(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  o.texto = o.esquema + "://" + o.host;
  if (const std::string escrita = parteDaURL(u.get(), CURLUPART_PORT); !escrita.empty())
    o.texto += ":" + escrita;
  return o;
}

// Whether the address `ip` falls in `rede` ("a.b.c.d" or "a.b.c.d/bits"), both IPv4.
bool naRede(std::string_view ip, std::string_view rede) {
  const std::size_t barra = rede.find('/');
  const std::string endereco(rede.substr(0, barra));
  int bits = 32;
  if (barra != std::string_view::npos)
    bits = std::atoi(std::string(rede.substr(barra + 1)).c_str());
  in_addr a{}, b{};
  if (bits < 0 || bits > 32 || inet_pton(AF_INET, std::string(ip).c_str(), &a) != 1 ||
      inet_pton(AF_INET, endereco.c_str(), &b) != 1)
    return false;
  const uint32_t mascara = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
  return (ntohl(a.s_addr) & mascara) == (ntohl(b.s_addr) & mascara);
}

// Whether `host` is one `lista` (NO_PROXY's commas or spaces) sends past the proxy, as curl
// reads it: "*" for all; an address only by itself (or, IPv4, its network as "a.b.c.d/n"); a
// name by itself or a name it ends in at a dot (a leading dot and the case aside).
bool semProxyPara(std::string_view host, std::string_view lista) {
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  in_addr ipv4{};
  in6_addr ipv6{};
  const std::string h(host);
  const bool ehEndereco =
      inet_pton(AF_INET, h.c_str(), &ipv4) == 1 || inet_pton(AF_INET6, h.c_str(), &ipv6) == 1;
  std::size_t i = 0;
  while (i < lista.size()) {
    const std::size_t fim = std::min(lista.find_first_of(", ", i), lista.size());
    std::string_view nome = lista.substr(i, fim - i);
    i = fim + 1;
    if (nome == "*") return true;
    if (ehEndereco) {
      if (iguaisSemCaixaASCII(nome, host) || naRede(host, nome)) return true;
      continue;
    }
    if (nome.starts_with('.')) nome.remove_prefix(1);
    if (nome.empty() || nome.size() > host.size()) continue;
    const std::string_view fimDoHost = host.substr(host.size() - nome.size());
    if (iguaisSemCaixaASCII(fimDoHost, nome) &&
        (nome.size() == host.size() || host[host.size() - nome.size() - 1] == '.'))
      return true;
  }
  return false;
}

// The variable curl takes the proxy of `origem` from ("https_proxy", "HTTPS_PROXY",
// "all_proxy" or "ALL_PROXY"; "http_proxy" only in lowercase), empty when none is set or
// NO_PROXY sends it past.
std::string variavelDoProxy(const Origem& origem) {
  std::string lista = variavel("no_proxy");
  if (lista.empty()) lista = variavel("NO_PROXY");
  if (semProxyPara(origem.host, lista)) return "";
  std::vector<std::string> nomes{origem.esquema + "_proxy"};
  if (origem.esquema != "http") {
    nomes.push_back(nomes[0]);
    std::ranges::transform(nomes[1], nomes[1].begin(), maiusculaASCII);
  }
  nomes.insert(nomes.end(), {"all_proxy", "ALL_PROXY"});
  for (const std::string& nome : nomes)
    if (!variavel(nome.c_str()).empty()) return nome;
  return "";
}

// OpenSSL's verdicts (X509_V_ERR_*) that say no trusted authority signed the chain: the trust
// store is what to look at. An expired certificate or a revoked one is another matter.
bool semAutoridadeConfiavel(long veredito) {
  return veredito == 2 || veredito == 18 || veredito == 19 || veredito == 20 || veredito == 21;
}

}  // namespace

// What the calls of one client keep between them: open connections, name lookups and TLS
// sessions. The program has one thread, so the share needs no locks. Every transfer holds it,
// so it goes only after the last of them.
class Partilha {
 public:
  static Resultado<std::shared_ptr<Partilha>> nova() {
    std::unique_ptr<CURLSH, LiberaPartilha> h(libcurl().curl_share_init());
    if (!h) return falha("tarv: libcurl não criou o compartilhamento de conexões");
    for (const curl_lock_data dado :
         {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION})
      if (libcurl().curl_share_setopt(h.get(), CURLSHOPT_SHARE, dado) != CURLSHE_OK)
        return falha("tarv: libcurl recusou o compartilhamento de conexões");
    auto p = std::make_shared<Partilha>();
    p->h_ = std::move(h);
    return p;
  }
  CURLSH* get() const { return h_.get(); }

 private:
  std::unique_ptr<CURLSH, LiberaPartilha> h_;
};

class Transferencia final : public OrigemDaResposta {
 public:
  Transferencia(const Contexto& ctx, Prazo prazo, const PedidoHTTP& pedido,
                std::shared_ptr<Partilha> partilha, bool rastrear)
      : ctx_(ctx),
        prazo_(prazo),
        descricao_(pedido.metodo + " \"" + mascararSenha(pedido.url) + "\""),
        prefixo_(descricao_ + ": "),
        partilha_(std::move(partilha)) {
    if (!rastrear) return;
    rastro_ = std::make_unique<Rastro>(STDERR_FILENO);
    rastro_->pedido(pedido);
  }

  ~Transferencia() override {
    if (multi_ && easy_) libcurl().curl_multi_remove_handle(multi_.get(), easy_.get());
  }

  Transferencia(const Transferencia&) = delete;
  Transferencia& operator=(const Transferencia&) = delete;

  Resultado<void> montar(PedidoHTTP pedido, const RaizesDeConfianca& raizes) {
    easy_.reset(libcurl().curl_easy_init());
    multi_.reset(libcurl().curl_multi_init());
    if (!easy_ || !multi_) return falha(naoSaiu("libcurl não criou a transferência"));
    // libcurl sends a request again by itself when a connection it reused closes before any
    // answer: one that must not reach the server twice goes on a connection of its own.
    const bool soUmaVez = !podeRepetir(pedido, Desfecho::Perdida, 0);
    corpo_ = std::move(pedido.corpo);
    comCorpo_ = corpo_.has_value();
    url_ = std::move(pedido.url);
    iniciada_ = origemDe(url_);

    CURL* h = easy_.get();
    bool ok = true;
    const auto opcao = [&](CURLoption o, auto valor) {
      ok = ok && libcurl().curl_easy_setopt(h, o, valor) == CURLE_OK;
    };
    opcao(CURLOPT_URL, url_.c_str());
    if (partilha_) opcao(CURLOPT_SHARE, partilha_->get());
    if (soUmaVez) opcao(CURLOPT_FRESH_CONNECT, 1L);
    // "/a/../b" reaches the server as written, after redirects too.
    opcao(CURLOPT_PATH_AS_IS, 1L);
    opcao(CURLOPT_PROTOCOLS_STR, "http,https");
    // Nothing that began over TLS goes on without it.
    const bool seguro = iniciada_ && iniciada_->esquema == "https";
    opcao(CURLOPT_REDIR_PROTOCOLS_STR, seguro ? "https" : "http,https");
    opcao(CURLOPT_FOLLOWLOCATION, 1L);
    opcao(CURLOPT_MAXREDIRS, kMaximoDeRedirecionamentos);
    // Authorization stays with the host, port and scheme it was meant for.
    opcao(CURLOPT_UNRESTRICTED_AUTH, 0L);
    opcao(CURLOPT_SSL_VERIFYPEER, 1L);
    opcao(CURLOPT_SSL_VERIFYHOST, 2L);
    if (raizes.semPacote) opcao(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    if (!raizes.arquivo.empty()) opcao(CURLOPT_CAINFO, raizes.arquivo.c_str());
    if (!raizes.diretorio.empty()) opcao(CURLOPT_CAPATH, raizes.diretorio.c_str());
    opcao(CURLOPT_NOSIGNAL, 1L);
    // An abandoned transfer (interrupt, deadline) never waits for a name lookup to finish.
    opcao(CURLOPT_QUICK_EXIT, 1L);
    // One request at a time per connection, and pausing that behaves the same everywhere.
    opcao(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    opcao(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    opcao(CURLOPT_TCP_KEEPALIVE, 1L);
    opcao(CURLOPT_ERRORBUFFER, erroCurl_);
    opcao(CURLOPT_WRITEFUNCTION, &Transferencia::aoReceber);
    opcao(CURLOPT_WRITEDATA, this);
    opcao(CURLOPT_HEADERFUNCTION, &Transferencia::aoCabecalho);
    opcao(CURLOPT_HEADERDATA, this);

    const std::string& metodo = pedido.metodo;
    const bool semCorpoMasComTamanho =
        !corpo_ && (metodo == "POST" || metodo == "PUT" || metodo == "PATCH");
    if (semCorpoMasComTamanho) corpo_ = std::string();
    if (corpo_) {
      opcao(CURLOPT_POST, 1L);
      opcao(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo_->size()));
      opcao(CURLOPT_POSTFIELDS, corpo_->c_str());
      if (metodo != "POST") opcao(CURLOPT_CUSTOMREQUEST, metodo.c_str());
    } else if (metodo == "GET") {
      opcao(CURLOPT_HTTPGET, 1L);
    } else if (metodo == "HEAD") {
      // An answer to HEAD announces a body it never sends: waiting for it would last until
      // the deadline.
      opcao(CURLOPT_NOBODY, 1L);
    } else {
      opcao(CURLOPT_CUSTOMREQUEST, metodo.c_str());
    }

    if (!listar(lista_, pedido.cabecalhos, corpo_.has_value()) ||
        !listar(listaEntreOrigens_, neutros(pedido.cabecalhos), corpo_.has_value()))
      return falha(naoSaiu("sem memória para os cabeçalhos"));
    opcao(CURLOPT_HTTPHEADER, lista_.get());
    if (!ok) return falha(naoSaiu("libcurl recusou a configuração da transferência"));

    if (libcurl().curl_multi_add_handle(multi_.get(), h) != CURLM_OK)
      return falha(naoSaiu("libcurl recusou a transferência"));
    return {};
  }

  // Runs curl until the final answer's headers are in, or the transfer fails.
  Resultado<void> esperarCabecalhos() {
    auto prontos = esperarOsCabecalhos();
    if (rastro_ && prontos) rastrearResposta();
    if (rastro_ && !prontos) rastro_->falhou(prontos.error());
    return prontos;
  }

  Resultado<std::size_t> ler(char* destino, std::size_t n) override {
    auto lidos = lerDoCorpo(destino, n);
    if (rastro_ && !lidos) rastro_->falhou(lidos.error());
    if (rastro_ && lidos && *lidos == 0 && n > 0) rastro_->fim();
    return lidos;
  }

  int status() const override { return status_; }
  const Cabecalhos& cabecalhos() const override { return cabecalhos_; }
  void antesDeEsperar(std::function<void()> aviso) override { antesDeEsperar_ = std::move(aviso); }
  void dispensarPrazo(Prazo seguinte) override { prazo_ = seguinte; }
  const std::string& descricao() const override { return descricao_; }

 private:
  Resultado<void> esperarOsCabecalhos() {
    TRYV(bombear([this] { return cabecalhosProntos_; }));
    if (cabecalhosProntos_) return {};
    // Finished without a header block we recognised (no body, odd redirects): take what
    // curl knows.
    if (codigo_ != CURLE_OK) return falha(erroDaTransferencia());
    cabecalhos_ = std::move(bloco_);
    cabecalhosProntos_ = true;
    status_ = codigoDaResposta();
    return {};
  }

  void rastrearResposta() {
    char* efetivo = nullptr;
    libcurl().curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &efetivo);
    const std::string_view onde = efetivo && url_ != efetivo ? efetivo : "";
    rastro_->resposta(status_, cabecalhos_, onde);
    // Bytes that came with the head, before anyone asked for them.
    if (naoLidos() > 0) rastro_->corpo(pendente_.data() + lidos_, naoLidos());
    rastreada_ = true;
  }

  Resultado<std::size_t> lerDoCorpo(char* destino, std::size_t n) {
    if (n == 0) return 0;
    if (naoLidos() == 0) {
      if (pausado_) {
        pausado_ = false;
        // May hand back the held chunk right away, through aoReceber.
        libcurl().curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
      }
      TRYV(bombear([this] { return naoLidos() > 0; }));
    }
    if (naoLidos() > 0) {
      const std::size_t k = std::min(n, naoLidos());
      std::memcpy(destino, pendente_.data() + lidos_, k);
      lidos_ += k;
      if (lidos_ == pendente_.size()) {
        pendente_.clear();
        lidos_ = 0;
      }
      return k;
    }
    if (codigo_ != CURLE_OK) return falha(erroDaTransferencia());
    return 0;
  }

  std::size_t naoLidos() const { return pendente_.size() - lidos_; }

  static bool acrescentar(std::unique_ptr<curl_slist, LiberaLista>& lista,
                          const std::string& linha) {
    curl_slist* nova = libcurl().curl_slist_append(lista.get(), linha.c_str());
    if (!nova) return false;
    (void)lista.release();
    lista.reset(nova);
    return true;
  }

  // `cabecalhos` as curl's list, with nothing curl would add on its own: no form type, no
  // "Accept: */*", no "Expect: 100-continue".
  static bool listar(std::unique_ptr<curl_slist, LiberaLista>& lista, const Cabecalhos& cabecalhos,
                     bool comCorpo) {
    bool temTipo = false, temAceita = false;
    for (const Cabecalho& c : cabecalhos) {
      temTipo = temTipo || iguaisSemCaixaASCII(c.nome, "Content-Type");
      temAceita = temAceita || iguaisSemCaixaASCII(c.nome, "Accept");
      // "Name;" is how curl sends a header whose value is empty.
      const std::string linha = c.valor.empty() ? c.nome + ";" : c.nome + ": " + c.valor;
      if (!acrescentar(lista, linha)) return false;
    }
    return (!comCorpo || temTipo || acrescentar(lista, "Content-Type:")) &&
           (temAceita || acrescentar(lista, "Accept:")) && acrescentar(lista, "Expect:");
  }

  // The headers that say nothing of who asks, the only ones that follow a redirect to another
  // origin: the credential, the organization, an idempotency key and whatever the caller added
  // (an API key, a proxy's credential) stay with the origin they were meant for.
  static Cabecalhos neutros(const Cabecalhos& cabecalhos) {
    Cabecalhos h;
    for (const Cabecalho& c : cabecalhos)
      if (iguaisSemCaixaASCII(c.nome, "Accept") || iguaisSemCaixaASCII(c.nome, "User-Agent"))
        h.push_back(c);
    return h;
  }

  long codigoDaResposta() const {
    long codigo = 0;
    libcurl().curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &codigo);
    return codigo;
  }

  Erro erroDaTransferencia() const {
    if (!recusa_.empty()) return Erro::novo(prefixo_ + recusa_);
    const std::string detalhe = erroCurl_[0] ? erroCurl_ : libcurl().curl_easy_strerror(codigo_);
    Erro e = erroDoCodigo(detalhe);
    if (auto etapa = falhaDeConexao(detalhe))
      return Erro::comCarga(std::move(*etapa), e.mensagem(), e);
    return e;
  }

  Erro erroDoCodigo(const std::string& detalhe) const {
    // No answer at all, not even a redirect's: curl refused before sending anything.
    if (recusadoAntesDeSair(codigo_) && codigoDaResposta() == 0) return naoSaiu(detalhe);
    // After a redirect's answer, some server did see the request.
    if (semConexao(codigo_) && codigoDaResposta() == 0)
      return Erro::comCausa(prefixo_ + detalhe, ErrSemConexao);
    if (conexaoPerdida(codigo_) || semConexao(codigo_))
      return Erro::comCausa(prefixo_ + detalhe, ErrConexaoPerdida);
    return Erro::novo(prefixo_ + detalhe);
  }

  // Which step of reaching the server failed, when it is one a person can act on.
  std::optional<FalhaDeConexao> falhaDeConexao(const std::string& detalhe) const {
    using Etapa = FalhaDeConexao::Etapa;
    char* url = nullptr;
    libcurl().curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &url);
    const std::optional<Origem> origem = origemDe(url ? url : "");
    FalhaDeConexao f{.etapa = Etapa::Nome, .host = origem ? origem->host : "", .detalhe = detalhe};
    if (origem) f.variavelDoProxy = variavelDoProxy(*origem);
    long veredito = 0;
    switch (codigo_) {
      case CURLE_COULDNT_RESOLVE_HOST:
        return f;
      case CURLE_COULDNT_RESOLVE_PROXY:
        f.etapa = Etapa::Proxy;
        return f;
      case CURLE_COULDNT_CONNECT:
        f.etapa = f.variavelDoProxy.empty() ? Etapa::Conexao : Etapa::Proxy;
        return f;
      case CURLE_PEER_FAILED_VERIFICATION:
        libcurl().curl_easy_getinfo(easy_.get(), CURLINFO_SSL_VERIFYRESULT, &veredito);
        if (!semAutoridadeConfiavel(veredito)) return std::nullopt;
        f.etapa = Etapa::Certificado;
        return f;
      default:
        break;
    }
    libcurl().curl_easy_getinfo(easy_.get(), CURLINFO_HTTP_CONNECTCODE, &f.respostaDoProxy);
    if (f.variavelDoProxy.empty() || f.respostaDoProxy < 300) return std::nullopt;
    f.etapa = Etapa::Proxy;
    return f;
  }

  Erro naoSaiu(std::string_view detalhe) const {
    return Erro::comCausa(prefixo_ + std::string(detalhe), ErrPedidoNaoSaiu);
  }

  // Drives curl until `pronto` holds or the transfer ends; fails on cancellation and on the
  // deadline. The run's cancellation descriptor sits in the same poll as curl's sockets, so
  // an interrupt wakes this at once.
  Resultado<void> bombear(const std::function<bool()>& pronto) {
    for (;;) {
      if (pronto() || terminou_) return {};
      if (ctx_.cancelado()) return falha(Erro::embrulhar(ErrCancelado, prefixo_));
      const auto agora = Cronometro::now();
      if (prazo_ && agora >= *prazo_) return falha(Erro::embrulhar(ErrPrazoEsgotado, prefixo_));

      int ativos = 0;
      const CURLMcode mc = libcurl().curl_multi_perform(multi_.get(), &ativos);
      if (mc != CURLM_OK) return falha(prefixo_ + libcurl().curl_multi_strerror(mc));
      colherMensagens();
      if (pronto() || terminou_) return {};

      int espera = 1000;
      if (prazo_) {
        const auto resta =
            std::chrono::ceil<std::chrono::milliseconds>(*prazo_ - Cronometro::now()).count();
        espera = static_cast<int>(std::clamp<long long>(resta, 0, espera));
      }
      if (antesDeEsperar_) antesDeEsperar_();
      curl_waitfd extra{};
      extra.fd = ctx_.descritor();
      extra.events = CURL_WAIT_POLLIN;
      const unsigned nExtra = extra.fd >= 0 ? 1 : 0;
      const CURLMcode mp = libcurl().curl_multi_poll(multi_.get(), &extra, nExtra, espera, nullptr);
      if (mp != CURLM_OK) return falha(prefixo_ + libcurl().curl_multi_strerror(mp));
    }
  }

  void colherMensagens() {
    int restantes = 0;
    while (CURLMsg* m = libcurl().curl_multi_info_read(multi_.get(), &restantes)) {
      if (m->msg != CURLMSG_DONE) continue;
      terminou_ = true;
      codigo_ = m->data.result;
    }
  }

  static std::size_t aoReceber(char* dados, std::size_t, std::size_t n, void* eu) {
    auto& t = *static_cast<Transferencia*>(eu);
    if (!t.cabecalhosProntos_) t.tomarCabecalhos();
    if (t.naoLidos() > 0 && t.naoLidos() + n > kRetencaoMaxima) {
      t.pausado_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    t.pendente_.append(dados, n);
    // Until the head is traced, rastrearResposta takes these bytes with it.
    if (t.rastro_ && t.rastreada_) t.rastro_->corpo(dados, n);
    return n;
  }

  static std::size_t aoCabecalho(char* dados, std::size_t, std::size_t n, void* eu) {
    auto& t = *static_cast<Transferencia*>(eu);
    // Trailers and anything after the final answer's headers are not kept.
    if (t.cabecalhosProntos_) return n;
    const std::string_view linha = apararLinhaHTTP(std::string_view(dados, n));
    const std::string_view bruta(dados, n);
    if (linha.starts_with("HTTP/")) {
      t.bloco_.clear();
      return n;
    }
    if (linha.empty()) {
      const long codigo = t.codigoDaResposta();
      // Interim answers and redirects curl is about to follow are not the answer.
      if (codigo / 100 == 1) {
        t.bloco_.clear();
        return n;
      }
      if (seraSeguido(codigo, t.bloco_)) {
        // Anything but 0 here makes curl give up the transfer.
        if (!t.podeSeguir(valorDoCabecalho(t.bloco_, "Location"))) return 0;
        t.bloco_.clear();
        return n;
      }
      t.tomarCabecalhos();
      return n;
    }
    lerLinhaDeCabecalho(t.bloco_, bruta);
    return n;
  }

  // Whether curl may follow a redirect to `local`; when not, `recusa_` says why. A body stays
  // with the origin it was written for (the credentials of a renewal travel in bodies), and
  // nothing goes from https down to http.
  bool podeSeguir(const std::string& local) {
    char* atual = nullptr;
    libcurl().curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &atual);
    const std::optional<Origem> daqui = origemDe(atual ? atual : url_);
    const std::optional<Origem> destino =
        daqui ? origemDe(atual ? atual : url_, local) : std::nullopt;
    if (!daqui || !destino) {
      recusa_ = "redirecionamento recusado: o endereço do destino não pôde ser lido";
      return false;
    }
    const std::string recusado = "redirecionamento recusado para " + destino->texto + ": ";
    if (iniciada_ && iniciada_->esquema == "https" && destino->esquema != "https") {
      recusa_ = recusado + "o que começou em https não continua sem ele";
      return false;
    }
    if (comCorpo_ && !(*destino == *daqui)) {
      recusa_ = recusado + "um pedido com corpo não sai da sua origem";
      return false;
    }
    // Once the request has left its origin it goes on with the neutral headers only. curl
    // reads the list when it builds the next request, after this answer is done.
    if (iniciada_ && !(*destino == *iniciada_))
      libcurl().curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, listaEntreOrigens_.get());
    return true;
  }

  void tomarCabecalhos() {
    cabecalhos_ = std::move(bloco_);
    bloco_.clear();
    status_ = static_cast<int>(codigoDaResposta());
    cabecalhosProntos_ = true;
    // An answer that may have no body ends at its headers; bytes that a careless server sends
    // after them anyway would be read as the next answer on this connection, so it is not
    // kept.
    if (status_ == 204 || status_ == 304)
      libcurl().curl_easy_setopt(easy_.get(), CURLOPT_FORBID_REUSE, 1L);
  }

  const Contexto& ctx_;
  Prazo prazo_;
  std::string descricao_;
  std::string prefixo_;
  std::optional<Origem> iniciada_;
  // The caller gave a body (curl is handed an empty one for POST, PUT and PATCH without).
  bool comCorpo_ = false;
  // Why a redirect was refused, when one was.
  std::string recusa_;
  std::string url_;
  std::optional<std::string> corpo_;
  std::unique_ptr<curl_slist, LiberaLista> lista_;
  // What a redirect to another origin carries instead.
  std::unique_ptr<curl_slist, LiberaLista> listaEntreOrigens_;
  // Declared before the handles so that it outlives them.
  std::shared_ptr<Partilha> partilha_;
  std::unique_ptr<CURLM, LiberaMulti> multi_;
  std::unique_ptr<CURL, LiberaEasy> easy_;
  char erroCurl_[CURL_ERROR_SIZE] = {};

  Cabecalhos bloco_;
  Cabecalhos cabecalhos_;
  bool cabecalhosProntos_ = false;
  int status_ = 0;
  std::string pendente_;
  std::size_t lidos_ = 0;
  bool pausado_ = false;
  bool terminou_ = false;
  std::function<void()> antesDeEsperar_;
  CURLcode codigo_ = CURLE_OK;
  // Only when TARV_DEBUG asks for it.
  std::unique_ptr<Rastro> rastro_;
  bool rastreada_ = false;
};

void lerLinhaDeCabecalho(Cabecalhos& bloco, std::string_view bruta) {
  if (bruta.empty()) return;
  const std::string_view linha = apararLinhaHTTP(bruta);
  if ((bruta.front() == ' ' || bruta.front() == '\t') && !bloco.empty()) {
    // Appended piecewise: `" " + std::string(...)` trips a false -Wrestrict in GCC 12 at -O3.
    auto& valor = bloco.back().valor;
    valor += ' ';
    valor.append(linha);
    return;
  }
  const std::size_t dois = linha.find(':');
  if (dois == std::string_view::npos) return;
  bloco.push_back(
      {std::string(linha.substr(0, dois)), std::string(apararLinhaHTTP(linha.substr(dois + 1)))});
}

namespace {

class RespostaGuardada final : public OrigemDaResposta {
 public:
  RespostaGuardada(int status, Cabecalhos cabecalhos, std::vector<std::string> pedacos)
      : status_(status), cabecalhos_(std::move(cabecalhos)), pedacos_(std::move(pedacos)) {}

  int status() const override { return status_; }
  const Cabecalhos& cabecalhos() const override { return cabecalhos_; }
  void antesDeEsperar(std::function<void()> aviso) override { aviso_ = std::move(aviso); }

  Resultado<std::size_t> ler(char* destino, std::size_t n) override {
    while (atual_ < pedacos_.size() && lidos_ == pedacos_[atual_].size()) {
      ++atual_;
      lidos_ = 0;
      // Every piece after the first is a wait for the network.
      if (atual_ < pedacos_.size() && aviso_) aviso_();
    }
    if (atual_ >= pedacos_.size() || n == 0) return 0;
    const std::string& p = pedacos_[atual_];
    const std::size_t k = std::min(n, p.size() - lidos_);
    p.copy(destino, k, lidos_);
    lidos_ += k;
    return k;
  }

 private:
  int status_;
  Cabecalhos cabecalhos_;
  std::vector<std::string> pedacos_;
  std::size_t atual_ = 0;
  std::size_t lidos_ = 0;
  std::function<void()> aviso_;
};

}  // namespace

RespostaHTTP respostaEmMemoria(int status, Cabecalhos cabecalhos,
                               std::vector<std::string> pedacos) {
  return RespostaHTTP(
      std::make_unique<RespostaGuardada>(status, std::move(cabecalhos), std::move(pedacos)));
}

RespostaHTTP::RespostaHTTP(std::unique_ptr<OrigemDaResposta> t) : t_(std::move(t)) {}
RespostaHTTP::RespostaHTTP(RespostaHTTP&&) noexcept = default;
RespostaHTTP& RespostaHTTP::operator=(RespostaHTTP&&) noexcept = default;
RespostaHTTP::~RespostaHTTP() = default;

int RespostaHTTP::status() const {
  return t_ ? t_->status() : 0;
}

const Cabecalhos& RespostaHTTP::cabecalhos() const {
  static const Cabecalhos nenhum;
  return t_ ? t_->cabecalhos() : nenhum;
}

std::string valorDoCabecalho(const Cabecalhos& bloco, std::string_view nome) {
  for (const Cabecalho& c : bloco)
    if (iguaisSemCaixaASCII(c.nome, nome)) return c.valor;
  return "";
}

std::string RespostaHTTP::cabecalho(std::string_view nome) const {
  return valorDoCabecalho(cabecalhos(), nome);
}

Resultado<std::size_t> RespostaHTTP::ler(char* destino, std::size_t n) {
  if (!t_) return 0;
  return t_->ler(destino, n);
}

Resultado<void> RespostaHTTP::lerAte(std::string& destino, std::size_t limite) {
  std::size_t lidos = 0;
  // A body held in memory moves over whole: a large one is not held twice.
  if (destino.empty() && t_) {
    if (auto tomado = t_->tomar(limite)) {
      destino = std::move(*tomado);
      lidos = destino.size();
    }
  }
  char bloco[16 * 1024];
  while (lidos < limite) {
    TRY(n, ler(bloco, std::min(sizeof bloco, limite - lidos)));
    if (n == 0) return {};
    destino.append(bloco, n);
    lidos += n;
  }
  return {};
}

Resultado<void> RespostaHTTP::lerInteira(std::string& destino, std::size_t limite,
                                         std::string_view oQue) {
  TRYV(lerAte(destino, limite));
  char mais;
  TRY(n, ler(&mais, 1));
  if (n == 0) return {};
  destino.clear();
  destino.shrink_to_fit();
  return falha(Erro::comCausa(descricao() + (descricao().empty() ? "" : ": ") + std::string(oQue) +
                                  " passou do limite de " + textoDeMiB(limite),
                              ErrLimiteExcedido));
}

std::string textoDeMiB(std::size_t bytes) {
  return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

void RespostaHTTP::antesDeEsperar(std::function<void()> aviso) {
  if (t_) t_->antesDeEsperar(std::move(aviso));
}

void RespostaHTTP::dispensarPrazo(Prazo seguinte) {
  if (t_) t_->dispensarPrazo(seguinte);
}

const std::string& RespostaHTTP::descricao() const {
  static const std::string nenhuma;
  return t_ ? t_->descricao() : nenhuma;
}

void RespostaHTTP::fechar() {
  t_.reset();
}

Resultado<RespostaHTTP> ClienteCurl::enviar(const Contexto& ctx, Prazo prazo,
                                            PedidoHTTP pedido) const {
  TRYV(iniciarCurl());
  if (!partilha_) {
    TRY(nova, Partilha::nova());
    partilha_ = std::move(nova);
  }
  if (!raizes_) {
    const std::string arquivo = variavel("SSL_CERT_FILE");
    const std::string diretorio = variavel("SSL_CERT_DIR");
    const bool semVariaveis = arquivo.empty() && diretorio.empty();
    raizes_ = escolherRaizes(arquivo, diretorio,
                             semVariaveis && temNomeDeHash(kDiretorioDeRaizesDoSistema));
    rastrear_ = rastroPedido();
  }
  auto t = std::make_unique<Transferencia>(ctx, prazo, pedido, partilha_, rastrear_);
  TRYV(t->montar(std::move(pedido), *raizes_));
  TRYV(t->esperarCabecalhos());
  return RespostaHTTP(std::move(t));
}

}  // namespace tarv
