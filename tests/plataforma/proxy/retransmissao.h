// The relay between one client connection and the platform: requests pass one at a time over a
// connection of its own to the platform, and the numbered faults of the plan are applied on the
// way, as a front end or a network would: before the platform sees the request, or after it
// answered and the answer never made it back.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "falhas.h"

namespace proxy {

struct Destino {
  std::string host;
  std::string porta;
};

class Retransmissao {
 public:
  Retransmissao(Destino destino, plataforma::PlanoDeFalhas plano) : destino_(std::move(destino)) {
    falhas_.planejar(std::move(plano));
  }

  // Serves one client connection until it ends, then closes it.
  void atender(int cliente);
  // Ends every connection now, so that `atender` returns everywhere.
  void pararTudo();

 private:
  struct Sessao;
  bool relayar(Sessao& s);
  int conectar();
  // Sleeps `ms` in slices; false once stopping.
  bool esperar(int ms) const;
  // Waits for the platform to send; false when the client left or the proxy is stopping.
  bool aguardarAlvo(int alvo, int cliente) const;
  void registrar(int fd);
  void esquecer(int fd);

  Destino destino_;
  plataforma::Falhas falhas_;
  std::atomic<bool> parando_{false};
  std::mutex mtx_;
  std::set<int> abertos_;
};

}  // namespace proxy
