#include "cli/comando.h"

#include <tuple>

#include "cli/erros_de_uso.h"
#include "cli/perfil.h"

namespace tarv::cli {

Resultado<FlagRecortada> recortarFlag(Args& palavras, const FlagGlobal& flag,
                                      const ValorEmSeguida& valorEmSeguida) {
  const std::string comIgual = std::string(flag.Nome) + "=";
  FlagRecortada recortada;
  bool valorPendente = false;
  Args resto;
  resto.reserve(palavras.size());
  for (std::size_t i = 0; i < palavras.size(); ++i) {
    std::string& p = palavras[i];
    if (valorPendente) {
      valorPendente = false;
    } else if (p == flag.Nome) {
      recortada.Presente = true;
      if (!flag.ComValor) continue;
      if (i + 1 == palavras.size()) return usoInvalido(std::string(flag.SemValor), {p});
      recortada.Valor = std::move(palavras[++i]);
      continue;
    } else if (flag.ComValor && p.starts_with(comIgual)) {
      recortada.Presente = true;
      recortada.Valor = p.substr(comIgual.size());
      continue;
    } else if (valorEmSeguida) {
      valorPendente = valorEmSeguida(p);
    }
    resto.push_back(std::move(p));
  }
  palavras = std::move(resto);
  return recortada;
}

}  // namespace tarv::cli

namespace tarv::cli {

const Subcomando* subcomandoChamado(const Comando& cmd, std::string_view nome) {
  for (const Subcomando& s : cmd.Subcomandos)
    if (s.Nome == nome) return &s;
  return nullptr;
}

Resultado<std::optional<std::string>> tirarPerfil(const Comando& cmd, Args& palavras) {
  const Subcomando* sub = subcomandoChamado(cmd, "");
  const bool comSubcomandos = sub == nullptr;
  bool primeira = true;
  // The first word chooses the subcommand; a flag of it that takes a value keeps the next word.
  const auto valorEmSeguida = [&](const std::string& p) {
    const bool escolhe = comSubcomandos && primeira;
    primeira = false;
    if (escolhe) {
      sub = subcomandoChamado(cmd, p);
      return false;
    }
    const Flag* f = sub ? flagDe(*sub, p) : nullptr;
    return f && f->ComValor;
  };
  TRY(perfil,
      recortarFlag(
          palavras,
          {.Nome = kFlagDoPerfil, .ComValor = true, .SemValor = "%s precisa do nome de um perfil"},
          valorEmSeguida));
  return perfil.Valor;
}

Resultado<Lidos> lerComando(const Comando& cmd, Args palavras) {
  bool json = false;
  if (cmd.Json) {
    TRY(recortada, recortarFlag(palavras, kFlagJson));
    json = recortada.Presente;
  }
  std::optional<std::string> jq;
  if (cmd.Json || cmd.Jq) {
    TRY(recortada, recortarFlag(palavras, kFlagJq));
    jq = std::move(recortada.Valor);
  }
  TRY(perfil, tirarPerfil(cmd, palavras));
  if (cmd.Preverificar) TRYV(cmd.Preverificar(palavras));
  const Subcomando* sub = subcomandoChamado(cmd, "");
  if (!sub) {
    if (palavras.empty() && !cmd.SubcomandoPadrao.empty()) palavras.push_back(cmd.SubcomandoPadrao);
    if (palavras.empty()) return usoInvalido(cmd.SemSubcomando);
    sub = subcomandoChamado(cmd, palavras[0]);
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
