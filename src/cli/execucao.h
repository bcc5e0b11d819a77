// The run: its streams, arguments and build stamps, the environment variables it reads, the
// network the run's requests go out by, the keychain of its session, its clocks and its pauses,
// plus the line reader that all prompts of a run share.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/perfil.h"
#include "cli/variaveis.h"
#include "tarv/cofres/chaveiro.h"
#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/http/transporte.h"
#include "tarv/instante.h"

namespace tarv::cli {

// A run that was given no network: only the shipped binary reaches the real one.
inline const tarv::Erro ErrSemRede = tarv::Erro::fixo("esta execução não tem rede");

// Reads a steady clock: for elapsed times and bounds, never for dates.
using LeituraDoCronometro = std::function<tarv::Cronometro::time_point()>;

// End of input reached while reading a line.
inline const tarv::Erro ErrFimDaEntrada = tarv::Erro::fixo("fim da entrada");

// Where typed input comes from.
class Entrada {
 public:
  virtual ~Entrada() = default;
  // Reads up to `n` bytes; 0 means end of input.
  virtual Resultado<std::size_t> ler(char* destino, std::size_t n) = 0;
  // The operating-system file behind this input, or -1 for an in-memory one.
  virtual int descritor() const { return -1; }
};

// An operating-system file; reads wake up when the context is cancelled.
class EntradaDeArquivo final : public Entrada {
 public:
  EntradaDeArquivo(int fd, const Contexto* ctx) : fd_(fd), ctx_(ctx) {}
  Resultado<std::size_t> ler(char* destino, std::size_t n) override;
  int descritor() const override { return fd_; }

 private:
  int fd_;
  const Contexto* ctx_;
};

// Input handed in by a caller, such as a test.
class EntradaDeTexto final : public Entrada {
 public:
  explicit EntradaDeTexto(std::string dados) : dados_(std::move(dados)) {}
  Resultado<std::size_t> ler(char* destino, std::size_t n) override;

 private:
  std::string dados_;
  std::size_t pos_ = 0;
};

// One line read: the trimmed text, and the read's error (end of input included), if any.
struct Linha {
  std::string texto;
  std::optional<tarv::Erro> erro;
};

class LeitorDeLinhas {
 public:
  explicit LeitorDeLinhas(Entrada& fonte) : fonte_(fonte) {}
  // Up to and including the next "\n", untrimmed.
  Linha proxima();

 private:
  Entrada& fonte_;
  std::array<char, 4096> buffer_{};
  std::size_t inicio_ = 0, fim_ = 0;
};

struct Execucao {
  std::ostream* Saida = nullptr;
  std::ostream* SaidaDeErro = nullptr;
  std::shared_ptr<cli::Entrada> Entrada;
  std::vector<std::string> Args;
  std::string Versao;
  std::string Revisao;
  // The environment variables the commands read (configuration, its directories): none unless
  // given.
  cli::Variaveis Variaveis;
  // The working directory, where a profile's pin file is looked for; empty: none is.
  std::string Diretorio;
  // The profile in force, chosen once the words are read.
  cli::Perfil Perfil;
  // Whether the subcommand read changes something at the platform: under a named profile, it
  // says where the change goes before its first request.
  bool Escreve = false;
  // Every request of the run goes out through this one client, so they share its connections.
  // None: whatever needs the network fails with ErrSemRede.
  std::shared_ptr<const tarv::ClienteHTTP> Rede;
  // Picks the keychain that keeps the session file's key, each time a vault is opened; each of
  // its runs takes at most the given time, and ends when the given context is cancelled. None,
  // or no keychain picked: the file is plain.
  std::function<std::shared_ptr<tarv::ChaveiroDoSistema>(const Contexto*,
                                                         std::chrono::milliseconds)>
      Chaveiro;
  // The wall clock of the run: ages, expiries.
  tarv::RelogioDeParede Relogio = tarv::relogioDoSistema;
  // The steady clock of the run: elapsed times and bounds, which a change of the wall clock
  // must not move.
  LeituraDoCronometro Cronometro = [] { return tarv::Cronometro::now(); };
  // How the run takes each pause (between polls, before a reconnection), whose length its caller
  // chose: the context's sleep, which an interrupt ends at once.
  std::function<Resultado<void>(const Contexto&, std::chrono::milliseconds)> Pausa =
      [](const Contexto& ctx, std::chrono::milliseconds duracao) { return ctx.dormir(duracao); };
  // A number in [0, 1) for each pause before a request is sent again.
  std::function<double()> Sorteio;
  // Which of the two output streams a terminal shows, and its width (0: unknown): the shipped
  // binary asks the system; a test says what it needs. Read through `paraUmaPessoa`.
  struct Terminais {
    bool Saida = false;
    bool Erro = false;
    unsigned Colunas = 0;
  } Terminal;

  // The next input line with surrounding white space removed.
  Linha LerLinha();
  // The keychain `Chaveiro` picks, or none.
  std::shared_ptr<tarv::ChaveiroDoSistema> chaveiro(
      const Contexto* ctx, std::chrono::milliseconds limite = tarv::kLimiteDoSecretTool) const;
  // `Rede` as the run's requests leave by it: a request that failed on the way is sent again
  // when that is safe (TARV_RETRIES), each pause told on standard error. ErrSemRede without
  // one.
  Resultado<std::shared_ptr<const tarv::ClienteHTTP>> rede() const;

 private:
  std::unique_ptr<LeitorDeLinhas> leitor;
};

// Whether a person can answer a prompt on the run's input.
bool entradaInterativa(const Execucao& run);

}  // namespace tarv::cli
