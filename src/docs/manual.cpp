#include "docs/manual.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "cli/despacho.h"
#include "cli/filtro_jq.h"
#include "tarv/http/transporte.h"

namespace tarv::docs {

namespace {

// The code point starting at `s[i]` and its length; a stray byte counts as U+FFFD.
std::pair<char32_t, std::size_t> codigoEm(std::string_view s, std::size_t i) {
  // Expects a byte of 0x80 or more: an ASCII byte would also come back as U+FFFD.
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte tells the length; a continuation byte (0x80 to 0xBF) cannot start a character
  // and falls to 1.
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the text consumes one byte, so the caller always advances and
  // tries again at the next.
  if (n == 1 || i + n > s.size()) return {0xFFFD, 1};
  // The shift drops the length bits: for two bytes the mask is 0x1F. "ç" is C3 A7, so C3 leaves 3,
  // and the loop makes (3 << 6) | 0x27 = 0xE7.
  char32_t c = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto cont = static_cast<unsigned char>(s[i + k]);
    if ((cont & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (cont & 0x3F);
  }
  return {c, n};
}

std::string escapeUnicode(char32_t c) {
  char buf[16];
  // %04X pads to the four digits groff requires and grows beyond them: U+00E7 gives \[u00E7],
  // U+1F600 gives \[u1F600]. Even eight digits fit the buffer.
  std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(c));
  return buf;
}

// Runs a help printer with its output sent to a string, so the page holds the very text the
// terminal would show.
std::string ajudaDe(void (*imprimir)(cli::Execucao&, const cli::Comando&), const cli::Comando& c) {
  std::ostringstream saida;
  cli::Execucao run;
  run.Saida = &saida;
  imprimir(run, c);
  return saida.str();
}

// Preformatted text kept line for line, as the terminal shows it.
std::string blocoLiteral(std::string_view texto) {
  while (!texto.empty() && texto.back() == '\n') texto.remove_suffix(1);
  // The trailing newlines are gone, so the one added here puts `.fi` at the start of its own line,
  // where roff reads it as a request, with no blank lines before it.
  return ".nf\n" + roff(texto) + "\n.fi\n";
}

// `titulo` goes in unquoted and must be one word already escaped. `data` is quoted so that an
// empty date still holds its place among the arguments of .TH.
std::string cabecalho(std::string_view titulo, std::string_view data) {
  // The coding line lets man's preconv read the NAME line's raw UTF-8, which whatis keeps.
  return ".\\\" -*- coding: UTF-8 -*-\n.TH " + std::string(titulo) + " 1 \"" + std::string(data) +
         "\" \"tarv\" \"Comandos do usu\\[u00E1]rio\"\n";
}

// Changes ASCII letters only, whatever the locale; hyphens and the bytes of longer UTF-8
// characters pass unchanged.
std::string maiusculas(std::string s) {
  std::ranges::transform(s, s.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return s;
}

// A bare "-" may be typeset as a hyphen, which does not match the ASCII one when searched or
// copied; \- is the form used for command names. The result is roff and must not go through
// `roff`.
std::string semHifen(std::string_view s) {
  std::string r;
  for (char c : s) r += c == '-' ? std::string("\\-") : std::string(1, c);
  return r;
}

constexpr std::string_view kAmbiente =
    ".SH AMBIENTE\n"
    ".TP\n.B TARV_API_BASE_URL\n"
    "endere\\[u00E7]o da API; sobrescreve o configurado.\n"
    ".TP\n.B TARV_TOKEN\n"
    "credencial desta execu\\[u00E7]\\[u00E3]o; sobrescreve a gravada e n\\[u00E3]o \\[u00E9] "
    "gravada.\n"
    ".TP\n.B TARV_ORGANIZATION\n"
    "organiza\\[u00E7]\\[u00E3]o em escopo nesta execu\\[u00E7]\\[u00E3]o.\n"
    ".TP\n.B TARV_CONFIG\n"
    "caminho do arquivo de configura\\[u00E7]\\[u00E3]o.\n"
    ".TP\n.B TARV_DEBUG\n"
    "com o valor\n.BR api ,\n"
    "cada pedido HTTP e cada resposta v\\[u00E3]o para a sa\\[u00ED]da de erro, em linhas que "
    "come\\[u00E7]am "
    "por\n.B tarv\\-debug:\n"
    "\\(em m\\[u00E9]todo, endere\\[u00E7]o, status, tempo, cabe\\[u00E7]alhos e os primeiros 4 "
    "KiB de cada "
    "corpo (um fluxo de eventos, linha a linha, \\[u00E0] medida que chega). Credenciais "
    "\\(em Authorization, cookies e campos como access_token, refresh_token e credential "
    "\\(em aparecem como ***. Para anexar a um relato de problema.\n"
    ".TP\n.B TARV_PROFILE\n"
    "o perfil desta execu\\[u00E7]\\[u00E3]o, quando\n.B \\-\\-profile\nn\\[u00E3]o o nomeia; "
    "veja\n"
    ".BR PERFIS .\n"
    ".TP\n.B TARV_RETRIES\n"
    "quantas vezes um pedido que falhou no caminho (conex\\[u00E3]o recusada ou que caiu, "
    "resposta cortada, 429, 502, 503 ou 504) \\[u00E9] enviado de novo, quando repeti\\-lo "
    "\\[u00E9] seguro: leituras, PUT e DELETE, e os pedidos com chave de idempot\\[u00EA]ncia; "
    "de 0 a 10, sem ela 3. As pausas crescem de meio segundo at\\[u00E9] 8 segundos, respeitam "
    "o Retry\\-After da API at\\[u00E9] um minuto, e cada uma \\[u00E9] avisada na "
    "sa\\[u00ED]da de erro.\n"
    ".TP\n.B TARV_NO_PROMPT\n"
    "com qualquer valor, nada \\[u00E9] perguntado: um nome que falta (servi\\[u00E7]o, "
    "projeto, publica\\[u00E7]\\[u00E3]o, organiza\\[u00E7]\\[u00E3]o) \\[u00E9] erro de "
    "uso, como fora de um terminal ou em CI.\n"
    ".TP\n.B NO_COLOR\n"
    "com qualquer valor, nenhuma cor, mesmo num terminal;\n.B CLICOLOR_FORCE=1\n"
    "p\\[u00F5]e cores mesmo fora dele. Sem as duas, h\\[u00E1] cores s\\[u00F3] num "
    "terminal, fora de CI e com\n.B TERM\ndiferente de\n.BR dumb .\n"
    ".TP\n.B XDG_CONFIG_HOME\n"
    "onde fica a pasta\n.I tarv\nquando\n.B TARV_CONFIG\nn\\[u00E3]o est\\[u00E1] definida.\n";

constexpr std::string_view kArquivos =
    ".SH ARQUIVOS\n"
    ".TP\n.I $XDG_CONFIG_HOME/tarv/config.json\n"
    "a configura\\[u00E7]\\[u00E3]o: endere\\[u00E7]o da API, token colado e organiza\\[u00E7]"
    "\\[u00E3]o em escopo (sem\n.BR XDG_CONFIG_HOME ,\n"
    "em\n.IR ~/.config/tarv/config.json ).\n"
    ".TP\n.I $XDG_CONFIG_HOME/tarv/sessao.json\n"
    "a sess\\[u00E3]o de\n.BR \"tarv auth login\" ,\n"
    "modo 0600, ao lado do arquivo de configura\\[u00E7]\\[u00E3]o (tamb\\[u00E9]m quando\n"
    ".B TARV_CONFIG\naponta outro lugar); cifrada quando h\\[u00E1] um chaveiro do sistema.\n"
    ".TP\n.I $XDG_CACHE_HOME/tarv/\n"
    "os nomes que a completa\\[u00E7]\\[u00E3]o oferece (projetos, servi\\[u00E7]os, "
    "publica\\[u00E7]\\[u00F5]es, \\&...), um arquivo\n"
    "por endere\\[u00E7]o da API, organiza\\[u00E7]\\[u00E3]o e lista, modo 0600 numa pasta 0700 "
    "(sem\n.BR XDG_CACHE_HOME ,\nem\n.IR ~/.cache/tarv ).\n"
    "Nenhuma credencial vai para l\\[u00E1]; uma entrada vale um minuto, e\n"
    ".B \"tarv auth logout\"\napaga a pasta.\n"
    ".TP\n.I $XDG_CONFIG_HOME/tarv/perfis/NOME/\n"
    "o\n.I config.json\ne o\n.I sessao.json\ndo perfil NOME, nos mesmos formatos e modos; a "
    "pasta \\[u00E9] 0700. Os nomes que a completa\\[u00E7]\\[u00E3]o guarda para ele ficam em\n"
    ".IR $XDG_CACHE_HOME/tarv/perfis/NOME/ .\n"
    ".TP\n.I .tarv\\-perfil\n"
    "no diret\\[u00F3]rio atual ou num pai: a primeira linha nomeia o perfil dos comandos rodados "
    "ali; s\\[u00F3] vale o arquivo do pr\\[u00F3]prio usu\\[u00E1]rio.\n";

// Plain text, escaped for roff where it is used.
constexpr std::string_view kPerfis =
    "Um perfil guarda outra configuração e outra sessão lado a lado com a padrão\n"
    "(outra conta, outra instalação). Ele vale só para o comando que o escolhe, nesta\n"
    "ordem: --profile NOME (ou --profile=NOME) entre os argumentos de qualquer comando;\n"
    "a variável TARV_PROFILE; um arquivo .tarv-perfil no diretório atual ou no pai mais\n"
    "próximo que tenha um, cuja primeira linha é o nome (é como um repositório fixa o\n"
    "seu perfil); sem nenhum deles, o perfil padrão. Nomear um perfil com TARV_CONFIG\n"
    "definida é erro de uso.\n"
    "\n"
    "Um nome tem de 1 a 32 caracteres entre a-z, 0-9, - e _, começando por letra ou\n"
    "dígito. Só `tarv auth login --profile NOME` cria um perfil; `tarv auth profiles`\n"
    "lista todos, e `tarv auth logout` encerra só o que está em vigor. Sob um perfil\n"
    "nomeado, todo comando que altera algo na plataforma diz antes, na saída de erro,\n"
    "o perfil e a organização.\n";

// Shared by both kinds of page. 130 is 128 plus 2, the number of SIGINT, as shells report it.
constexpr std::string_view kSaida =
    ".SH \"STATUS DE SA\\[u00CD]DA\"\n"
    ".TP\n.B 0\nsucesso, ou ajuda mostrada.\n"
    ".TP\n.B 1\nqualquer outro erro, impresso como \\(lqerro: \\(rq e o seu texto.\n"
    ".TP\n.B 2\ncomando desconhecido ou erro de uso; a ajuda do comando vem em seguida.\n"
    ".TP\n.B 3\numa pergunta sem resposta que se possa afirmar (por exemplo, uma "
    "varredura de seguran\\[u00E7]a que n\\[u00E3]o concluiu).\n"
    ".TP\n.B 130\ninterrompido (Ctrl-C ou SIGTERM).\n";

// Every command that prints JSON also takes a jq program; its help, kept short, leaves the
// rest to this page, which names the filter's memory bound between these two parts.
constexpr std::string_view kFiltroJq =
    ".SH \"FILTRO JQ\"\n"
    ".TP\n.BI \"\\-\\-jq \" EXPRESS\\[u00C3]O\n"
    "filtra o JSON que o comando imprimiria por um programa jq (implica\n.BR \\-\\-json ).\n"
    "Cada resultado sai na sua linha; um texto sai cru, como em\n.BR \"jq \\-r\" ;\n"
    "os outros valores, indentados por dois espa\\[u00E7]os. Uma express\\[u00E3]o que "
    "n\\[u00E3]o compila \\[u00E9] erro de uso (2), antes de qualquer chamada; um erro do "
    "programa ao rodar sai com 1. Precisa da biblioteca\n.I libjq.so.1\n"
    "(pacote libjq1), carregada s\\[u00F3] quando\n.B \\-\\-jq\n\\[u00E9] usado.\n"
    ".IP\n"
    "Cada resultado sai assim que o programa o d\\[u00E1]. O programa roda num processo "
    "seu: Ctrl-C ou SIGTERM o interrompem na hora (130), e um programa que passa de ";
constexpr std::string_view kFiltroJqDepoisDaMemoria =
    " de mem\\[u00F3]ria para com erro (1).\n.B halt\nsai com 0;\n.B halt_error\n"
    "escreve a sua mensagem na sa\\[u00ED]da de erro, como o jq, e sai com 5, ou com o "
    "c\\[u00F3]digo N de\n.BR halt_error(N) ,\nde 0 a 255.\n"
    ".IP\n"
    "Ao contr\\[u00E1]rio do jq, o tarv n\\[u00E3]o l\\[u00EA]\n.IR ~/.jq :\n"
    "um arquivo na pasta pessoal n\\[u00E3]o muda o que um filtro faz com as respostas da "
    "sua credencial (o programa roda sem HOME). Pelo mesmo motivo,\n.BR import ,\n"
    ".B include\ne\n.B module\ns\\[u00E3]o erro de uso: o filtro n\\[u00E3]o l\\[u00EA] "
    "arquivos.\n";

std::string secaoDoFiltroJq() {
  return std::string(kFiltroJq) + tarv::textoDeMiB(cli::kMemoriaDoFiltro) +
         std::string(kFiltroJqDepoisDaMemoria);
}

}  // namespace

std::string roff(std::string_view texto) {
  std::string r;
  // The first character of the text counts as a line start, just like one after a newline.
  bool inicioDeLinha = true;
  for (std::size_t i = 0; i < texto.size();) {
    const char c = texto[i];
    // A line that begins with a dot or an apostrophe would be taken as a request and vanish from
    // the page; \& has no width and makes it ordinary text.
    if (inicioDeLinha && (c == '.' || c == '\'')) r += "\\&";
    // Updated before the non-ASCII branch, which leaves by `continue`; set later, the flag would
    // stay true after an accented first letter.
    inicioDeLinha = c == '\n';
    if (static_cast<unsigned char>(c) >= 0x80) {
      const auto [codigo, n] = codigoEm(texto, i);
      r += escapeUnicode(codigo);
      i += n;
      continue;
    }
    // \e prints a backslash; a raw one would start an escape.
    if (c == '\\')
      r += "\\e";
    else
      r += c;
    ++i;
  }
  return r;
}

std::string paginaGeral(const cli::Tabela& tabela, std::string_view data) {
  std::ostringstream ajuda;
  cli::Execucao run;
  run.Saida = &ajuda;
  // This printer takes the whole table, so it does not fit `ajudaDe` and is captured here by hand.
  cli::ajudaGeralDe(tabela, run);

  std::vector<std::string> nomes;
  for (const auto& [nome, cmd] : tabela) nomes.push_back(nome);
  // Sorted so that the list at the foot of the page does not depend on the table's own order.
  std::ranges::sort(nomes);

  std::string p = cabecalho("TARV", data);
  p += ".SH NOME\ntarv \\- a linha de comando da plataforma Tarv\n";
  p += ".SH SINOPSE\n.B tarv\n.I comando\n.RI [ argumentos ]\n";
  p += ".SH DESCRI\\[u00C7]\\[u00C3]O\n" + blocoLiteral(ajuda.str());
  // `kPerfis` is the plain-text section and needs escaping; the three appended after it are roff
  // already. Outside a no-fill block its lines are reflowed, and its blank line separates
  // paragraphs.
  p += ".SH PERFIS\n" + roff(kPerfis);
  p += kAmbiente;
  p += kArquivos;
  p += kSaida;
  p += ".SH \"VEJA TAMB\\[u00C9]M\"\n";
  // Each name but the last gets a comma: two commands a and b give "tarv-a(1)," and "tarv-b(1)".
  // An empty table writes no entry.
  for (std::size_t i = 0; i < nomes.size(); ++i)
    p += ".BR tarv\\-" + semHifen(nomes[i]) + " (1)" + (i + 1 < nomes.size() ? "," : "") + "\n";
  return p;
}

std::string paginaDoComando(const cli::Comando& cmd, std::string_view data) {
  std::string p = cabecalho("TARV\\-" + semHifen(maiusculas(cmd.Nome)), data);
  p += ".SH NOME\ntarv\\-" + semHifen(cmd.Nome) + " \\- " + cmd.Resumo + "\n";
  p += ".SH SINOPSE\n.nf\n.B tarv " + roff(cmd.Uso) + "\n.fi\n";
  p += ".SH DESCRI\\[u00C7]\\[u00C3]O\n" + blocoLiteral(ajudaDe(cli::ajudaDoComando, cmd));
  if (cmd.Json || cmd.Jq) p += secaoDoFiltroJq();
  if (!cmd.SemPerfil)
    p += ".SH \"OP\\[u00C7]\\[u00D5]ES GERAIS\"\n.TP\n.BI \\-\\-profile \" NOME\"\n" +
         roff("roda no perfil NOME; veja PERFIS em tarv(1).\n");
  p += kSaida;
  p += ".SH \"VEJA TAMB\\[u00C9]M\"\n.BR tarv (1)\n";
  return p;
}

}  // namespace tarv::docs
