// Cancels a context from another thread once the test's thread is asleep in a blocking call,
// so that a test of cancellation sees the wait itself wake up and not only the check made
// before it begins.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "prazos.h"
#include "tarv/contexto.h"

namespace tarv::teste {

class CancelamentoNaEspera {
 public:
  // `destravar` releases a wait that the cancellation failed to wake, so that a broken wait
  // fails the test instead of hanging it.
  explicit CancelamentoNaEspera(const Contexto& ctx, std::function<void()> destravar = {})
      : alvo_(static_cast<pid_t>(syscall(SYS_gettid))),
        fio_([this, &ctx, destravar = std::move(destravar)] {
          if (!esperarBloqueio()) return;
          ctx.cancelar();
          std::unique_lock<std::mutex> trava(mutex_);
          if (!cv_.wait_for(trava, testes::PrazoAposInterrupcao * 4, [this] { return fim_; }) &&
              destravar)
            destravar();
        }) {}

  ~CancelamentoNaEspera() { terminar(); }

  // Call once the wait has returned; true when the context was cancelled during it.
  bool terminar() {
    {
      std::lock_guard<std::mutex> trava(mutex_);
      fim_ = true;
    }
    cv_.notify_all();
    if (fio_.joinable()) fio_.join();
    return bloqueado_;
  }

 private:
  // The state letter in /proc/self/task/TID/stat, which follows the name's closing ")".
  char estado() const {
    const std::string caminho = "/proc/self/task/" + std::to_string(alvo_) + "/stat";
    const int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return '?';
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return '?';
    buf[n] = '\0';
    const char* fecha = std::strrchr(buf, ')');
    return fecha && fecha[1] == ' ' ? fecha[2] : '?';
  }

  // Waits (30 s at most) until the test's thread sleeps ('S') or the test gave up on it.
  bool esperarBloqueio() {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < fim) {
      {
        std::lock_guard<std::mutex> trava(mutex_);
        if (fim_) return false;
      }
      if (estado() == 'S') return bloqueado_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  pid_t alvo_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool fim_ = false;
  bool bloqueado_ = false;
  std::thread fio_;
};

}  // namespace tarv::teste
