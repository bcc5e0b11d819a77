#include "tarv/http/repeticao.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

using namespace std::chrono;

constexpr milliseconds kPrimeiraPausa{500};
constexpr milliseconds kMaiorPausa{8000};

bool metodoRepetivel(std::string_view metodo) {
  return metodo == "GET" || metodo == "HEAD" || metodo == "PUT" || metodo == "DELETE";
}

bool pedeFluxo(const PedidoHTTP& pedido) {
  return minusculasASCII(valorDoCabecalho(pedido.cabecalhos, "Accept")).find("text/event-stream") !=
         std::string::npos;
}

// --- Retry-After dates ---

// Reads `n` digits at `pos`, or nothing.
std::optional<int> digitos(std::string_view s, std::size_t& pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!ehDigitoASCII(s[pos + i])) return std::nullopt;
    v = v * 10 + (s[pos + i] - '0');
  }
  pos += n;
  return v;
}

bool literal(std::string_view s, std::size_t& pos, std::string_view l) {
  if (s.substr(pos, l.size()) != l) return false;
  pos += l.size();
  return true;
}

std::optional<unsigned> mes(std::string_view s, std::size_t& pos) {
  static constexpr std::array<std::string_view, 12> nomes = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (unsigned i = 0; i < nomes.size(); ++i)
    if (literal(s, pos, nomes[i])) return i + 1;
  return std::nullopt;
}

struct HoraDoDia {
  int hora, minuto, segundo;
};

std::optional<HoraDoDia> horaMinutoSegundo(std::string_view s, std::size_t& pos) {
  auto h = digitos(s, pos, 2);
  if (!h || !literal(s, pos, ":")) return std::nullopt;
  auto m = digitos(s, pos, 2);
  if (!m || !literal(s, pos, ":")) return std::nullopt;
  auto seg = digitos(s, pos, 2);
  if (!seg || *h > 23 || *m > 59 || *seg > 60) return std::nullopt;
  return HoraDoDia{*h, *m, *seg};
}

std::optional<system_clock::time_point> instante(int ano, unsigned m, int dia, HoraDoDia r) {
  const year_month_day data{year{ano}, month{m}, day{static_cast<unsigned>(dia)}};
  if (!data.ok()) return std::nullopt;
  return sys_days{data} + hours{r.hora} + minutes{r.minuto} + seconds{r.segundo};
}

// "Sun, 06 Nov 1994 08:49:37 GMT", from after the day's name and ", ".
std::optional<system_clock::time_point> imfFixdate(std::string_view s, std::size_t pos) {
  auto dia = digitos(s, pos, 2);
  if (!dia || !literal(s, pos, " ")) return std::nullopt;
  auto m = mes(s, pos);
  if (!m || !literal(s, pos, " ")) return std::nullopt;
  auto ano = digitos(s, pos, 4);
  if (!ano || !literal(s, pos, " ")) return std::nullopt;
  auto r = horaMinutoSegundo(s, pos);
  if (!r || !literal(s, pos, " GMT") || pos != s.size()) return std::nullopt;
  return instante(*ano, *m, *dia, *r);
}

// "Sunday, 06-Nov-94 08:49:37 GMT": a two-digit year is of this century unless that puts it
// more than 50 years ahead.
std::optional<system_clock::time_point> rfc850(std::string_view s, std::size_t pos,
                                               system_clock::time_point agora) {
  auto dia = digitos(s, pos, 2);
  if (!dia || !literal(s, pos, "-")) return std::nullopt;
  auto m = mes(s, pos);
  if (!m || !literal(s, pos, "-")) return std::nullopt;
  auto aa = digitos(s, pos, 2);
  if (!aa || !literal(s, pos, " ")) return std::nullopt;
  auto r = horaMinutoSegundo(s, pos);
  if (!r || !literal(s, pos, " GMT") || pos != s.size()) return std::nullopt;
  const int esteAno = static_cast<int>(year_month_day{floor<days>(agora)}.year());
  int ano = esteAno / 100 * 100 + *aa;
  if (ano > esteAno + 50) ano -= 100;
  return instante(ano, *m, *dia, *r);
}

// "Sun Nov  6 08:49:37 1994", from after the day's name and " ".
std::optional<system_clock::time_point> asctime(std::string_view s, std::size_t pos) {
  auto m = mes(s, pos);
  if (!m || !literal(s, pos, " ")) return std::nullopt;
  // The day is padded with a space, not a zero.
  const std::optional<int> dia = literal(s, pos, " ") ? digitos(s, pos, 1) : digitos(s, pos, 2);
  if (!dia || !literal(s, pos, " ")) return std::nullopt;
  auto r = horaMinutoSegundo(s, pos);
  if (!r || !literal(s, pos, " ")) return std::nullopt;
  auto ano = digitos(s, pos, 4);
  if (!ano || pos != s.size()) return std::nullopt;
  return instante(*ano, *m, *dia, *r);
}

std::optional<system_clock::time_point> dataHTTP(std::string_view s,
                                                 system_clock::time_point agora) {
  static constexpr std::array<std::string_view, 7> curtos = {"Mon", "Tue", "Wed", "Thu",
                                                             "Fri", "Sat", "Sun"};
  static constexpr std::array<std::string_view, 7> longos = {
      "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (std::string_view nome : longos)
    if (s.starts_with(nome) && s.substr(nome.size(), 2) == ", ")
      return rfc850(s, nome.size() + 2, agora);
  for (std::string_view nome : curtos) {
    if (!s.starts_with(nome)) continue;
    if (s.substr(nome.size(), 2) == ", ") return imfFixdate(s, nome.size() + 2);
    if (s.substr(nome.size(), 1) == " ") return asctime(s, nome.size() + 1);
  }
  return std::nullopt;
}

// --- Attempts ---

// A successful answer read whole within its attempt; a cut that was not mended is the error
// at its end, as reading the live answer would have given it.
class RespostaLida final : public OrigemDaResposta {
 public:
  RespostaLida(const RespostaHTTP& r, std::string corpo, std::string cauda,
               std::optional<Erro> erro)
      : status_(r.status()),
        cabecalhos_(r.cabecalhos()),
        descricao_(r.descricao()),
        corpo_(std::move(corpo)),
        cauda_(std::move(cauda)),
        erro_(std::move(erro)) {}

  int status() const override { return status_; }
  const Cabecalhos& cabecalhos() const override { return cabecalhos_; }
  const std::string& descricao() const override { return descricao_; }
  void antesDeEsperar(std::function<void()>) override {}

  // The error at the end names the attempts it took.
  void anotar(const Tentativas& t) {
    if (erro_) erro_ = comTentativas(std::move(*erro_), t);
  }

  std::optional<std::string> tomar(std::size_t limite) override {
    if (lidos_ > 0 || corpo_.size() > limite) return std::nullopt;
    std::string tomado = std::move(corpo_);
    corpo_.clear();
    return tomado;
  }

  Resultado<std::size_t> ler(char* destino, std::size_t n) override {
    if (n == 0) return 0;
    if (lidos_ >= corpo_.size() && !cauda_.empty()) {
      corpo_ = std::move(cauda_);
      cauda_.clear();
      lidos_ = 0;
    }
    const std::size_t k = std::min(n, corpo_.size() - lidos_);
    if (k == 0 && erro_) return falha(*erro_);
    std::memcpy(destino, corpo_.data() + lidos_, k);
    lidos_ += k;
    return k;
  }

 private:
  int status_;
  Cabecalhos cabecalhos_;
  std::string descricao_;
  std::string corpo_;
  // What came past the largest body any caller takes: kept apart, so that the body itself
  // never grows into a buffer twice its size.
  std::string cauda_;
  std::size_t lidos_ = 0;
  std::optional<Erro> erro_;
};

Desfecho desfechoDoErro(const Erro& e) {
  if (e.contem(ErrCancelado) || e.contem(ErrPedidoNaoSaiu) || e.contem(ErrLimiteExcedido))
    return Desfecho::Final;
  if (e.contem(ErrSemConexao)) return Desfecho::NaoSaiu;
  if (e.contem(ErrConexaoPerdida) || e.contem(ErrPrazoEsgotado)) return Desfecho::Perdida;
  return Desfecho::Final;
}

struct Tentativa {
  Resultado<RespostaHTTP> resposta;
  Desfecho desfecho = Desfecho::Final;
  int status = 0;
  std::string requisicao{};
  std::optional<seconds> retryAfter{};
  // The answer read whole, when it was; owned by `resposta`.
  RespostaLida* lida = nullptr;
};

Tentativa falhou(Erro e) {
  const Desfecho d = desfechoDoErro(e);
  return Tentativa{falha(std::move(e)), d};
}

Resultado<RespostaHTTP> comHistorico(Tentativa t, const Tentativas& h) {
  if (h.feitas <= 1 && !h.esperaRecusada) return std::move(t.resposta);
  if (t.resposta) {
    t.resposta->anotarTentativas(h);
    if (t.lida) t.lida->anotar(h);
    return std::move(t.resposta);
  }
  return falha(comTentativas(std::move(t.resposta.error()), h));
}

}  // namespace

Erro comTentativas(Erro erro, const Tentativas& t) {
  std::string mensagem = erro.mensagem();
  return Erro::comCarga(t, std::move(mensagem), std::move(erro));
}

bool statusDeRecusa(int status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

bool podeRepetir(std::string_view metodo, bool comChave, bool renovacao, Desfecho desfecho,
                 int status) {
  if (desfecho == Desfecho::Final) return false;
  if (desfecho == Desfecho::Recusada && !statusDeRecusa(status)) return false;
  if (desfecho == Desfecho::NaoSaiu) return true;
  if (renovacao) return desfecho == Desfecho::Recusada && (status == 429 || status == 503);
  if (metodoRepetivel(metodo)) return true;
  return (metodo == "POST" || metodo == "PATCH") && comChave;
}

bool podeRepetir(const PedidoHTTP& pedido, Desfecho desfecho, int status) {
  const bool comChave = pedido.segundoEnvio == SegundoEnvio::Inofensivo ||
                        !valorDoCabecalho(pedido.cabecalhos, "Idempotency-Key").empty();
  return podeRepetir(pedido.metodo, comChave, pedido.segundoEnvio == SegundoEnvio::EmiteCredencial,
                     desfecho, status);
}

std::optional<seconds> lerRetryAfter(std::string_view valor, system_clock::time_point agora) {
  valor = apararLinhaHTTP(valor);
  if (valor.empty()) return std::nullopt;
  if (std::ranges::all_of(valor, ehDigitoASCII)) {
    // Anything this long is far past any wait taken; the cap keeps the count in range.
    if (valor.size() > 9) return seconds(999'999'999);
    long long s = 0;
    for (char c : valor) s = s * 10 + (c - '0');
    return seconds(s);
  }
  auto quando = dataHTTP(valor, agora);
  if (!quando) return std::nullopt;
  if (*quando <= agora) return seconds(0);
  return ceil<seconds>(*quando - agora);
}

milliseconds pausaAntesDaRepeticao(int n, double sorteio) {
  milliseconds teto = kPrimeiraPausa;
  for (int i = 1; i < n && teto < kMaiorPausa; ++i) teto *= 2;
  teto = std::min(teto, kMaiorPausa);
  sorteio = std::clamp(sorteio, 0.0, 1.0);
  return milliseconds(std::llround(sorteio * static_cast<double>(teto.count())));
}

ClienteQueRepete::ClienteQueRepete(std::shared_ptr<const ClienteHTTP> rede, Repeticao repeticao)
    : rede_(std::move(rede)), r_(std::move(repeticao)) {}

Resultado<RespostaHTTP> ClienteQueRepete::enviar(const Contexto& ctx, Prazo prazo,
                                                 PedidoHTTP pedido) const {
  if (r_.repeticoes <= 0) return rede_->enviar(ctx, prazo, std::move(pedido));
  const bool fluxo = pedeFluxo(pedido);
  const int maximo = 1 + std::min(r_.repeticoes, kRepeticoesMaximas);

  const auto tentar = [&](Prazo deste) -> Tentativa {
    auto r = rede_->enviar(ctx, deste, pedido);
    if (!r) return falhou(std::move(r.error()));
    Tentativa t{std::move(r)};
    t.status = t.resposta->status();
    t.requisicao = t.resposta->cabecalho("X-Request-Id");
    if (statusDeRecusa(t.status)) {
      t.desfecho = Desfecho::Recusada;
      t.retryAfter = lerRetryAfter(t.resposta->cabecalho("Retry-After"), r_.relogio());
      return t;
    }
    if (fluxo || t.status < 200 || t.status > 299 || pedido.metodo == "HEAD") return t;
    std::string corpo, cauda;
    // The largest body any caller takes, and one byte more, so that each still sees its own
    // limit passed.
    auto lido = t.resposta->lerAte(corpo, kCorpoMaximo);
    if (lido && corpo.size() == kCorpoMaximo) lido = t.resposta->lerAte(cauda, 1);
    std::optional<Erro> cortado;
    if (!lido) {
      t.desfecho = desfechoDoErro(lido.error());
      cortado = std::move(lido.error());
    }
    auto lida = std::make_unique<RespostaLida>(*t.resposta, std::move(corpo), std::move(cauda),
                                               std::move(cortado));
    t.lida = lida.get();
    t.resposta = RespostaHTTP(std::move(lida));
    return t;
  };

  Tentativas feitas;
  feitas.feitas = 0;
  for (int n = 1;; ++n) {
    Prazo deste = prazo;
    if (n > 1 && pedido.prazoDaTentativa > Cronometro::duration::zero()) {
      deste = r_.cronometro() + pedido.prazoDaTentativa;
      if (pedido.limite && *pedido.limite < *deste) deste = pedido.limite;
    }
    Tentativa t = tentar(deste);
    ++feitas.feitas;
    if (!t.requisicao.empty()) feitas.requisicoes.push_back(t.requisicao);
    if (ctx.cancelado() || n >= maximo || !podeRepetir(pedido, t.desfecho, t.status))
      return comHistorico(std::move(t), feitas);

    milliseconds pausa = pausaAntesDaRepeticao(n, r_.sortear ? r_.sortear() : 0.5);
    if (t.retryAfter) {
      if (*t.retryAfter > kMaiorEsperaPedida) {
        feitas.esperaRecusada = *t.retryAfter;
        return comHistorico(std::move(t), feitas);
      }
      pausa = *t.retryAfter;
    }
    // A pause that would reach the bound gives no attempt: the failure as it is now is the
    // answer.
    if (pedido.limite && r_.cronometro() + pausa >= *pedido.limite)
      return comHistorico(std::move(t), feitas);

    if (r_.avisar) {
      AvisoDeRepeticao aviso;
      aviso.desfecho = t.desfecho;
      aviso.status = t.status;
      aviso.prazo = !t.resposta && t.resposta.error().contem(ErrPrazoEsgotado);
      aviso.pausa = pausa;
      aviso.proxima = n + 1;
      aviso.tentativas = maximo;
      r_.avisar(aviso);
    }
    // The failed answer's connection is let go before the pause.
    if (t.resposta) t.resposta->fechar();
    if (auto pausada = r_.pausar(ctx, pausa); !pausada) return falha(std::move(pausada.error()));
  }
}

}  // namespace tarv
