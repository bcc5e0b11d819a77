// A private Secret Service for one test: its own D-Bus session bus and a gnome-keyring-daemon
// unlocked with a throwaway password, both children of the test and both stopped when the
// object goes. Programs reach it through `ambiente()`; the desktop's keychain is never touched.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "processo.h"

namespace e2e {

class SecretServicePrivado {
 public:
  // `raiz`: an empty directory for the keyring's files and runtime directory.
  explicit SecretServicePrivado(const std::filesystem::path& raiz);
  ~SecretServicePrivado();
  SecretServicePrivado(const SecretServicePrivado&) = delete;
  SecretServicePrivado& operator=(const SecretServicePrivado&) = delete;

  // False when it did not come up; `falha` tells why.
  bool pronto() const { return falha_.empty(); }
  const std::string& falha() const { return falha_; }

  const std::string& endereco() const { return endereco_; }
  // "DBUS_SESSION_BUS_ADDRESS=...", for a child's environment.
  std::vector<std::string> ambiente() const;

  // The real `secret-tool` against this keychain: `args` after the program name.
  Execucao secretTool(std::vector<std::string> args, std::string entrada = "") const;

 private:
  void iniciar(const std::filesystem::path& raiz);

  pid_t barramento_ = -1;
  pid_t chaveiro_ = -1;
  std::string endereco_;
  std::string falha_;
};

}  // namespace e2e
