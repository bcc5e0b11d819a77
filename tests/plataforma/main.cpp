// plataforma: the local substitute of the Tarv platform, for tests and the demo.
//
//   plataforma [--endereco 127.0.0.1] [--porta 0] [--token TOKEN] [--passo MS]
//              [--intervalo S] [--validade-do-codigo S] [--validade-do-token S]
//              [--eventos-do-fluxo-longo N] [--linhas-por-pagina N] [--tls DIRETORIO]
//              [--falhas TAXA] [--semente N] [--falhas-roteiro N:FALHA,...]
//              [--falhas-pausa MS] [--falhas-retry-after S]
//
// The first line on standard output is the port it listens on (useful with --porta 0). With
// --tls it speaks HTTPS, and the CA that clients trust is in DIRETORIO (certificados.h) by then.
// SIGINT or SIGTERM stop it cleanly.
#include <signal.h>

#include <iostream>
#include <memory>
#include <thread>

#include "certificados.h"
#include "plataforma.h"

namespace {

const char* const Uso =
    "uso: plataforma [--endereco IP] [--porta N] [--token TOKEN] [--passo MS]\n"
    "                [--intervalo S] [--validade-do-codigo S] [--validade-do-token S]\n"
    "                [--eventos-do-fluxo-longo N] [--linhas-por-pagina N]\n"
    "                [--tls DIRETORIO]\n"
    "                [--falhas TAXA] [--semente N] [--falhas-roteiro N:FALHA,...]\n"
    "                [--falhas-pausa MS] [--falhas-retry-after S]\n";

std::string hostDaRaiz(const std::string& endereco) {
  if (endereco == "0.0.0.0" || endereco.empty()) return "127.0.0.1";
  if (endereco.find(':') != std::string::npos) return "[" + endereco + "]";
  return endereco;
}

// Plain HTTP, or HTTPS with a fresh identity; null, with `erro` filled, when TLS can't start.
std::unique_ptr<httplib::Server> novoServidor(const plataforma::Opcoes& opcoes, std::string& erro) {
  if (opcoes.diretorioTLS.empty()) return std::make_unique<httplib::Server>();
  auto identidade = plataforma::criarIdentidadeTLS(opcoes.diretorioTLS, erro);
  if (!identidade) return nullptr;
  // The server takes its own references to the certificate and the key.
  auto servidor =
      std::make_unique<httplib::SSLServer>(identidade->certificado.get(), identidade->chave.get());
  if (servidor->is_valid()) return servidor;
  erro = "o servidor TLS não pôde ser criado";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  plataforma::Opcoes opcoes;
  std::string erro;
  if (!plataforma::lerOpcoes(argc, argv, opcoes, erro)) {
    std::cerr << "plataforma: " << erro << "\n" << Uso;
    return 2;
  }

  // One thread waits for the stop signals; every other thread has them blocked.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<httplib::Server> proprio = novoServidor(opcoes, erro);
  if (!proprio) {
    std::cerr << "plataforma: " << erro << "\n";
    return 1;
  }
  httplib::Server& servidor = *proprio;
  plataforma::Plataforma p(opcoes);
  servidor.new_task_queue = [] { return new httplib::ThreadPool(64); };
  // Connections stay open between requests, as a real platform's do, so that a client that
  // keeps them is seen reusing them.
  servidor.set_keep_alive_max_count(100000);
  servidor.set_keep_alive_timeout(30);
  // Over TLS, answers leave at once, as from a real platform's front servers: without it the
  // handshake's small writes wait on the client's delayed acknowledgement. Plain HTTP keeps the
  // pace its scripted scenarios were timed with, unless asked otherwise.
  if (!opcoes.diretorioTLS.empty() || opcoes.envioImediato) servidor.set_tcp_nodelay(true);
  p.instalar(servidor);

  int porta = opcoes.porta;
  if (porta == 0)
    porta = servidor.bind_to_any_port(opcoes.endereco);
  else if (!servidor.bind_to_port(opcoes.endereco, porta))
    porta = -1;
  if (porta <= 0) {
    std::cerr << "plataforma: não foi possível escutar em " << opcoes.endereco << ":"
              << opcoes.porta << "\n";
    return 1;
  }
  p.definirRaiz((opcoes.diretorioTLS.empty() ? "http://" : "https://") +
                hostDaRaiz(opcoes.endereco) + ":" + std::to_string(porta));
  std::cout << porta << std::endl;

  std::thread vigia([&] {
    int sinal = 0;
    sigwait(&sinais, &sinal);
    p.parar();
    servidor.stop();
  });
  const bool escutou = servidor.listen_after_bind();
  if (!p.parando()) kill(getpid(), SIGTERM);  // release the watcher
  vigia.join();
  return escutou || p.parando() ? 0 : 1;
}
