// What a hostile or broken server sends, programmed through /_plataforma/hostil: redirects to
// another origin (a second listener with its own request log) or to the same one, bodies,
// event lines and event blocks that never end, and lists whose pages never end.
#pragma once

#include <httplib.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "registro.h"

namespace plataforma {

enum class TipoHostil {
  Redirecionar,   // answers `status` (307) with Location at `destino` ("outra" or "mesma")
  CorpoSemFim,    // answers `status` (200) with a JSON body that never ends
  LinhaSemFim,    // an event stream whose first line never ends
  BlocoSemFim,    // an event stream whose first block never ends (data lines, no blank line)
  PaginasSemFim,  // a list answer whose next_cursor always names another page (or `paginas`)
};

struct Hostilidade {
  TipoHostil tipo = TipoHostil::Redirecionar;
  int status = 0;
  std::string destino = "outra";
  // Applies to targets that begin with this (empty: any) and to this method (empty: any).
  std::string caminho;
  std::string metodo;
  // How many requests it takes; 0 takes every one until cleared.
  int vezes = 1;
  // PaginasSemFim: the pages of the list (0: no end); the size of the one item of each page, a
  // JSON string of exactly this many bytes with its quotes (0: the page's number); a pause
  // before each page.
  int paginas = 0;
  int tamanho = 0;
  int ms = 0;
};

class TransporteHostil {
 public:
  TransporteHostil() = default;
  ~TransporteHostil();
  TransporteHostil(const TransporteHostil&) = delete;
  TransporteHostil& operator=(const TransporteHostil&) = delete;

  // Reads one from the admin query's pairs and queues it; false with `erro` when it cannot.
  bool programar(const std::vector<std::pair<std::string, std::string>>& pares, std::string& erro);
  void limpar();
  // Answers `req` with the first queued hostility that fits it; false when none does. Endless
  // bodies end when the client goes or `parando` holds.
  bool atender(const httplib::Request& req, httplib::Response& res, std::function<bool()> parando);

  // "http://127.0.0.1:N" of the second listener, started on first use. It records every request
  // and answers 200 {"items": []}.
  std::string outraOrigem();
  const Registro& registroDaOutra() const { return registro_; }
  Registro& registroDaOutra() { return registro_; }

 private:
  std::mutex mtx_;
  std::deque<Hostilidade> fila_;
  std::unique_ptr<httplib::Server> outra_;
  std::thread fio_;
  int porta_ = 0;
  Registro registro_;
};

}  // namespace plataforma
