// `tarv api`: one request to any endpoint of the API, through the same request path as every
// command (credential and its renewal, organization, User-Agent, tracing, deadline).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <ostream>
#include <set>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida_em_descritor.h"
#include "cli/seguimento.h"
#include "tarv/arquivos.h"
#include "tarv/descritor.h"
#include "tarv/duracao.h"
#include "tarv/http/erros_api.h"
#include "tarv/inerte.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/json/sintaxe.h"
#include "tarv/texto_ascii.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kCabecalho{"-H"};
constexpr Opcao kCampo{"-f"};
constexpr Opcao kCampoTipado{"-F"};
constexpr Opcao kComCabecalhos{"-i"};
constexpr Opcao kInput{"--input"};
constexpr Opcao kMetodo{"-X"};
constexpr Opcao kPaginate{"--paginate"};
constexpr Opcao kSilent{"--silent"};
constexpr Opcao kTimeout{"--timeout"};

}  // namespace

namespace {

constexpr std::string_view kMarcaDaOrganizacao = "{org}";
// Pages that --paginate follows at most; the items it keeps are bounded as one answer is
// (tarv::kCorpoMaximo).
constexpr int kMaximoDePaginas = 1000;

// One -f or -F: its key, and its value as a JSON token (a string already quoted and escaped)
// and as the text a query carries.
struct CampoDigitado {
  std::string chave;
  std::string json;
  std::string texto;
};

// A page of any list answer: only what following the cursor needs; the items kept verbatim.
struct PaginaCrua {
  // Optional, so that an answer without "items" can be told from an empty list: paginar refuses
  // the first and accepts {"items":[]} as a page with nothing in it.
  std::optional<std::vector<JSONBruto>> Items;
  Anulavel<std::string> NextCursor;
  static constexpr auto campos =
      std::tuple{campo("items", &PaginaCrua::Items), campo("next_cursor", &PaginaCrua::NextCursor)};
};

// Letters only, in either case: "patch" passes here and metodoDe raises it to "PATCH" later. An
// empty value, or one with a space, digit or hyphen, is refused.
Resultado<void> validarMetodo(std::string_view flag, std::string_view valor) {
  if (!valor.empty() && std::ranges::all_of(valor, ehLetraASCII)) return {};
  return usoInvalido("%s: método inválido: %q", {flag, valor});
}

Resultado<void> validarCampo(std::string_view flag, std::string_view valor) {
  // The first '=' must exist and have something before it. "a=" passes with an empty value and
  // "a=b=c" passes with value "b=c", while "=x" and "a" are refused.
  const auto igual = valor.find('=');
  if (igual != std::string_view::npos && igual > 0) return {};
  return usoInvalido("%s precisa de chave=valor, e veio %q", {flag, valor});
}

std::string_view aparado(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

Resultado<void> validarCabecalho(std::string_view flag, std::string_view valor) {
  const auto dois = valor.find(':');
  const std::string_view nome = aparado(valor.substr(0, dois));
  if (dois == std::string_view::npos || nome.empty())
    return usoInvalido("%s precisa de 'Nome: valor', e veio %q", {flag, valor});
  if (!tarv::ehTokenHTTP(nome))
    return usoInvalido("%s: nome de cabeçalho inválido %q", {flag, nome});
  return {};
}

// Builds one JSON string token, quotes included, which objetoDe uses for keys and camposDe for
// text values. If the writer reports a failure the result is an empty JSON string, so the
// surrounding object stays well formed.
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
    // A read of zero bytes means end of input. Below, just the n bytes read are appended, since a
    // block may come back partly filled.
    if (n == 0) return texto;
    texto.append(bloco.data(), n);
  }
}

// The rest of `fd`, each wait beside the run's cancellation: a FIFO whose writer is slow, or
// never comes, ends with an interrupt. Read only once poll says so: on a FIFO opened without
// waiting, a read before any writer came says "end" at once.
Resultado<std::string> lerAteOFim(const Contexto& ctx, int fd, const std::string& nome) {
  std::string texto;
  std::array<char, 64 * 1024> bloco{};
  for (;;) {
    TRYV(ctx.verificar());
    pollfd p[2] = {{fd, POLLIN, 0}, {ctx.descritor(), POLLIN, 0}};
    const int prontos = poll(p, ctx.descritor() >= 0 ? 2 : 1, -1);
    if (prontos < 0 && errno != EINTR) return falha(tarv::erroDoSistema("poll " + nome, errno));
    TRYV(ctx.verificar());
    if (prontos <= 0 || p[0].revents == 0) continue;
    const ssize_t n = read(fd, bloco.data(), bloco.size());
    if (n == 0) return texto;
    if (n > 0) {
      texto.append(bloco.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (errno != EAGAIN && errno != EINTR) return falha(tarv::erroDoSistema("read " + nome, errno));
  }
}

// The content of "@arquivo" or "@-" (standard input).
Resultado<std::string> conteudoDe(const Contexto& ctx, Execucao& run, std::string_view fonte) {
  if (fonte == "-") return lerEntrada(run);
  const std::string caminho(fonte);
  // Opened without waiting: the open of a FIFO with no writer yet would block where no
  // interrupt reaches it.
  const tarv::Descritor arquivo(open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!arquivo.aberto() && errno == ENOENT)
    return falha("não foi possível ler " + citar(fonte) + ": o arquivo não existe");
  if (!arquivo.aberto()) return falha(tarv::erroDoSistema("open " + caminho, errno));
  return lerAteOFim(ctx, arquivo.fd(), caminho);
}

// True when the whole text is a decimal integer that fits in 64 signed bits. "12" passes; "1.5"
// stops at the dot, "+5" and "" do not parse, and 9223372036854775808 is out of range, so
// campoTipado sends those as strings.
bool ehInteiro(std::string_view s) {
  int64_t n = 0;
  const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  return erro == std::errc() && fim == s.data() + s.size();
}

// A -F value: true, false, null and integers as themselves; "@…" the content of a file or of
// standard input; anything else a string.
Resultado<CampoDigitado> campoTipado(const Contexto& ctx, Execucao& run, std::string chave,
                                     std::string valor) {
  if (valor == "true" || valor == "false" || valor == "null")
    return CampoDigitado{std::move(chave), valor, valor};
  if (ehInteiro(valor)) {
    const int64_t n = std::stoll(valor);
    return CampoDigitado{std::move(chave), std::to_string(n), std::to_string(n)};
  }
  if (valor.starts_with('@')) {
    TRY(conteudo, conteudoDe(ctx, run, std::string_view(valor).substr(1)));
    std::string json = textoEmJSON(conteudo);
    return CampoDigitado{std::move(chave), std::move(json), std::move(conteudo)};
  }
  std::string json = textoEmJSON(valor);
  return CampoDigitado{std::move(chave), std::move(json), std::move(valor)};
}

// The -f and -F fields in the order typed.
Resultado<std::vector<CampoDigitado>> camposDe(const Contexto& ctx, Execucao& run,
                                               const Lidos& lidos) {
  std::vector<CampoDigitado> campos;
  for (const Lidos::Lida& l : lidos.Flags) {
    if (!lidos.ehDe(l, kCampo) && !lidos.ehDe(l, kCampoTipado)) continue;
    const std::string& v = *l.valor;
    const auto igual = v.find('=');
    std::string chave = v.substr(0, igual), valor = v.substr(igual + 1);
    if (lidos.ehDe(l, kCampo)) {
      std::string json = textoEmJSON(valor);
      campos.push_back({std::move(chave), std::move(json), std::move(valor)});
      continue;
    }
    TRY(campo, campoTipado(ctx, run, std::move(chave), std::move(valor)));
    campos.push_back(std::move(campo));
  }
  return campos;
}

// The fields as one JSON object; a key given twice keeps its last value, in its first place.
std::string objetoDe(const std::vector<CampoDigitado>& campos) {
  // Holds pointers into campos, which outlives this function, so no field is copied. Replacing a
  // pointer in place is what keeps the first position: -F a=1 -F b=2 -F a=3 gives {"a":3,"b":2}.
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
    // A size above 1 means something already follows the opening brace, so a comma is due. With no
    // fields the result is "{}".
    if (json.size() > 1) json += ',';
    json += textoEmJSON(c->chave) + ':' + c->json;
  }
  return json + "}";
}

// Encodes one field per call and joins the results, which keeps the typed order and repeated keys:
// -f tag=a -f tag=b gives tag=a&tag=b. That differs from objetoDe, where the last value replaces
// the earlier one.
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
  // The typed path may already carry a query: "/projects" with "cursor=abc" becomes
  // "/projects?cursor=abc", while "/projects?limit=5" becomes "/projects?limit=5&cursor=abc".
  const char juncao = caminho.find('?') == std::string::npos ? '?' : '&';
  return caminho + juncao + std::string(consulta);
}

// Compares upper case exactly, so it expects a method that came out of metodoDe. It decides both
// the idempotency key and whether the run is marked as writing.
bool ehEscrita(std::string_view metodo) {
  return metodo == "POST" || metodo == "PUT" || metodo == "PATCH" || metodo == "DELETE";
}

Cabecalhos cabecalhosDe(const Lidos& lidos) {
  Cabecalhos h;
  for (const std::string& linha : lidos.valores(kCabecalho)) {
    const auto dois = linha.find(':');
    const std::string_view l = linha;
    h.push_back(
        {std::string(aparado(l.substr(0, dois))), std::string(aparado(l.substr(dois + 1)))});
  }
  return h;
}

bool temMarca(std::string_view digitado) {
  return digitado.find(kMarcaDaOrganizacao) != std::string_view::npos;
}

// What was typed, escaped as typed text, with each "{org}" as the organization: one escaped
// path segment, as in every command, or one query value after the "?". Fails when the
// organization would be a "." or ".." segment.
Resultado<std::string> comOrganizacao(std::string_view digitado, std::string_view organizacao) {
  std::string caminho;
  bool naConsulta = false;
  for (;;) {
    const std::size_t marca = digitado.find(kMarcaDaOrganizacao);
    const std::string_view pedaco = digitado.substr(0, marca);
    caminho += tarv::escaparDigitado(pedaco);
    naConsulta = naConsulta || pedaco.find('?') != std::string_view::npos;
    if (marca == std::string_view::npos) return caminho;
    if (!naConsulta && (organizacao == "." || organizacao == ".."))
      return falha(formatar("a organização em escopo %q não cabe num caminho", {organizacao}));
    caminho += naConsulta ? tarv::valorDeConsulta(organizacao) : tarv::segmento(organizacao);
    digitado.remove_prefix(marca + kMarcaDaOrganizacao.size());
  }
}

// The target as it will be sent: escaped, "{org}" replaced, a leading "/" when it is relative.
// The typed words are checked (before anything is read, with a stand-in organization) by
// what the client does with them: an address goes through the one reading its origin is
// checked by, a "." or ".." segment is refused.
Resultado<std::string> caminhoPronto(std::string_view digitado, std::string_view organizacao) {
  TRY(caminho, comOrganizacao(digitado, organizacao));
  auto esquema = tarv::esquemaDoEndereco(caminho);
  if (!esquema)
    return usoInvalido("caminho inválido %q: %s", {digitado, esquema.error().mensagem()});
  std::string alvo = caminho;
  if (!esquema->empty()) {
    auto lido = tarv::lerEndereco(caminho);
    if (!lido)
      return usoInvalido("endereço inválido %q: %s",
                         {tarv::mascararSenha(digitado), lido.error().mensagem()});
    alvo = std::move(lido->alvo);
  } else if (!caminho.starts_with('/')) {
    caminho.insert(0, "/");
  }
  if (const auto ponto = tarv::segmentoDePonto(alvo))
    return usoInvalido("o caminho não pode ter o segmento %q: a chamada iria para outra rota",
                       {*ponto});
  return caminho;
}

// The path typed, ready to send, once the organization is known.
Resultado<std::string> caminhoDe(const Lidos& lidos, const Config& cfg) {
  const std::string digitado = lidos.posicional(0);
  if (temMarca(digitado)) TRYV(exigirOrganizacao(cfg));
  return caminhoPronto(digitado, cfg.Organization);
}

// The answer's body as it is shown: to a terminal, JSON in the program's own indentation and
// everything through `inerte`; anywhere else, the bytes as they came.
std::string corpoParaMostrar(const Execucao& run, const std::string& corpo) {
  if (!saidaEmTerminal(*run.Saida)) return corpo;
  EscritorJSON escritor(OpcoesDeEmissao);
  escritor.bruto(corpo);
  auto indentado = std::move(escritor).concluir();
  // A body that is not valid JSON cannot be reindented, so it is shown as received, still passed
  // through inerte.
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
  // --timeout: every call of the run, each page included, ends by it.
  LimiteDaEspera espera;
};

// The method: -X, else POST when a body is given, else GET.
std::string metodoDe(const Lidos& lidos) {
  const bool temCorpo = lidos.tem(kCampo) || lidos.tem(kCampoTipado) || lidos.tem(kInput);
  std::string metodo = lidos.valor(kMetodo).value_or(temCorpo ? "POST" : "GET");
  std::ranges::transform(metodo, metodo.begin(), maiusculaASCII);
  return metodo;
}

// What the words alone say is wrong, before any file or input is read.
Resultado<void> conferirPalavras(const Execucao&, const Lidos& lidos) {
  const std::string metodo = metodoDe(lidos);
  if (lidos.posicional(0).empty()) return usoInvalido("diga o caminho: `tarv api <caminho>`");
  if (lidos.Posicionais.size() > 1)
    return usoInvalido("argumento desconhecido: %q", {lidos.Posicionais[1]});
  if (lidos.tem(kComCabecalhos) && lidos.Jq)
    return usoInvalido("-i não vai junto com --jq: o filtro lê só o corpo");
  if (lidos.tem(kComCabecalhos) && lidos.tem(kPaginate))
    return usoInvalido("-i não vai junto com --paginate: as páginas saem como um objeto só");
  if (lidos.tem(kInput) && (lidos.tem(kCampo) || lidos.tem(kCampoTipado)))
    return usoInvalido("--input não vai junto com -f ou -F");
  if (lidos.tem(kPaginate) && metodo != "GET")
    return usoInvalido("--paginate só segue listas lidas com GET, e o método é %s", {metodo});
  TRYV(caminhoPronto(lidos.posicional(0), "org"));
  return {};
}

// A body sent as JSON (the type unless -H names another) is a JSON document: anything else is
// told here, not by a server that reads it one way or another.
Resultado<void> conferirCorpo(std::string_view corpo, const Cabecalhos& cabecalhos) {
  std::string tipo(tarv::kTipoJSON);
  for (const Cabecalho& c : cabecalhos)
    if (iguaisSemCaixaASCII(c.nome, "Content-Type")) tipo = tarv::minusculasASCII(c.valor);
  if (corpo.empty() || !tipo.starts_with(tarv::kTipoJSON)) return {};
  tarv::json::ErroDeSintaxe erro;
  if (tarv::json::validarDocumento(corpo, erro)) return {};
  const std::string onde =
      erro.posicao < corpo.size() ? " (posição " + std::to_string(erro.posicao + 1) + ")" : "";
  return falha("--input: o corpo não é JSON: " + erro.motivo + onde +
               ".\n      Para mandar outro formato, diga qual: -H 'Content-Type: …'.");
}

// Zero when --timeout was not given: no bound but each call's own.
Resultado<std::chrono::seconds> duracaoDoLimite(const Lidos& lidos) {
  const auto valor = lidos.valor(kTimeout);
  if (!valor) return std::chrono::seconds{0};
  return lerTimeout(*valor);
}

Resultado<Plano> planejar(const Contexto& ctx, Execucao& run, const Lidos& lidos, const Config& cfg,
                          LimiteDaEspera espera) {
  const std::string metodo = metodoDe(lidos);
  TRY(caminho, caminhoDe(lidos, cfg));
  TRY(campos, camposDe(ctx, run, lidos));
  Plano p;
  p.espera = espera;
  p.pedido.Metodo = metodo;
  p.pedido.Cabecalhos = cabecalhosDe(lidos);
  if (metodo == "GET" || metodo == "DELETE") {
    caminho = comConsulta(std::move(caminho), consultaDe(campos));
  } else if (!campos.empty()) {
    p.pedido.Corpo = objetoDe(campos);
  }
  if (const auto entrada = lidos.valor(kInput)) {
    TRY(corpo, conteudoDe(ctx, run, *entrada));
    TRYV(conferirCorpo(corpo, p.pedido.Cabecalhos));
    // Empty, it is no body: nothing that says it is JSON goes with it.
    if (!corpo.empty()) p.pedido.Corpo = std::move(corpo);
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
  // The bound given replaces each call's own 30 seconds.
  if (espera.limite) {
    p.opcoes = espera.opcoes(std::move(p.opcoes));
    p.opcoes.push_back(tarv::WithoutTimeout());
  }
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
  // Any other error passes through unchanged, with its causes, for the caller to report.
  return erro;
}

// Past --timeout whatever failed failed because of it.
Resultado<tarv::RespostaCrua> requisitar(const Contexto& ctx, const tarv::Client& cliente,
                                         const Plano& plano, const tarv::PedidoCru& pedido) {
  if (plano.espera.passou()) return falha(ErrEsperaEsgotada);
  auto r = cliente.Requisitar(ctx, pedido, plano.opcoes);
  if (!r) return falha(plano.espera.visto(comoUso(std::move(r.error()))));
  return r;
}

std::string textoDoLimite(const LimiteDaEspera& espera) {
  return "--timeout de " + tarv::textoDaDuracao(espera.duracao);
}

// Prints the answer as asked; a status outside 2xx is then the API's error, which outranks a
// body that could not be written (an error page that a --jq filter cannot read, say).
Resultado<void> mostrar(Execucao& run, const Lidos& lidos, const tarv::RespostaCrua& r) {
  int falhaDaEscrita = 0;
  if (!lidos.tem(kSilent)) {
    if (lidos.tem(kComCabecalhos)) mostrarCabecalhos(run, r);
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

// `caminho` asking for the page after `cursor`: a cursor its query already has (the one the
// message of a stop names) gives way to it, so that no server reads the old one first.
std::string comCursor(const std::string& caminho, const std::string& cursor) {
  const std::size_t interrogacao = caminho.find('?');
  std::string semCursor = caminho.substr(0, interrogacao);
  if (interrogacao != std::string::npos) {
    std::string_view consulta = std::string_view(caminho).substr(interrogacao + 1);
    std::string resto;
    while (!consulta.empty()) {
      const std::size_t e = consulta.find('&');
      const std::string_view par = consulta.substr(0, e);
      consulta.remove_prefix(e == std::string_view::npos ? consulta.size() : e + 1);
      if (par == "cursor" || par.starts_with("cursor=")) continue;
      resto += (resto.empty() ? "" : "&") + std::string(par);
    }
    if (!resto.empty()) semCursor += "?" + resto;
  }
  return comConsulta(std::move(semCursor), tarv::codificarConsulta({{"cursor", {cursor}}}));
}

// The items of the pages read so far, and their bytes.
struct Paginas {
  std::vector<JSONBruto> itens;
  std::size_t bytes = 0;
  int lidas = 0;
};

// One object whose items are every page's.
Resultado<void> imprimir(Execucao& run, const Lidos& lidos, const Paginas& paginas) {
  if (lidos.tem(kSilent)) return {};
  EscritorJSON escritor(OpcoesDeEmissao);
  escritor.abrirObjeto();
  escritor.chave("items");
  escritor.abrirLista();
  for (const JSONBruto& item : paginas.itens) escritor.bruto(item.texto());
  escritor.fecharLista();
  escritor.fecharObjeto();
  TRY(texto, std::move(escritor).concluir());
  *run.Saida << (saidaEmTerminal(*run.Saida) ? inerte(texto) : texto);
  if (const int f = falhaDaSaida(*run.Saida)) return falha(erroDeSaida(f));
  return {};
}

// Stopped at a bound (`onde`) with the list not over: what was read is printed, and the error
// says how much and which cursor asks for the next page.
Resultado<void> parar(Execucao& run, const Lidos& lidos, const Paginas& paginas,
                      const std::string& cursor, const std::string& onde) {
  if (paginas.lidas == 0) return falha("--paginate parou no " + onde + " antes da primeira página");
  TRYV(imprimir(run, lidos, paginas));
  return falha(formatar(
      "--paginate parou no %s; páginas impressas: %d (%d bytes de itens).\n"
      "      A lista continua: passe %s na consulta para seguir de onde parou.",
      {onde, paginas.lidas, paginas.bytes, tarv::codificarConsulta({{"cursor", {cursor}}})}));
}

// Follows `next_cursor` and prints one object with every page's items, up to kMaximoDePaginas
// pages, tarv::kCorpoMaximo bytes of items and --timeout.
Resultado<void> paginar(const Contexto& ctx, Execucao& run, const Lidos& lidos,
                        const tarv::Client& cliente, const Plano& plano) {
  Paginas paginas;
  std::set<std::string> vistos;
  // What asks for the next page; empty for the first.
  std::string cursor;
  tarv::PedidoCru pedido = plano.pedido;
  for (;;) {
    auto r = requisitar(ctx, cliente, plano, pedido);
    if (!r && r.error().contem(ErrEsperaEsgotada))
      return parar(run, lidos, paginas, cursor, textoDoLimite(plano.espera));
    if (!r) return falha(std::move(r.error()));
    if (r->Status < 200 || r->Status > 299) return mostrar(run, lidos, *r);
    auto lida = decodificarJSON<PaginaCrua>(r->Corpo);
    if (!lida || !lida->Items)
      return falha(formatar("--paginate: a página %d não é uma resposta de lista (sem \"items\")",
                            {paginas.lidas + 1}));
    std::size_t bytes = 0;
    for (const JSONBruto& item : *lida->Items) bytes += item.texto().size();
    if (paginas.bytes + bytes > tarv::kCorpoMaximo)
      return parar(run, lidos, paginas, cursor,
                   "limite de " + tarv::textoDeMiB(tarv::kCorpoMaximo) + " de itens");
    std::ranges::move(*lida->Items, std::back_inserter(paginas.itens));
    paginas.bytes += bytes;
    ++paginas.lidas;
    if (!lida->NextCursor || lida->NextCursor->empty()) break;
    cursor = *lida->NextCursor;
    if (!vistos.insert(cursor).second)
      return falha("--paginate: o cursor " + citar(inerte(cursor)) +
                   " já foi visto; a lista não termina");
    if (paginas.lidas == kMaximoDePaginas)
      return parar(run, lidos, paginas, cursor,
                   "limite de " + std::to_string(kMaximoDePaginas) + " páginas");
    pedido.Caminho = comCursor(plano.pedido.Caminho, cursor);
  }
  return imprimir(run, lidos, paginas);
}

Resultado<void> executarApi(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(duracao, duracaoDoLimite(lidos));
  const auto espera = LimiteDaEspera::aPartirDeAgora(duracao);
  TRY(cfg, CarregarConfig(run.Variaveis, run.Perfil));
  TRY(plano, planejar(ctx, run, lidos, cfg, espera));
  TRY(cliente, clienteDe(ctx, run, cfg));
  run.Escreve = ehEscrita(metodoDe(lidos));
  anunciarEscrita(run, cfg);
  if (lidos.tem(kPaginate)) return paginar(ctx, run, lidos, cliente, plano);
  auto resposta = requisitar(ctx, cliente, plano, plano.pedido);
  if (!resposta && resposta.error().contem(ErrEsperaEsgotada))
    return falha(Erro::comCausa("a chamada passou do " + textoDoLimite(espera), ErrEsperaEsgotada));
  if (!resposta) return falha(std::move(resposta.error()));
  return mostrar(run, lidos, *resposta);
}

}  // namespace

Comando comandoApi() {
  return {
      .Nome = "api",
      .Resumo = "faz uma chamada qualquer à API com a credencial em uso",
      .Uso =
          "api <caminho> [-X MÉTODO] [-f chave=valor] [-F chave=valor] [-H 'Nome: valor']\n"
          "         [--input ARQUIVO] [-i] [--silent] [--paginate] [--timeout DURAÇÃO]\n"
          "         [--jq EXPRESSÃO]",
      .Detalhe =
          "O caminho é relativo à raiz da API (/projects, projects/prj_1/environments);\n"
          "{org} nele vira a organização em escopo, como um segmento só. Espaços e o\n"
          "que mais um endereço não leva vão escapados (%XX já escrito fica como está);\n"
          "os segmentos . e .. não são aceitos. Um endereço completo só é aceito na\n"
          "origem da própria API: a credencial nunca sai para outra origem, nem os\n"
          "cabeçalhos de -H num redirecionamento.\n"
          "\n"
          "Opções:\n"
          "  -X MÉTODO             o método: GET, ou POST quando há campos ou --input\n"
          "  -f chave=valor        um campo de texto\n"
          "  -F chave=valor        um campo tipado: true, false, null e inteiros como são,\n"
          "                        @arquivo o conteúdo do arquivo, @- a entrada padrão\n"
          "  --input ARQUIVO       o corpo, como está: JSON, a menos que -H diga outro\n"
          "                        Content-Type; `-` lê da entrada padrão\n"
          "  -H 'Nome: valor'      acrescenta um cabeçalho; o da credencial não se troca\n"
          "  -i                    a linha de status e os cabeçalhos antes do corpo\n"
          "  --silent              não imprime a resposta\n"
          "  --paginate            segue next_cursor até a última página e imprime um\n"
          "                        objeto cujo items junta os de todas (só com GET); para\n"
          "                        em 1000 páginas, 64 MiB de itens ou no --timeout,\n"
          "                        imprime o que leu, sai com 1 e diz o cursor que segue\n"
          "  --timeout DURAÇÃO     a chamada, ou todas as páginas, terminam nesse tempo\n"
          "                        (90s, 10m, 1h), em vez dos 30s de cada chamada\n"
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
      .Subcomandos =
          {{.Posicionais = {{"caminho"}},
            .Flags = {{.Nome = kMetodo, .ComValor = true, .Validar = validarMetodo},
                      {.Nome = kCampo, .ComValor = true, .Validar = validarCampo},
                      {.Nome = kCampoTipado, .ComValor = true, .Validar = validarCampo},
                      {.Nome = kCabecalho, .ComValor = true, .Validar = validarCabecalho},
                      {.Nome = kInput, .ComValor = true},
                      {.Nome = kComCabecalhos},
                      {.Nome = kSilent},
                      {.Nome = kPaginate},
                      {.Nome = kTimeout, .ComValor = true, .Validar = validarTimeout}},
            .Leitura = Ordem::Livre,
            .Conferir = conferirPalavras,
            .Rodar = executarApi}},
      .Jq = true,
  };
}

}  // namespace tarv::cli
