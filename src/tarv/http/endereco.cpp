#include "tarv/http/endereco.h"

#include <curl/curl.h>

#include <algorithm>
#include <optional>

#include "tarv/bibliotecas.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

bool naoReservado(char c) {
  return ehLetraASCII(c) || ehDigitoASCII(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

bool mantemNoSegmento(char c) {
  return naoReservado(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
}

std::string escapar(std::string_view s, bool (*mantem)(char), bool espacoComoMais) {
  std::string saida;
  saida.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (mantem(c)) {
      saida += c;
    } else if (c == ' ' && espacoComoMais) {
      saida += '+';
    } else {
      saida += '%';
      saida += digitoHexMaiusculo(b >> 4);
      saida += digitoHexMaiusculo(b);
    }
  }
  return saida;
}

// What a URL carries as it is: the unreserved characters, the delimiters but "#", and "%" (whose
// escape is checked apart).
bool vaiNaURL(char c) {
  return naoReservado(c) || std::string_view(":/?[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

bool comecaEscape(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && s[i] == '%' && valorHex(s[i + 1]) >= 0 && valorHex(s[i + 2]) >= 0;
}

// `endereco` parsed with the CURLU_* `flags`.
Resultado<URLDoCurl> lerURL(std::string_view endereco, unsigned flags = 0) {
  URLDoCurl u(libcurl().curl_url());
  if (!u) return falha("sem memória");
  const std::string texto(endereco);
  const CURLUcode rc = libcurl().curl_url_set(u.get(), CURLUPART_URL, texto.c_str(), flags);
  if (rc != CURLUE_OK) return falha(libcurl().curl_url_strerror(rc));
  return u;
}

}  // namespace

std::string_view semBarrasFinais(std::string_view endereco) {
  while (endereco.ends_with('/')) endereco.remove_suffix(1);
  return endereco;
}

std::string NormalizarBase(std::string_view endereco) {
  std::string base(semBarrasFinais(endereco));
  if (!base.ends_with("/api/v1")) base += "/api/v1";
  return base;
}

Resultado<std::string> raizDaAPI(std::string_view base) {
  base = semBarrasFinais(apararEspacosASCII(base));
  if (base.empty()) return falha("tarv: endereço da API vazio");
  if (base.size() > 6 && base.ends_with("/api/v1")) base.remove_suffix(7);
  return std::string(base);
}

std::string segmento(std::string_view identificador) {
  return escapar(identificador, mantemNoSegmento, false);
}

std::string codificarConsulta(const Valores& valores) {
  std::string saida;
  for (const auto& [chave, lista] : valores) {
    for (const std::string& valor : lista) {
      if (!saida.empty()) saida += '&';
      saida += escapar(chave, naoReservado, true);
      saida += '=';
      saida += escapar(valor, naoReservado, true);
    }
  }
  return saida;
}

std::string valorDeConsulta(std::string_view valor) {
  return escapar(valor, naoReservado, true);
}

std::string escaparDigitado(std::string_view digitado) {
  std::string saida;
  saida.reserve(digitado.size());
  for (std::size_t i = 0; i < digitado.size(); ++i) {
    const char c = digitado[i];
    if (vaiNaURL(c) || comecaEscape(digitado, i)) {
      saida += c;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    saida += '%';
    saida += digitoHexMaiusculo(b >> 4);
    saida += digitoHexMaiusculo(b);
  }
  return saida;
}

std::optional<std::string> segmentoDePonto(std::string_view caminho) {
  caminho = caminho.substr(0, caminho.find('?'));
  for (std::size_t i = 0; i <= caminho.size();) {
    const std::size_t fim = std::min(caminho.find('/', i), caminho.size());
    const std::string_view segmento = caminho.substr(i, fim - i);
    // Read with its escapes: only "." and "%2e" count, so at most two of them.
    std::size_t pontos = 0;
    bool soPontos = !segmento.empty();
    for (std::size_t j = 0; soPontos && j < segmento.size(); ++pontos) {
      if (segmento[j] == '.') {
        j += 1;
      } else if (comecaEscape(segmento, j) && segmento[j + 1] == '2' &&
                 minusculaASCII(segmento[j + 2]) == 'e') {
        j += 3;
      } else {
        soPontos = false;
      }
    }
    if (soPontos && pontos <= 2) return std::string(segmento);
    i = fim + 1;
  }
  return std::nullopt;
}

std::string codificarFormulario(const std::map<std::string, std::string>& formulario) {
  Valores valores;
  for (const auto& [k, v] : formulario) valores[k] = {v};
  return codificarConsulta(valores);
}

Resultado<std::string> esquemaDoEndereco(std::string_view endereco) {
  if (std::ranges::any_of(endereco,
                          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return falha("caractere de controle no endereço");
  // Letters first, then letters, digits, "+", "-" or "."; ending at ":".
  for (std::size_t i = 0; i < endereco.size(); ++i) {
    const char c = endereco[i];
    if (ehLetraASCII(c)) continue;
    if (ehDigitoASCII(c) || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return falha("falta o esquema do endereço");
      return minusculasASCII(endereco.substr(0, i));
    }
    break;
  }
  const std::string_view primeiro = endereco.substr(0, endereco.find('/'));
  if (primeiro.find(':') != std::string_view::npos)
    return falha("o primeiro segmento do caminho não pode ter \":\"");
  return std::string();
}

Resultado<PartesDaBase> partesDaBase(std::string_view endereco) {
  TRY(u, lerURL(endereco, CURLU_PATH_AS_IS));
  PartesDaBase b;
  b.raiz = parteDaURL(u.get(), CURLUPART_SCHEME) + "://";
  const std::string usuario = parteDaURL(u.get(), CURLUPART_USER);
  const std::string senha = parteDaURL(u.get(), CURLUPART_PASSWORD);
  if (!usuario.empty() || !senha.empty())
    b.raiz += usuario + (senha.empty() ? "" : ":" + senha) + "@";
  b.raiz += parteDaURL(u.get(), CURLUPART_HOST);
  if (const std::string porta = parteDaURL(u.get(), CURLUPART_PORT); !porta.empty())
    b.raiz += ":" + porta;
  b.caminho = parteDaURL(u.get(), CURLUPART_PATH);
  // The parser reports "/" for an address without a path; a lone "/" that the address does
  // not end in was never written.
  const std::string_view semConsulta = endereco.substr(0, endereco.find_first_of("?#"));
  if (b.caminho == "/" && !semConsulta.ends_with('/')) b.caminho.clear();
  b.consulta = parteDaURL(u.get(), CURLUPART_QUERY);
  return b;
}

namespace {

Resultado<std::string> origemDe(Curl_URL* u) {
  std::string esquema = parteDaURL(u, CURLUPART_SCHEME);
  std::string host = parteDaURL(u, CURLUPART_HOST);
  if (esquema.empty() || host.empty()) return falha("endereço sem esquema ou host");
  std::ranges::transform(host, host.begin(), minusculaASCII);
  return esquema + "://" + host + ":" + parteDaURL(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

}  // namespace

Resultado<std::string> origemDoEndereco(std::string_view endereco) {
  TRY(u, lerURL(endereco));
  return origemDe(u.get());
}

Resultado<EnderecoLido> lerEndereco(std::string_view endereco) {
  TRY(u, lerURL(endereco, CURLU_PATH_AS_IS));
  TRY(origem, origemDe(u.get()));
  EnderecoLido lido{.origem = std::move(origem), .alvo = parteDaURL(u.get(), CURLUPART_PATH)};
  if (lido.alvo.empty()) lido.alvo = "/";
  const std::string consulta = parteDaURL(u.get(), CURLUPART_QUERY);
  if (!consulta.empty()) lido.alvo += "?" + consulta;
  return lido;
}

bool temHost(std::string_view endereco) {
  auto u = lerURL(endereco);
  return u && !parteDaURL(u->get(), CURLUPART_HOST).empty();
}

bool ehEnderecoHTTP(std::string_view endereco) {
  if (std::ranges::any_of(
          endereco, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
    return false;
  auto u = lerURL(endereco);
  if (!u) return false;
  const std::string esquema = parteDaURL(u->get(), CURLUPART_SCHEME);
  return (esquema == "http" || esquema == "https") && !parteDaURL(u->get(), CURLUPART_HOST).empty();
}

namespace {

// Where the password of the user information lies: from just after its ":" to its "@".
struct TrechoDaSenha {
  std::size_t inicio = 0, fim = 0;
};

std::optional<TrechoDaSenha> trechoDaSenha(std::string_view endereco) {
  const std::size_t esquema = endereco.find("://");
  if (esquema == std::string_view::npos) return std::nullopt;
  const std::size_t inicio = esquema + 3;
  const std::size_t fimDaAutoridade = endereco.find_first_of("/?#", inicio);
  const std::string_view autoridade = endereco.substr(inicio, fimDaAutoridade - inicio);
  // The last "@" ends the user information: a password may hold "@" of its own.
  const std::size_t arroba = autoridade.rfind('@');
  if (arroba == std::string_view::npos) return std::nullopt;
  const std::size_t doisPontos = autoridade.substr(0, arroba).find(':');
  if (doisPontos == std::string_view::npos || doisPontos + 1 == arroba) return std::nullopt;
  return TrechoDaSenha{inicio + doisPontos + 1, inicio + arroba};
}

}  // namespace

std::string mascararSenha(std::string_view endereco) {
  const auto senha = trechoDaSenha(endereco);
  if (!senha) return std::string(endereco);
  std::string saida(endereco.substr(0, senha->inicio));
  saida += "***";
  saida += endereco.substr(senha->fim);
  return saida;
}

std::string semSenha(std::string_view endereco) {
  const auto senha = trechoDaSenha(endereco);
  if (!senha) return std::string(endereco);
  return std::string(endereco.substr(0, senha->inicio - 1)) +
         std::string(endereco.substr(senha->fim));
}

void LiberaURL::operator()(Curl_URL* u) const {
  libcurl().curl_url_cleanup(u);
}

std::string parteDaURL(Curl_URL* u, int parte, unsigned flags) {
  char* valor = nullptr;
  if (libcurl().curl_url_get(u, static_cast<CURLUPart>(parte), &valor, flags) != CURLUE_OK ||
      !valor)
    return "";
  std::string s(valor);
  libcurl().curl_free(valor);
  return s;
}

}  // namespace tarv
