// The event-stream reader over arbitrary bytes: whatever the chunking (one piece, pieces cut
// where the input says, one byte at a time), the events, the last identifier and whether the
// stream failed are the same; the events' data decode the same in place and from a copy.
#include <cstdlib>
#include <optional>

#include "fonte_em_pedacos.h"
#include "tarv/http/fluxo.h"
#include "tarv/http/transporte.h"
#include "tarv/json/leitura_impl.h"

namespace {

struct Linha {
  std::string Message;
  std::optional<int64_t> Line;
  static constexpr auto campos =
      std::tuple{tarv::campo("message", &Linha::Message), tarv::campo("line", &Linha::Line)};
};

struct Lido {
  std::vector<tarv::Event> eventos;
  std::vector<std::optional<std::pair<std::string, std::optional<int64_t>>>> decodificados;
  bool falhou = false;
  std::string ultimoID;
  bool operator==(const Lido&) const = default;
};

Lido ler(std::vector<std::string> pedacos) {
  // Read the way the client reads a stream: from an answer, here one held in memory.
  tarv::Stream s(tarv::fonteDaResposta(tarv::respostaEmMemoria(200, {}, std::move(pedacos))));
  tarv::LeitorJSON leitor;
  Lido l;
  while (s.Next()) {
    const tarv::Event& e = s.Event();
    l.eventos.push_back(e);
    Linha noLugar, copiada;
    const bool a = static_cast<bool>(e.Decode(leitor, noLugar));
    const bool b = static_cast<bool>(e.Decode(copiada));
    if (a != b || (a && (noLugar.Message != copiada.Message || noLugar.Line != copiada.Line)))
      std::abort();
    if (a)
      l.decodificados.emplace_back(std::pair{noLugar.Message, noLugar.Line});
    else
      l.decodificados.emplace_back();
  }
  l.falhou = s.Err().has_value();
  l.ultimoID = s.LastEventID();
  if (!s.Close() || s.Next()) std::abort();
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t tamanho) {
  FuzzedDataProvider fdp(dados, tamanho);
  auto posicoes = fuzz::cortes(fdp);
  const std::string texto = fdp.ConsumeRemainingBytesAsString();

  const Lido inteiro = ler({texto});
  if (ler(fuzz::emPedacos(texto, posicoes)) != inteiro) std::abort();
  if (ler(fuzz::byteAByte(texto)) != inteiro) std::abort();
  return 0;
}
