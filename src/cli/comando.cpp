#include "cli/comando.h"

#include <tuple>

#include "cli/erros_de_uso.h"
#include "cli/perfil.h"

namespace tarv::cli {

std::pair<Args, bool> recortarFlagJSON(Args args) {
  bool json = false;
  Args resto;
  resto.reserve(args.size());
  for (auto& a : args) {
    if (a == "--json")
      json = true;
    else
      resto.push_back(std::move(a));
  }
  return {std::move(resto), json};
}

Resultado<std::pair<Args, std::optional<std::string>>> recortarFlagJq(Args args) {
  constexpr std::string_view kFlag = "--jq";
  std::optional<std::string> expressao;
  Args resto;
  resto.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string& a = args[i];
    if (a.starts_with("--jq=")) {
      expressao = a.substr(kFlag.size() + 1);
    } else if (a == kFlag) {
      if (i + 1 == args.size()) return usoInvalido("%s precisa de um valor", {a});
      expressao = std::move(args[++i]);
    } else {
      resto.push_back(std::move(a));
    }
  }
  return std::pair{std::move(resto), std::move(expressao)};
}

}  // namespace tarv::cli

namespace tarv::cli {

namespace {

const Subcomando* escolher(const Comando& cmd, std::string_view nome) {
  for (const Subcomando& s : cmd.Subcomandos)
    if (s.Nome == nome) return &s;
  return nullptr;
}

}  // namespace

Resultado<std::optional<std::string>> tirarPerfil(const Comando& cmd, Args& palavras) {
  const Subcomando* sub = escolher(cmd, "");
  const bool comSubcomandos = sub == nullptr;
  const std::string comIgual = std::string(kFlagDoPerfil) + "=";
  std::optional<std::string> perfil;
  bool valorPendente = false;
  Args resto;
  for (std::size_t i = 0; i < palavras.size(); ++i) {
    std::string& p = palavras[i];
    if (!valorPendente && p == kFlagDoPerfil) {
      if (i + 1 == palavras.size()) return usoInvalido("%s precisa do nome de um perfil", {p});
      perfil = palavras[++i];
      continue;
    }
    if (!valorPendente && p.starts_with(comIgual)) {
      perfil = p.substr(comIgual.size());
      continue;
    }
    if (valorPendente) {
      valorPendente = false;
    } else if (comSubcomandos && resto.empty()) {
      sub = escolher(cmd, p);
    } else if (const Flag* f = sub ? flagDe(*sub, p) : nullptr) {
      valorPendente = f->ComValor;
    }
    resto.push_back(std::move(p));
  }
  palavras = std::move(resto);
  return perfil;
}

Resultado<Lidos> lerComando(const Comando& cmd, Args palavras) {
  bool json = false;
  if (cmd.Json) std::tie(palavras, json) = recortarFlagJSON(std::move(palavras));
  std::optional<std::string> jq;
  if (cmd.Json || cmd.Jq) {
    TRY(recortadas, recortarFlagJq(std::move(palavras)));
    std::tie(palavras, jq) = std::move(recortadas);
  }
  TRY(perfil, tirarPerfil(cmd, palavras));
  if (cmd.Preverificar) TRYV(cmd.Preverificar(palavras));
  const Subcomando* sub = escolher(cmd, "");
  if (!sub) {
    if (palavras.empty() && !cmd.SubcomandoPadrao.empty()) palavras.push_back(cmd.SubcomandoPadrao);
    if (palavras.empty()) return usoInvalido(cmd.SemSubcomando);
    sub = escolher(cmd, palavras[0]);
    if (!sub) return usoInvalido(cmd.SubcomandoDesconhecido, {palavras[0]});
    palavras.erase(palavras.begin());
  }
  TRY(lidos, lerArgumentos(*sub, std::move(palavras)));
  lidos.Json = json || jq.has_value();
  lidos.Jq = std::move(jq);
  lidos.Perfil = std::move(perfil);
  lidos.Escreve = sub->Escreve;
  return lidos;
}

}  // namespace tarv::cli
