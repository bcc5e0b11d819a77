// Server-sent event streams: blocks of lines separated by blank lines, with data, event and
// id fields and comments, read from the answer's body as it arrives.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/erro.h"
#include "tarv/http/transporte.h"
#include "tarv/json/leitura.h"

namespace tarv {

struct Event {
  // The identifier in force when the event came (its own or one carried over).
  std::string ID;
  // "message" when the block names none.
  std::string Name;
  // The data lines joined by "\n".
  std::string Data;

  // The platform's end of the stream.
  bool Fim() const { return Name == "fim"; }
  // The platform's notice that lines were skipped.
  bool Salto() const { return Name == "salto"; }

  // `Data` decoded as JSON into `destino`; the stream goes on whatever this says.
  template <class T>
  Resultado<void> Decode(T& destino) const {
    TRY(valor, decodificarJSON<T>(Data));
    destino = std::move(valor);
    return {};
  }

  // The same through a reader kept across events, which spares the parser's allocations. The
  // events of a `Stream` leave room for the parser after `Data`, so they are read in place.
  template <class T>
  Resultado<void> Decode(LeitorJSON& leitor, T& destino) const {
    auto valor = Data.capacity() - Data.size() >= PreenchimentoJSON
                     ? leitor.decodificarPreenchido<T>(Data)
                     : leitor.decodificar<T>(Data);
    if (!valor) return falha(std::move(valor.error()));
    destino = std::move(*valor);
    return {};
  }

  bool operator==(const Event&) const = default;
};

// Where a stream's bytes come from: an answer's body, or a test's chunks.
class FonteDoFluxo {
 public:
  virtual ~FonteDoFluxo() = default;
  // Up to `n` bytes; 0 at the end.
  virtual Resultado<std::size_t> ler(char* destino, std::size_t n) = 0;
  virtual Resultado<void> fechar() = 0;
  // `aviso` runs each time a read is about to wait for bytes that have not arrived.
  virtual void antesDeEsperar(std::function<void()> aviso) { (void)aviso; }
  // What is being read, as errors name it (`METHOD "address"`); empty when nothing says.
  virtual std::string descricao() const { return ""; }
};

// The body of an answer as a stream source; closing it ends the transfer.
std::unique_ptr<FonteDoFluxo> fonteDaResposta(RespostaHTTP resposta);

// Read with `Next` in a loop, `Event` after each true, `Err` after the loop, and `Close` on
// every way out. Memory grows with the largest block, not with the stream, and a line or an
// event longer than `kLimite` ends the stream with an error (ErrLimiteExcedido). An id that
// could not be sent back in `Last-Event-ID` (a control character, more than `kLimiteDoID`
// bytes) is ignored, and a byte order mark at the very start is skipped.
class Stream {
 public:
  static constexpr std::size_t kTamanhoDoBuffer = 32 * 1024;
  static constexpr std::size_t kLimite = 16 * 1024 * 1024;
  static constexpr std::size_t kLimiteDoID = 1024;

  explicit Stream(std::unique_ptr<FonteDoFluxo> fonte);
  Stream(Stream&&) noexcept = default;
  Stream& operator=(Stream&&) noexcept = default;
  ~Stream();

  // Advances to the next event: false at the end of the body, after an error or after Close.
  bool Next();
  const tarv::Event& Event() const { return atual_; }
  // The first error other than the normal end of the body.
  const std::optional<Erro>& Err() const { return err_; }
  // The last event identifier seen, for resuming.
  const std::string& LastEventID() const { return ultimoID_; }
  // An id line came in this stream, even an empty one (which resets LastEventID).
  bool TeveID() const { return teveID_; }
  // What is being read, as errors name it; empty once closed.
  std::string Descricao() const { return fonte_ && !fechado_ ? fonte_->descricao() : ""; }
  // Closes the body; a second Close does nothing.
  Resultado<void> Close();

  // `aviso` runs whenever reading is about to wait for the network, with every event that
  // arrived so far already handed out: the moment for a reader to flush what it wrote.
  void AntesDeEsperar(std::function<void()> aviso);

 private:
  // One line without its "\n", a view valid until the next read; nothing when the body ended
  // first. Only a line that spans two reads is copied.
  Resultado<std::optional<std::string_view>> lerLinha();
  // Reads the stream's first bytes, however they are split, leaving out a byte order mark.
  Resultado<void> pularMarcaDeOrdem();
  void abrirBloco();
  Resultado<void> lerCampo(std::string_view linha);
  Erro excedeu(std::string_view oQue) const;
  // True when the block had data, and so an event now in `atual_`.
  bool fecharBloco();

  std::unique_ptr<FonteDoFluxo> fonte_;
  std::vector<char> buffer_;
  std::size_t inicio_ = 0;
  std::size_t fim_ = 0;
  std::string linhaEmPartes_;
  tarv::Event atual_;
  // The event of the block being read; swapped with `atual_`, so both keep their memory.
  tarv::Event lendo_;
  bool blocoAberto_ = false;
  bool temDados_ = false;
  bool temID_ = false;
  std::optional<Erro> err_;
  std::string ultimoID_;
  bool teveID_ = false;
  bool fechado_ = false;
  bool acabou_ = false;
  bool comecou_ = false;
};

}  // namespace tarv
