// `tarv __completar SHELL PALAVRAS...`: the hidden entry point that the completion scripts call
// for the words that name something on the platform. It never prompts, never writes to the
// terminal, never starts a sign-in and always ends with 0: on any trouble it offers nothing.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/alvo_da_completacao.h"
#include "cli/cache_de_nomes.h"
#include "cli/config.h"
#include "cli/execucao.h"
#include "cli/nomes_da_plataforma.h"
#include "tarv/contexto.h"

namespace tarv::cli {

// The word that calls it; not in the command table, so not in help, man pages or completion.
inline constexpr std::string_view kComandoDeCompletar = "__completar";

// The whole completion, under one bound: past it, the stale entry or nothing.
inline constexpr std::chrono::milliseconds kPrazoDaCompletacao{1500};

// Standard input and error on /dev/null for the whole process: no library, no child process
// (the keychain's) and no message of ours can reach the terminal or wait on it.
void silenciarParaCompletar();

// `args` are the words after `__completar`: the shell, then the words after `tarv`, the last
// being the one under completion. Offers on the run's output, reaching the platform through the
// run's network, keychain, clocks and variables.
int CompletarNomes(const Contexto& ctx, Execucao& run, const std::vector<std::string>& args);

// What is shown beside a name: its title, state and age, joined by " · ", as the platform sent
// them (the caller makes them safe for where they go).
std::string descricaoDoNome(const NomeOferecido& n, std::chrono::system_clock::time_point agora);

// Asks the platform for the names of a list.
using BuscaDeNomes = std::function<Resultado<std::vector<NomeOferecido>>()>;

// The names of `alvo` at the configured address and organization: a fresh entry of the run's
// cache, else what `buscarNaPlataforma` brings (kept for the next time), else a stale entry,
// else none. None without an address, or without an organization for a list of one.
std::vector<NomeOferecido> nomesComCache(const Execucao& run, const Config& cfg,
                                         const AlvoDaCompletacao& alvo,
                                         const PrazoDaCompletacao& prazo,
                                         const BuscaDeNomes& buscarNaPlataforma);

// The items offered by the names people type, each described by its identifier first (then its
// title, when that says more than the name); an item without such a name keeps its identifier.
std::vector<NomeOferecido> pelosNomes(std::vector<NomeOferecido> nomes);

// One line per name: the bare name for bash; "name\tdescription" for fish; for zsh's _describe
// "name:description" with the name's colons escaped. Outside text passes `inerte`, and tabs and
// line breaks become spaces, so no name can break a line or a field.
std::string ofertas(const std::vector<NomeOferecido>& nomes, std::string_view shell,
                    std::chrono::system_clock::time_point agora);

}  // namespace tarv::cli
