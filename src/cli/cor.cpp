#include "cli/cor.h"

#include <utility>

namespace tarv::cli {

namespace {

constexpr std::string_view kVerde = "\x1b[32m";
constexpr std::string_view kVermelho = "\x1b[31m";
constexpr std::string_view kAmarelo = "\x1b[33m";
constexpr std::string_view kEsmaecido = "\x1b[2m";
constexpr std::string_view kFim = "\x1b[0m";

// The codes the platform's records use, by what they say of the thing (deployments, releases,
// operations, services, environments, routes, organizations, scans, sign-ups).
constexpr std::pair<std::string_view, Tom> kTons[] = {
    {"ready", Tom::Sucesso},          {"active", Tom::Sucesso},
    {"succeeded", Tom::Sucesso},      {"completed", Tom::Sucesso},
    {"connected", Tom::Sucesso},      {"available", Tom::Sucesso},
    {"granted", Tom::Sucesso},        {"running", Tom::Sucesso},
    {"live", Tom::Sucesso},           {"healthy", Tom::Sucesso},
    {"failed", Tom::Falha},           {"error", Tom::Falha},
    {"cancelled", Tom::Falha},        {"canceled", Tom::Falha},
    {"timed_out", Tom::Falha},        {"deletion_failed", Tom::Falha},
    {"unavailable", Tom::Falha},      {"unhealthy", Tom::Falha},
    {"queued", Tom::Andamento},       {"building", Tom::Andamento},
    {"pending", Tom::Andamento},      {"deploying", Tom::Andamento},
    {"verifying", Tom::Andamento},    {"provisioning", Tom::Andamento},
    {"deleting", Tom::Andamento},     {"requested", Tom::Andamento},
    {"pending_edge", Tom::Andamento}, {"in_progress", Tom::Andamento},
    {"starting", Tom::Andamento},     {"scanning", Tom::Andamento},
};

std::string envolver(std::string_view codigo, std::string_view texto) {
  std::string s;
  s.reserve(codigo.size() + texto.size() + kFim.size());
  s += codigo;
  s += texto;
  s += kFim;
  return s;
}

}  // namespace

Estilo estiloDe(const Execucao& run, Fluxo fluxo) {
  if (run.Variaveis("NO_COLOR")) return {};
  if (const auto forcada = run.Variaveis("CLICOLOR_FORCE");
      forcada && !forcada->empty() && *forcada != "0")
    return {.Cor = true};
  if (run.Variaveis("TERM") == std::optional<std::string_view>("dumb")) return {};
  return {.Cor = paraUmaPessoa(run, fluxo)};
}

Tom tomDoEstado(std::string_view codigo) {
  for (const auto& [nome, tom] : kTons)
    if (nome == codigo) return tom;
  return Tom::Neutro;
}

std::string pintar(const Estilo& estilo, Tom tom, std::string_view textoJaSeguro) {
  if (!estilo.Cor || textoJaSeguro.empty()) return std::string(textoJaSeguro);
  switch (tom) {
    case Tom::Sucesso:
      return envolver(kVerde, textoJaSeguro);
    case Tom::Falha:
      return envolver(kVermelho, textoJaSeguro);
    case Tom::Andamento:
    case Tom::Atencao:
      return envolver(kAmarelo, textoJaSeguro);
    case Tom::Neutro:
      break;
  }
  return std::string(textoJaSeguro);
}

std::string pintarEstado(const Estilo& estilo, std::string_view estado,
                         std::string_view textoJaSeguro) {
  return pintar(estilo, tomDoEstado(estado), textoJaSeguro);
}

std::string esmaecer(const Estilo& estilo, std::string_view textoJaSeguro) {
  if (!estilo.Cor || textoJaSeguro.empty()) return std::string(textoJaSeguro);
  return envolver(kEsmaecido, textoJaSeguro);
}

}  // namespace tarv::cli
