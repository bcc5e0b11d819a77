#include "tarv/fluxo.h"

#include <cstring>

namespace tarv {

namespace {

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
  // A moved-from Stream has no source left to close.
  if (fonte_) (void)Close();
}

bool Stream::Next() {
  if (fechado_ || err_ || acabou_) return false;
  for (;;) {
    auto bloco = proximoBloco();
    if (!bloco) {
      err_ = std::move(bloco.error());
      return false;
    }
    if (!*bloco) {
      acabou_ = true;
      return false;
    }
    if (auto evento = decodificar(**bloco)) {
      atual_ = std::move(*evento);
      return true;
    }
  }
}

Resultado<void> Stream::Close() {
  if (fechado_) return {};
  fechado_ = true;
  buffer_ = {};
  return fonte_->fechar();
}

Resultado<bool> Stream::lerLinha(std::string& linha) {
  linha.clear();
  for (;;) {
    if (inicio_ == fim_) {
      TRY(n, fonte_->ler(buffer_.data(), buffer_.size()));
      if (n == 0) return false;
      inicio_ = 0;
      fim_ = n;
    }
    const char* de = buffer_.data() + inicio_;
    const std::size_t disponivel = fim_ - inicio_;
    if (const void* nl = std::memchr(de, '\n', disponivel)) {
      const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(nl) - de) + 1;
      linha.append(de, k);
      inicio_ += k;
      return true;
    }
    linha.append(de, disponivel);
    inicio_ = fim_;
  }
}

Resultado<std::optional<std::string>> Stream::proximoBloco() {
  std::string bloco;
  std::string linha;
  for (;;) {
    TRY(completa, lerLinha(linha));
    // A block that no blank line closed is never dispatched.
    if (!completa) return std::optional<std::string>();
    std::string_view l(linha);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
    if (!l.empty()) {
      bloco.append(l);
      bloco += '\n';
      continue;
    }
    // Blank lines before a block are skipped.
    if (!bloco.empty()) return std::optional<std::string>(std::move(bloco));
  }
}

std::optional<Event> Stream::decodificar(std::string_view bloco) {
  tarv::Event evento{ultimoID_, "message", ""};
  bool temDados = false;
  while (!bloco.empty()) {
    const std::size_t nl = bloco.find('\n');
    std::string_view linha = bloco.substr(0, nl);
    bloco.remove_prefix(nl == std::string_view::npos ? bloco.size() : nl + 1);
    if (linha.empty() || linha.front() == ':') continue;
    std::string_view campo = linha, valor;
    if (const std::size_t dois = linha.find(':'); dois != std::string_view::npos) {
      campo = linha.substr(0, dois);
      valor = linha.substr(dois + 1);
      if (valor.starts_with(' ')) valor.remove_prefix(1);
    }
    if (campo == "data") {
      if (temDados) evento.Data += '\n';
      evento.Data.append(valor);
      temDados = true;
    } else if (campo == "event") {
      evento.Name = valor;
    } else if (campo == "id") {
      evento.ID = valor;
      ultimoID_ = valor;
    }
  }
  if (!temDados) return std::nullopt;
  return evento;
}

}  // namespace tarv
