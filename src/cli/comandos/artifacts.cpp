// `tarv artifacts`: what can be promoted, each release of a service with its artifact and
// digest.
#include <ostream>
#include <string>
#include <vector>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/escolha.h"
#include "cli/saida.h"
#include "cli/tempo.h"

namespace tarv::cli {

namespace {

const NomeQueFalta kServico{"artifacts", Lista::Servicos,
                            "diga qual serviço: `tarv artifacts <serviço>`"};

Resultado<void> conferirArtifacts(const Execucao& run, const Lidos& lidos) {
  return conferirNome(run, lidos, kServico);
}

Resultado<void> executarArtifacts(const Contexto& ctx, Execucao& run, const Lidos& digitados) {
  TRY(lidos, escolherSeFaltar(ctx, run, digitados, kServico));
  TRY(escopo, clienteComEscopo(ctx, run));
  TRY(resposta, escopo.Cliente.ListReleases(ctx, lidos.posicional(0), {escopo.Organizacao}));
  if (lidos.Json) return emitirJSON(*run.Saida, resposta.Items);
  if (resposta.Items.empty()) {
    *run.SaidaDeErro << "nenhuma versão publicada ainda: não há o que promover.\n";
    return {};
  }
  std::vector<std::vector<Celula>> linhas;
  for (const auto& r : resposta.Items)
    linhas.push_back({texto(r.ArtifactID), std::to_string(r.Revision),
                      estado(inerte(r.Status), r.Status), digestCurto(r.ArtifactDigest),
                      quando(run, r.ActivatedAt)});
  tabela(run, {identificador("ARTEFATO"), "REVISÃO", "ESTADO", "DIGEST", "ATIVADA"}, linhas);
  return {};
}

}  // namespace

Comando comandoArtefatos() {
  return {
      .Nome = "artifacts",
      .Resumo = "as versões já construídas de um serviço, com o digest de cada uma",
      .Uso = "artifacts <serviço> [--json]",
      .Detalhe =
          "Lista o que pode ser promovido: cada release do serviço com o artefato e o\n"
          "digest que ela colocou no ar.\n"
          "\n"
          "O artefato é a unidade de promoção. O digest é a identidade REAL da imagem —\n"
          "uma tag é um ponteiro que alguém pode mover, e por isso a plataforma nunca a usa\n"
          "para decidir o que executar.",
      // The first word is the service, whatever it looks like; the words after it are ignored.
      .Subcomandos = {{.Posicionais = {{"serviço", Lista::Servicos}},
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirArtifacts,
                       .Rodar = executarArtifacts}},
      .Json = true,
  };
}

}  // namespace tarv::cli
