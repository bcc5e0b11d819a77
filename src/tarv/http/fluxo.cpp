#include "tarv/http/fluxo.h"

#include <algorithm>
#include <cstring>

namespace tarv {

namespace {

constexpr std::string_view kMarcaDeOrdem = "\xEF\xBB\xBF";

// An id goes back to the server in a header: it must fit in one and be only text.
bool idQueVolta(std::string_view id) {
  if (id.size() > Stream::kLimiteDoID) return false;
  return std::ranges::none_of(id, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

class FonteHTTP final : public FonteDoFluxo {
 public:
  explicit FonteHTTP(RespostaHTTP r) : resposta_(std::move(r)) {}
  Resultado<std::size_t> ler(char* destino, std::size_t n) override {
    return resposta_.ler(destino, n);
  }
  Resultado<void> fechar() override {
    resposta_.fechar();
    return {};
  }
  void antesDeEsperar(std::function<void()> aviso) override {
    resposta_.antesDeEsperar(std::move(aviso));
  }
  std::string descricao() const override { return resposta_.descricao(); }

 private:
  RespostaHTTP resposta_;
};

}  // namespace

std::unique_ptr<FonteDoFluxo> fonteDaResposta(RespostaHTTP resposta) {
  return std::make_unique<FonteHTTP>(std::move(resposta));
}

Stream::Stream(std::unique_ptr<FonteDoFluxo> fonte)
    : fonte_(std::move(fonte)), buffer_(kTamanhoDoBuffer) {}

Stream::~Stream() {
  if (fonte_) (void)Close();
}

bool Stream::Next() {
  if (fechado_ || err_ || acabou_) return false;
  for (;;) {
    auto linha = lerLinha();
    if (!linha) {
      err_ = std::move(linha.error());
      return false;
    }
    // A block that no blank line closed is never dispatched.
    if (!*linha) {
      acabou_ = true;
      return false;
    }
    std::string_view l = **linha;
    while (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (!l.empty()) {
      if (!blocoAberto_) abrirBloco();
      if (auto lido = lerCampo(l); !lido) {
        err_ = std::move(lido.error());
        return false;
      }
      continue;
    }
    // Blank lines before a block are skipped.
    if (blocoAberto_ && fecharBloco()) return true;
  }
}

Resultado<void> Stream::Close() {
  if (fechado_) return {};
  fechado_ = true;
  buffer_ = {};
  linhaEmPartes_ = {};
  return fonte_->fechar();
}

void Stream::AntesDeEsperar(std::function<void()> aviso) {
  if (fonte_) fonte_->antesDeEsperar(std::move(aviso));
}

Resultado<void> Stream::pularMarcaDeOrdem() {
  comecou_ = true;
  std::size_t lidos = 0;
  while (lidos < kMarcaDeOrdem.size() &&
         kMarcaDeOrdem.starts_with(std::string_view(buffer_.data(), lidos))) {
    TRY(n, fonte_->ler(buffer_.data() + lidos, buffer_.size() - lidos));
    if (n == 0) break;
    lidos += n;
  }
  inicio_ =
      std::string_view(buffer_.data(), lidos).starts_with(kMarcaDeOrdem) ? kMarcaDeOrdem.size() : 0;
  fim_ = lidos;
  return {};
}

Resultado<std::optional<std::string_view>> Stream::lerLinha() {
  if (!comecou_) TRYV(pularMarcaDeOrdem());
  bool emPartes = false;
  for (;;) {
    if (inicio_ == fim_) {
      TRY(n, fonte_->ler(buffer_.data(), buffer_.size()));
      if (n == 0) return std::optional<std::string_view>();
      inicio_ = 0;
      fim_ = n;
    }
    const char* de = buffer_.data() + inicio_;
    const std::size_t disponivel = fim_ - inicio_;
    const void* nl = std::memchr(de, '\n', disponivel);
    if (!nl) {
      if (!emPartes) linhaEmPartes_.clear();
      if (linhaEmPartes_.size() + disponivel > kLimite) {
        linhaEmPartes_ = {};
        return falha(excedeu("uma linha do fluxo de eventos"));
      }
      linhaEmPartes_.append(de, disponivel);
      emPartes = true;
      inicio_ = fim_;
      continue;
    }
    const auto k = static_cast<std::size_t>(static_cast<const char*>(nl) - de);
    inicio_ += k + 1;
    if (!emPartes) return std::optional<std::string_view>(std::string_view(de, k));
    if (linhaEmPartes_.size() + k > kLimite) {
      linhaEmPartes_ = {};
      return falha(excedeu("uma linha do fluxo de eventos"));
    }
    linhaEmPartes_.append(de, k);
    return std::optional<std::string_view>(linhaEmPartes_);
  }
}

void Stream::abrirBloco() {
  blocoAberto_ = true;
  temDados_ = false;
  temID_ = false;
  lendo_.Name.assign("message");
  lendo_.Data.clear();
}

Erro Stream::excedeu(std::string_view oQue) const {
  const std::string origem = fonte_ ? fonte_->descricao() : "";
  return Erro::comCausa((origem.empty() ? "" : origem + ": ") + std::string(oQue) +
                            " passou do limite de " + textoDeMiB(kLimite),
                        ErrLimiteExcedido);
}

Resultado<void> Stream::lerCampo(std::string_view linha) {
  if (linha.front() == ':') return {};
  std::string_view campo = linha, valor;
  if (const std::size_t dois = linha.find(':'); dois != std::string_view::npos) {
    campo = linha.substr(0, dois);
    valor = linha.substr(dois + 1);
    if (valor.starts_with(' ')) valor.remove_prefix(1);
  }
  if (campo == "data") {
    std::string& dados = lendo_.Data;
    const std::size_t juncao = temDados_ ? 1 : 0;
    if (dados.size() + juncao + valor.size() > kLimite) {
      lendo_.Data = {};
      return falha(excedeu("um evento do fluxo"));
    }
    // Room for the newline, the value and the JSON parser's padding, so that decoding the
    // event needs no copy of it.
    dados.reserve(dados.size() + juncao + valor.size() + PreenchimentoJSON);
    if (temDados_) dados += '\n';
    dados.append(valor);
    temDados_ = true;
  } else if (campo == "event") {
    lendo_.Name.assign(valor);
  } else if (campo == "id") {
    if (!idQueVolta(valor)) return {};
    lendo_.ID.assign(valor);
    temID_ = true;
  }
  return {};
}

bool Stream::fecharBloco() {
  blocoAberto_ = false;
  // An id line counts even in a block without data.
  if (temID_) {
    ultimoID_ = lendo_.ID;
    teveID_ = true;
  }
  if (!temDados_) return false;
  if (!temID_) lendo_.ID = ultimoID_;
  std::swap(atual_, lendo_);
  return true;
}

}  // namespace tarv
