// Addresses: the API's base address read and normalised, the installation's root, identifiers
// and forms percent-escaped, and addresses shown without their password. Every address is
// parsed by libcurl's own parser, the one the transfers use.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/erro.h"

// libcurl's parsed address (CURLU), kept out of this header.
struct Curl_URL;

namespace tarv {

// Query values and extra headers: each name with its values, names in ascending byte order.
using Valores = std::map<std::string, std::vector<std::string>>;

// The address without the slashes at its end.
std::string_view semBarrasFinais(std::string_view endereco);

// Trailing slashes removed and "/api/v1" appended unless the address already ends in it.
std::string NormalizarBase(std::string_view endereco);

// The installation's root from an API base address: surrounding white space and trailing
// slashes removed, and "/api/v1" taken off.
Resultado<std::string> raizDaAPI(std::string_view base);

// One identifier escaped as a single path segment ("/" becomes %2F, a space %20).
std::string segmento(std::string_view identificador);

// key=value pairs in key order, form-encoded, joined by "&".
std::string codificarConsulta(const Valores& valores);

// One value form-encoded as a query carries it (a space becomes "+", "&" %26).
std::string valorDeConsulta(std::string_view valor);

// A request target as a person typed it (a path or an address, with or without a query), with
// every byte a URL cannot carry as it is percent-escaped: blanks, controls, bytes past ASCII,
// `"<>\^`{|}`, "#" (nothing after it would be sent: the call would go to another resource) and
// a "%" that begins no escape. Everything a URL can carry stays as typed, "/", "?", the
// delimiters and the escapes already written among it: escaping a delimiter changes what a
// server reads.
std::string escaparDigitado(std::string_view digitado);

// The first segment of the path `caminho` (up to its "?") that is "." or ".." once its escapes
// are read ("%2e", "%2E%2e"); nothing when none is. A server or a proxy would take it as a
// step within the path and route the call elsewhere.
std::optional<std::string> segmentoDePonto(std::string_view caminho);

// The form as application/x-www-form-urlencoded text, keys in order.
std::string codificarFormulario(const std::map<std::string, std::string>& formulario);

// The scheme of an address, lowercase, read as URL parsers read it; empty when the address has
// none. Fails for an address that cannot be read at all: a control character, a ":" that
// starts it, or a ":" in the first path segment of an address without scheme.
Resultado<std::string> esquemaDoEndereco(std::string_view endereco);

// An http or https base address split into what request URLs are built from: "scheme://",
// the user information, host and port as written; the path as written (empty when none was);
// the query without "?".
struct PartesDaBase {
  std::string raiz, caminho, consulta;
};
Resultado<PartesDaBase> partesDaBase(std::string_view endereco);

// An address's origin as browsers compare origins: "scheme://host:port", scheme and host in
// lower case, the scheme's default port written out. Fails for an address without scheme or
// host.
Resultado<std::string> origemDoEndereco(std::string_view endereco);

// An absolute address as libcurl reads it, dot segments kept: its origin as origemDoEndereco
// gives it, and the target that a request to that origin carries: the path ("/" when there is
// none) and "?query" when there is one; the fragment left out. The origin is checked and the
// request sent from this one reading.
struct EnderecoLido {
  std::string origem;
  std::string alvo;
};
Resultado<EnderecoLido> lerEndereco(std::string_view endereco);

// Whether the address has a host.
bool temHost(std::string_view endereco);

// An http or https address with a host, and nothing in it that a request line cannot carry.
bool ehEnderecoHTTP(std::string_view endereco);

// `endereco` with the password of its user information ("https://ana:segredo@host/...")
// replaced by "***"; an address without a password comes back unchanged.
std::string mascararSenha(std::string_view endereco);
// `endereco` with the password of its user information and its ":" left out
// ("https://ana@host/..."); an address without a password comes back unchanged.
std::string semSenha(std::string_view endereco);

// For code that drives libcurl's parser itself: the handle freed on scope exit, and one part
// of it as text (empty when the address has none). `parte` is a CURLUPart, `flags` the
// CURLU_* flags of curl_url_get.
struct LiberaURL {
  void operator()(Curl_URL* u) const;
};
using URLDoCurl = std::unique_ptr<Curl_URL, LiberaURL>;
std::string parteDaURL(Curl_URL* u, int parte, unsigned flags = 0);

}  // namespace tarv
