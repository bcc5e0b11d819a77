// `tarv api`: one request to any endpoint of the API, through the same request path as every
// command (credential and its renewal, organization, User-Agent, tracing, deadline).
#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>
#include <set>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida_em_descritor.h"
#include "tarv/arquivos.h"
#include "tarv/erros_api.h"
#include "tarv/inerte.h"
#include "tarv/json_leitura_impl.h"
#include "tarv/texto_ascii.h"

namespace tarv::cli {

namespace {

constexpr std::string_view kMarcaDaOrganizacao = "{org}";

// One -f or -F: its key, and its value as a JSON token (a string already quoted and escaped)
// and as the text a query carries.
struct CampoDigitado {
  std::string chave;
  std::string json;
  std::string texto;
};

// A page of any list answer: only what following the cursor needs; the items kept verbatim.
struct PaginaCrua {
  std::optional<std::vector<JSONBruto>> Items;
  Anulavel<std::string> NextCursor;
  static constexpr auto campos =
      std::tuple{campo("items", &PaginaCrua::Items), campo("next_cursor", &PaginaCrua::NextCursor)};
};

Resultado<void> validarMetodo(std::string_view flag, std::string_view valor) {
  if (!valor.empty() && std::ranges::all_of(valor, ehLetraASCII)) return {};
  return usoInvalido("%s: método inválido: %q", {flag, valor});
}

Resultado<void> validarCampo(std::string_view flag, std::string_view valor) {
  const auto igual = valor.find('=');
  if (igual != std::string_view::npos && igual > 0) return {};
  return usoInvalido("%s precisa de chave=valor, e veio %q", {flag, valor});
}

Resultado<void> validarCabecalho(std::string_view flag, std::string_view valor) {
  const auto dois = valor.find(':');
  if (dois != std::string_view::npos && dois > 0) return {};
  return usoInvalido("%s precisa de 'Nome: valor', e veio %q", {flag, valor});
}

std::string textoEmJSON(std::string_view s) {
  EscritorJSON escritor({.indentar = false, .escaparHTML = false});
  escritor.texto(s);
  auto texto = std::move(escritor).concluir();
  return texto ? std::move(*texto) : std::string("\"\"");
}

Resultado<std::string> lerEntrada(Execucao& run) {
  std::string texto;
  std::array<char, 8192> bloco{};
  for (;;) {
    TRY(n, run.Entrada->ler(bloco.data(), bloco.size()));
    if (n == 0) return texto;
    texto.append(bloco.data(), n);
  }
}

// The content of "@arquivo" or "@-" (standard input).
Resultado<std::string> conteudoDe(Execucao& run, std::string_view fonte) {
  if (fonte == "-") return lerEntrada(run);
  TRY(lido, tarv::LerArquivo(std::string(fonte)));
  if (!lido) return falha("não foi possível ler " + citar(fonte) + ": o arquivo não existe");
  return std::move(*lido);
}

bool ehInteiro(std::string_view s) {
  int64_t n = 0;
  const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  return erro == std::errc() && fim == s.data() + s.size();
}

// A -F value: true, false, null and integers as themselves; "@…" the content of a file or of
// standard input; anything else a string.
Resultado<CampoDigitado> campoTipado(Execucao& run, std::string chave, std::string valor) {
  if (valor == "true" || valor == "false" || valor == "null")
    return CampoDigitado{std::move(chave), valor, valor};
  if (ehInteiro(valor)) {
    const int64_t n = std::stoll(valor);
    return CampoDigitado{std::move(chave), std::to_string(n), std::to_string(n)};
  }
  if (valor.starts_with('@')) {
    TRY(conteudo, conteudoDe(run, std::string_view(valor).substr(1)));
    std::string json = textoEmJSON(conteudo);
    return CampoDigitado{std::move(chave), std::move(json), std::move(conteudo)};
  }
  std::string json = textoEmJSON(valor);
  return CampoDigitado{std::move(chave), std::move(json), std::move(valor)};
}

// The -f and -F fields in the order typed.
Resultado<std::vector<CampoDigitado>> camposDe(Execucao& run, const Lidos& lidos) {
  std::vector<CampoDigitado> campos;
  for (const Lidos::Lida& l : lidos.Flags) {
    if (l.flag != "-f" && l.flag != "-F") continue;
    const std::string& v = *l.valor;
    const auto igual = v.find('=');
    std::string chave = v.substr(0, igual), valor = v.substr(igual + 1);
    if (l.flag == "-f") {
      std::string json = textoEmJSON(valor);
      campos.push_back({std::move(chave), std::move(json), std::move(valor)});
      continue;
    }
    TRY(campo, campoTipado(run, std::move(chave), std::move(valor)));
    campos.push_back(std::move(campo));
  }
  return campos;
}

// The fields as one JSON object; a key given twice keeps its last value, in its first place.
std::string objetoDe(const std::vector<CampoDigitado>& campos) {
  std::vector<const CampoDigitado*> unicos;
  for (const CampoDigitado& c : campos) {
    auto it = std::ranges::find(unicos, c.chave, &CampoDigitado::chave);
    if (it == unicos.end())
      unicos.push_back(&c);
    else
      *it = &c;
  }
  std::string json = "{";
  for (const CampoDigitado* c : unicos) {
    if (json.size() > 1) json += ',';
    json += textoEmJSON(c->chave) + ':' + c->json;
  }
  return json + "}";
}

std::string consultaDe(const std::vector<CampoDigitado>& campos) {
  std::string consulta;
  for (const CampoDigitado& c : campos) {
    if (!consulta.empty()) consulta += '&';
    consulta += codificarConsulta({{c.chave, {c.texto}}});
  }
  return consulta;
}

std::string comConsulta(std::string caminho, std::string_view consulta) {
  if (consulta.empty()) return caminho;
  const char juncao = caminho.find('?') == std::string::npos ? '?' : '&';
  return caminho + juncao + std::string(consulta);
}

bool ehEscrita(std::string_view metodo) {
  return metodo == "POST" || metodo == "PUT" || metodo == "PATCH" || metodo == "DELETE";
}

std::string_view aparado(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

Cabecalhos cabecalhosDe(const Lidos& lidos) {
  Cabecalhos h;
  for (const std::string& linha : lidos.valores("-H")) {
    const auto dois = linha.find(':');
    const std::string_view l = linha;
    h.push_back(
        {std::string(aparado(l.substr(0, dois))), std::string(aparado(l.substr(dois + 1)))});
  }
  return h;
}

// The path typed, with "{org}" replaced and a leading "/" when it is relative.
Resultado<std::string> caminhoDe(const Lidos& lidos, const Config& cfg) {
  std::string caminho = lidos.posicional(0);
  if (caminho.find(kMarcaDaOrganizacao) != std::string::npos) {
    TRYV(exigirOrganizacao(cfg));
    for (auto p = caminho.find(kMarcaDaOrganizacao); p != std::string::npos;
         p = caminho.find(kMarcaDaOrganizacao, p + cfg.Organization.size()))
      caminho.replace(p, kMarcaDaOrganizacao.size(), cfg.Organization);
  }
  TRY(esquema, tarv::esquemaDoEndereco(caminho));
  if (esquema.empty() && !caminho.starts_with('/')) caminho.insert(0, "/");
  return caminho;
}

// The answer's body as it is shown: to a terminal, JSON in the program's own indentation and
// everything through `inerte`; anywhere else, the bytes as they came.
std::string corpoParaMostrar(const Execucao& run, const std::string& corpo) {
  if (!saidaEmTerminal(*run.Saida)) return corpo;
  EscritorJSON escritor(OpcoesDeEmissao);
  escritor.bruto(corpo);
  auto indentado = std::move(escritor).concluir();
  return inerte(indentado ? *indentado : corpo);
}

void mostrarCabecalhos(Execucao& run, const RespostaCrua& r) {
  std::string texto = "HTTP " + std::to_string(r.Status) + "\n";
  for (const Cabecalho& c : r.Cabecalhos) texto += c.nome + ": " + c.valor + "\n";
  texto += "\n";
  *run.Saida << (saidaEmTerminal(*run.Saida) ? inerte(texto) : texto);
}

// What is known of the request before anything is sent.
struct Plano {
  tarv::PedidoCru pedido;
  tarv::Opcoes opcoes;
};

// The method: -X, else POST when a body is given, else GET.
std::string metodoDe(const Lidos& lidos) {
  const bool temCorpo = lidos.tem("-f") || lidos.tem("-F") || lidos.tem("--input");
  std::string metodo = lidos.valor("-X").value_or(temCorpo ? "POST" : "GET");
  std::ranges::transform(metodo, metodo.begin(), maiusculaASCII);
  return metodo;
}

// What the words alone say is wrong, before any file or input is read.
Resultado<void> conferirPalavras(const Lidos& lidos, std::string_view metodo) {
  if (lidos.posicional(0).empty()) return usoInvalido("diga o caminho: `tarv api <caminho>`");
  if (lidos.Posicionais.size() > 1)
    return usoInvalido("argumento desconhecido: %q", {lidos.Posicionais[1]});
  if (lidos.tem("-i") && lidos.Jq)
    return usoInvalido("-i não vai junto com --jq: o filtro lê só o corpo");
  if (lidos.tem("-i") && lidos.tem("--paginate"))
    return usoInvalido("-i não vai junto com --paginate: as páginas saem como um objeto só");
  if (lidos.tem("--input") && (lidos.tem("-f") || lidos.tem("-F")))
    return usoInvalido("--input não vai junto com -f ou -F");
  if (lidos.tem("--paginate") && metodo != "GET")
    return usoInvalido("--paginate só segue listas lidas com GET, e o método é %s", {metodo});
  return {};
}

Resultado<Plano> planejar(Execucao& run, const Lidos& lidos, const Config& cfg) {
  const std::string metodo = metodoDe(lidos);
  TRYV(conferirPalavras(lidos, metodo));
  TRY(caminho, caminhoDe(lidos, cfg));
  TRY(campos, camposDe(run, lidos));
  Plano p;
  p.pedido.Metodo = metodo;
  p.pedido.Cabecalhos = cabecalhosDe(lidos);
  if (metodo == "GET" || metodo == "DELETE") {
    caminho = comConsulta(std::move(caminho), consultaDe(campos));
  } else if (!campos.empty()) {
    p.pedido.Corpo = objetoDe(campos);
  }
  if (const auto entrada = lidos.valor("--input")) {
    TRY(corpo, conteudoDe(run, *entrada));
    p.pedido.Corpo = std::move(corpo);
  }
  p.pedido.Caminho = std::move(caminho);
  if (!vazioOuEspacos(cfg.Organization))
    p.opcoes.push_back(tarv::WithOrganization(cfg.Organization));
  const bool chaveDada = std::ranges::any_of(p.pedido.Cabecalhos, [](const Cabecalho& c) {
    return iguaisSemCaixaASCII(c.nome, "Idempotency-Key");
  });
  if (ehEscrita(metodo) && !chaveDada)
    if (std::string chave = chaveDeIdempotencia(); !chave.empty())
      p.opcoes.push_back(tarv::WithIdempotencyKey(std::move(chave)));
  return p;
}

// The client's refusals of what the user typed are usage errors.
tarv::Erro comoUso(tarv::Erro erro) {
  if (const auto* outra = erro.como<tarv::OutraOrigem>())
    return usoInvalido(
               "%s não é a origem da API: a credencial não sai para outra origem, e nada foi "
               "enviado",
               {outra->Origem})
        .error();
  if (erro.contem(tarv::ErrCredencialSobrescrita))
    return usoInvalido("-H: o cabeçalho Authorization é o da credencial em uso e não se troca")
        .error();
  return erro;
}

Resultado<tarv::RespostaCrua> requisitar(const Contexto& ctx, const tarv::Client& cliente,
                                         const Plano& plano, const tarv::PedidoCru& pedido) {
  auto r = cliente.Requisitar(ctx, pedido, plano.opcoes);
  if (!r) return falha(comoUso(std::move(r.error())));
  return r;
}

// Prints the answer as asked; a status outside 2xx is then the API's error, which outranks a
// body that could not be written (an error page that a --jq filter cannot read, say).
Resultado<void> mostrar(Execucao& run, const Lidos& lidos, const tarv::RespostaCrua& r) {
  int falhaDaEscrita = 0;
  if (!lidos.tem("--silent")) {
    if (lidos.tem("-i")) mostrarCabecalhos(run, r);
    *run.Saida << corpoParaMostrar(run, r.Corpo);
    falhaDaEscrita = falhaDaSaida(*run.Saida);
  }
  if (r.Status < 200 || r.Status > 299) {
    auto resposta = tarv::respostaEmMemoria(r.Status, r.Cabecalhos, {r.Corpo});
    return falha(tarv::erroDaResposta(resposta));
  }
  if (falhaDaEscrita) return falha(erroDeSaida(falhaDaEscrita));
  return {};
}

// Follows `next_cursor` and prints one object with every page's items.
Resultado<void> paginar(const Contexto& ctx, Execucao& run, const Lidos& lidos,
                        const tarv::Client& cliente, const Plano& plano) {
  std::vector<JSONBruto> itens;
  std::set<std::string> vistos;
  tarv::PedidoCru pedido = plano.pedido;
  for (int pagina = 1;; ++pagina) {
    TRY(r, requisitar(ctx, cliente, plano, pedido));
    if (r.Status < 200 || r.Status > 299) return mostrar(run, lidos, r);
    auto lida = decodificarJSON<PaginaCrua>(r.Corpo);
    if (!lida || !lida->Items)
      return falha(formatar("--paginate: a página %d não é uma resposta de lista (sem \"items\")",
                            {pagina}));
    std::ranges::move(*lida->Items, std::back_inserter(itens));
    if (!lida->NextCursor || lida->NextCursor->empty()) break;
    const std::string& cursor = *lida->NextCursor;
    if (!vistos.insert(cursor).second)
      return falha("--paginate: o cursor " + citar(inerte(cursor)) +
                   " já foi visto; a lista não termina");
    pedido.Caminho = comConsulta(plano.pedido.Caminho, codificarConsulta({{"cursor", {cursor}}}));
  }
  if (lidos.tem("--silent")) return {};
  EscritorJSON escritor(OpcoesDeEmissao);
  escritor.abrirObjeto();
  escritor.chave("items");
  escritor.abrirLista();
  for (const JSONBruto& item : itens) escritor.bruto(item.texto());
  escritor.fecharLista();
  escritor.fecharObjeto();
  TRY(texto, std::move(escritor).concluir());
  *run.Saida << (saidaEmTerminal(*run.Saida) ? inerte(texto) : texto);
  if (const int f = falhaDaSaida(*run.Saida)) return falha(erroDeSaida(f));
  return {};
}

Resultado<void> executarApi(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(cfg, CarregarConfig(run.Variaveis, run.Perfil));
  TRY(plano, planejar(run, lidos, cfg));
  TRY(cliente, clienteDe(ctx, run, cfg));
  run.Escreve = ehEscrita(metodoDe(lidos));
  anunciarEscrita(run, cfg);
  if (lidos.tem("--paginate")) return paginar(ctx, run, lidos, cliente, plano);
  TRY(resposta, requisitar(ctx, cliente, plano, plano.pedido));
  return mostrar(run, lidos, resposta);
}

}  // namespace

Comando comandoApi() {
  return {
      .Nome = "api",
      .Resumo = "faz uma chamada qualquer à API com a credencial em uso",
      .Uso =
          "api <caminho> [-X MÉTODO] [-f chave=valor] [-F chave=valor] [-H 'Nome: valor']\n"
          "         [--input ARQUIVO] [-i] [--silent] [--paginate] [--jq EXPRESSÃO]",
      .Detalhe =
          "O caminho é relativo à raiz da API (/projects, projects/prj_1/environments);\n"
          "{org} nele vira a organização em escopo. Um endereço completo só é aceito na\n"
          "origem da própria API: a credencial nunca sai para outra origem.\n"
          "\n"
          "Opções:\n"
          "  -X MÉTODO             o método: GET, ou POST quando há campos ou --input\n"
          "  -f chave=valor        um campo de texto\n"
          "  -F chave=valor        um campo tipado: true, false, null e inteiros como são,\n"
          "                        @arquivo o conteúdo do arquivo, @- a entrada padrão\n"
          "  --input ARQUIVO       o corpo, como está (JSON); `-` lê da entrada padrão\n"
          "  -H 'Nome: valor'      acrescenta um cabeçalho; o da credencial não se troca\n"
          "  -i                    a linha de status e os cabeçalhos antes do corpo\n"
          "  --silent              não imprime a resposta\n"
          "  --paginate            segue next_cursor até a última página e imprime um\n"
          "                        objeto cujo items junta os de todas (só com GET)\n"
          "  --jq EXPRESSÃO        filtra a resposta por um programa jq; o tarv não lê\n"
          "                        ~/.jq nem módulos (import, include)\n"
          "\n"
          "Os campos vão na query em GET e DELETE, e como um objeto JSON no corpo nos\n"
          "outros métodos. POST, PUT, PATCH e DELETE levam uma chave de idempotência\n"
          "nova, a menos que -H 'Idempotency-Key: …' dê uma.\n"
          "\n"
          "O corpo da resposta vai para a saída: num terminal, JSON reindentado; fora\n"
          "dele, byte a byte. Uma resposta 2xx sai com 0; qualquer outra imprime o\n"
          "corpo, o erro da API na saída de erro, e sai com 1.",
      .Subcomandos = {{.Posicionais = {{"caminho"}},
                       .Flags = {{.Nome = "-X", .ComValor = true, .Validar = validarMetodo},
                                 {.Nome = "-f", .ComValor = true, .Validar = validarCampo},
                                 {.Nome = "-F", .ComValor = true, .Validar = validarCampo},
                                 {.Nome = "-H", .ComValor = true, .Validar = validarCabecalho},
                                 {.Nome = "--input", .ComValor = true},
                                 {.Nome = "-i"},
                                 {.Nome = "--silent"},
                                 {.Nome = "--paginate"}},
                       .Leitura = Ordem::Livre}},
      .Jq = true,
      .Rodar = executarApi,
  };
}

}  // namespace tarv::cli
