// The page at `verification_uri`: it shows the short code and its buttons approve or refuse
// the sign-in, as the identity provider's screen would.
#include <algorithm>

#include "plataforma.h"

namespace plataforma {

namespace {

// Each character is read once, so the ampersand of an entity just written is not escaped again:
// `a<b&` becomes `a&lt;b&amp;`. Single quotes pass unchanged, so the result belongs in text or in
// attributes with double quotes.
std::string escaparHTML(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '&':
        r += "&amp;";
        break;
      case '"':
        r += "&quot;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

// Both arguments go into the markup as they are, and the title goes in twice. Text that comes from
// a request or a record has to pass through `escaparHTML` first.
std::string pagina(const std::string& titulo, const std::string& miolo) {
  return "<!doctype html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
         "<title>" +
         titulo +
         "</title>"
         "<style>body{font-family:sans-serif;max-width:32em;margin:4em auto}"
         "code{font-size:1.6em;letter-spacing:.1em}button{font-size:1.1em;margin-right:1em}"
         "</style></head><body><h1>" +
         titulo + "</h1>\n" + miolo + "\n</body></html>\n";
}

// Only pending sign-ins match, so a code already decided looks the same as one that never existed.
// The pointer leads into `p.autorizacoes`: use it under `p.mtx` and before anything is added to or
// removed from the vector.
Autorizacao* porCodigo(Plataforma& p, const std::string& codigo) {
  auto it = std::find_if(p.autorizacoes.begin(), p.autorizacoes.end(), [&](const Autorizacao& a) {
    return a.codigoDoUsuario == codigo && a.estado == Autorizacao::Estado::Pendente;
  });
  return it == p.autorizacoes.end() ? nullptr : &*it;
}

void mostrar(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  const std::string codigo = req.get_param_value("codigo");
  // A missing parameter also reads as empty, so the bare address and an empty submission both show
  // the form for typing the code.
  if (codigo.empty()) {
    res.set_content(pagina("Entrar no Tarv",
                           "<form method=\"get\" action=\"/dispositivo\"><p>Digite o código "
                           "mostrado no terminal:</p><input name=\"codigo\" autofocus> "
                           "<button>Continuar</button></form>"),
                    "text/html; charset=utf-8");
    return;
  }
  Autorizacao* a = porCodigo(p, codigo);
  if (!a) {
    res.status = 404;
    res.set_content(pagina("Código desconhecido",
                           "<p>Este código não existe, já foi usado ou expirou. Rode "
                           "<code>tarv auth login</code> de novo.</p>"),
                    "text/html; charset=utf-8");
    return;
  }
  // The search above used the raw code; this escaped copy is just for the markup, where it appears
  // both as text and inside the hidden field's value.
  const std::string c = escaparHTML(codigo);
  // The form names no action of its own: the button pressed picks the address through
  // `formaction`, and the hidden field carries the code to `decidir`.
  res.set_content(
      pagina("Entrar no Tarv",
             "<p>O terminal de <b>" + escaparHTML(a->email) +
                 "</b> pede para entrar.</p><p>Confira que o terminal mostra o código:</p>"
                 "<p><code>" +
                 c +
                 "</code></p>"
                 "<form method=\"post\"><input type=\"hidden\" name=\"codigo\" value=\"" +
                 c +
                 "\"><button formaction=\"/dispositivo/aprovar\">Aprovar</button>"
                 "<button formaction=\"/dispositivo/recusar\">Recusar</button></form>"),
      "text/html; charset=utf-8");
}

void decidir(Plataforma& p, const httplib::Request& req, httplib::Response& res, bool aprovar) {
  std::string codigo;
  // When the field is repeated, the last one counts.
  for (const auto& [nome, valor] : lerFormulario(req.body))
    if (nome == "codigo") codigo = valor;
  Autorizacao* a = porCodigo(p, codigo);
  if (!a) {
    res.status = 404;
    res.set_content(pagina("Código desconhecido", "<p>Nada a decidir para este código.</p>"),
                    "text/html; charset=utf-8");
    return;
  }
  // Leaving the pending state is what makes a decision final: a second click, or the other button,
  // no longer finds the code and gets the 404 above.
  a->estado = aprovar ? Autorizacao::Estado::Aprovada : Autorizacao::Estado::Recusada;
  res.set_content(pagina(aprovar ? "Pronto" : "Recusado",
                         aprovar ? "<p>Pode voltar ao terminal: a sessão chega lá em instantes.</p>"
                                 : "<p>O terminal não vai entrar. Nada foi guardado.</p>"),
                  "text/html; charset=utf-8");
}

}  // namespace

// The lock is taken once here and held until the answer is built, so finding a sign-in and
// changing its state are one step for other threads. `mostrar` and `decidir` must not lock `p.mtx`
// again, since a `std::mutex` is not recursive. Decisions need a POST, so merely opening one of
// their addresses gives a 404.
void atenderPaginaDeVerificacao(Plataforma& p, const httplib::Request& req,
                                httplib::Response& res) {
  const std::string caminho(caminhoDoAlvo(req.target));
  std::lock_guard trava(p.mtx);
  if (req.method == "GET" && caminho == "/dispositivo") return mostrar(p, req, res);
  if (req.method == "POST" && caminho == "/dispositivo/aprovar") return decidir(p, req, res, true);
  if (req.method == "POST" && caminho == "/dispositivo/recusar") return decidir(p, req, res, false);
  res.status = 404;
  res.set_content(pagina("Não encontrado", "<p>Nada mora aqui.</p>"), "text/html; charset=utf-8");
}

}  // namespace plataforma
