#include "plataforma_observada.h"

#include <cctype>
#include <regex>
#include <tuple>

#include "tarv/json/leitura_impl.h"

namespace e2e {

namespace {

struct CabecalhoLido {
  std::string nome, valor;
  static constexpr auto campos = std::tuple{tarv::campo("nome", &CabecalhoLido::nome),
                                            tarv::campo("valor", &CabecalhoLido::valor)};
};

struct RequisicaoLida {
  std::string metodo, alvo, corpo;
  std::vector<CabecalhoLido> cabecalhos;
  static constexpr auto campos = std::tuple{tarv::campo("metodo", &RequisicaoLida::metodo),
                                            tarv::campo("alvo", &RequisicaoLida::alvo),
                                            tarv::campo("cabecalhos", &RequisicaoLida::cabecalhos),
                                            tarv::campo("corpo", &RequisicaoLida::corpo)};
};

// Encodes byte by byte: "/" becomes "%2F", and "ã" in UTF-8 becomes "%C3%A3". The loop variable
// must be unsigned, since a negative `char` is invalid for `isalnum` and would index `hex` below
// zero.
std::string codificarNaConsulta(const std::string& texto) {
  static const char* const hex = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : texto) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

// The request log in the admin endpoints' form.
std::vector<RequisicaoRegistrada> lerRegistro(const std::string& corpo) {
  auto lidas = tarv::decodificarJSON<std::vector<RequisicaoLida>>(corpo);
  if (!lidas) {
    ADD_FAILURE() << "registro ilegível: " << lidas.error().mensagem();
    return {};
  }
  std::vector<RequisicaoRegistrada> todas;
  for (auto& l : *lidas) {
    RequisicaoRegistrada v{std::move(l.metodo), std::move(l.alvo), {}, std::move(l.corpo)};
    for (auto& c : l.cabecalhos) v.cabecalhos.push_back({std::move(c.nome), std::move(c.valor)});
    todas.push_back(std::move(v));
  }
  return todas;
}

}  // namespace

// The comparison is exact, so `nome` must be in lower case. With repeated headers the first wins,
// and an absent header looks the same as one with an empty value.
std::string RequisicaoRegistrada::cabecalho(const std::string& nome) const {
  for (const auto& c : cabecalhos)
    if (c.nome == nome) return c.valor;
  return "";
}

bool RequisicaoRegistrada::corresponde(const std::string& metodo_,
                                       const std::string& caminho) const {
  if (metodo != metodo_) return false;
  const std::string_view rota = std::string_view(alvo).substr(0, alvo.find('?'));
  // "/api/v1/projects/" accepts "/api/v1/projects/loja" but not "/api/v1/projects" itself. Nothing
  // is decoded, so an escaped slash has to be written "%2F" in `caminho` too.
  return caminho.ends_with('/') ? rota.starts_with(caminho) : rota == caminho;
}

std::vector<RequisicaoRegistrada> requisicoesDe(const PlataformaLocal& plataforma) {
  PedidoCru pedido;
  pedido.url = plataforma.raiz() + "/_plataforma/requisicoes";
  auto r = pedir(pedido, plataforma.arquivoDaCA());
  EXPECT_EQ(r.status, 200) << r.corpo;
  return lerRegistro(r.corpo);
}

std::vector<RequisicaoRegistrada> PlataformaObservada::requisicoesNaOutraOrigem() {
  auto r = raiz("GET", "/_plataforma/outra-origem/requisicoes");
  EXPECT_EQ(r.status, 200) << r.corpo;
  return lerRegistro(r.corpo);
}

std::vector<RequisicaoRegistrada> PlataformaObservada::requisicoes() {
  auto& p = plataforma();
  EXPECT_TRUE(p.pronta()) << p.falha();
  return requisicoesDe(p);
}

std::vector<RequisicaoRegistrada> PlataformaObservada::requisicoes(const std::string& metodo) {
  std::vector<RequisicaoRegistrada> r;
  for (auto& q : requisicoes())
    if (q.metodo == metodo) r.push_back(std::move(q));
  return r;
}

Condicao PlataformaObservada::requisitado(const std::string& metodo, const std::string& caminho) {
  // The strings are captured by value because the condition outlives this call. It also holds
  // `this`, so it must not be used after the fixture is gone. Each check searches the whole
  // record, so a request made before the wait began satisfies it at once.
  auto houve = [this, metodo, caminho](const Execucao&) {
    for (const auto& r : requisicoes())
      if (r.corresponde(metodo, caminho)) return true;
    return false;
  };
  return {"a plataforma recebeu " + metodo + " " + caminho, houve, std::chrono::milliseconds(20)};
}

bool PlataformaObservada::esperarRequisicao(const std::string& metodo, const std::string& caminho) {
  auto condicao = requisitado(metodo, caminho);
  return esperarAte([&] { return condicao.cumprida(Execucao{}); }, condicao.descricao);
}

void PlataformaObservada::responderCom(const std::string& metodo, const std::string& caminho,
                                       int status, const std::string& corpo, int vezes) {
  // `caminho` and `corpo` are encoded because an "&" or "#" in them would cut the query short;
  // `metodo` goes in as given.
  auto r =
      raiz("POST", "/_plataforma/falhas?tipo=status&status=" + std::to_string(status) +
                       "&metodo=" + metodo + "&caminho=" + codificarNaConsulta(caminho) +
                       "&vezes=" + std::to_string(vezes) + "&corpo=" + codificarNaConsulta(corpo));
  EXPECT_EQ(r.status, 200) << r.corpo;
}

std::string semDatas(const std::string& texto) {
  // The fraction and a numeric offset belong to the match, so "2025-01-02T03:04:05.123-03:00" is
  // replaced whole.
  static const std::regex data(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2}))");
  return std::regex_replace(texto, data, "<data>");
}

// Progress lines ("  %6s  rótulo") keep their label; their seconds, which depend on timing, are
// taken out and returned, and the column reads "%6s". A line whose column is not exactly six
// characters, right-justified, is left alone and so fails the comparison.
std::vector<int> tirarSegundos(std::string& erro) {
  static const std::regex progresso(R"(  ( *)(\d+)s  \S.*\n?)");
  std::vector<int> segundos;
  std::string resto;
  std::size_t pos = 0;
  while (pos < erro.size()) {
    auto fim = erro.find('\n', pos);
    // `fim` goes past the newline, so each line keeps its own ending and a last line without one
    // is still handled.
    fim = fim == std::string::npos ? erro.size() : fim + 1;
    std::string linha = erro.substr(pos, fim - pos);
    pos = fim;
    std::smatch m;
    // The column is padding, digits and the "s": in "     12s  api" two spaces are margin, then 3
    // + 2 + 1 = 6. That leaves at most five digits, which `stoi` can hold, and `substr(8)` drops
    // exactly the margin and the column.
    if (std::regex_match(linha, m, progresso) && m[1].length() + m[2].length() + 1 == 6) {
      segundos.push_back(std::stoi(m[2]));
      linha = "  %6s" + linha.substr(8);
    }
    resto += linha;
  }
  erro = resto;
  return segundos;
}

std::string PlataformaObservada::sessaoExpiradaDoProvedor(std::vector<std::string>& segredos) {
  auto emitida = raiz("POST", "/_plataforma/oidc/sessao?email=ana@acme.example");
  EXPECT_EQ(emitida.status, 200);
  std::smatch m;
  // `m` points into `emitida.corpo`, which must stay alive until the tokens are copied out. The
  // pattern needs the access token before the refresh token, with no line break between them.
  std::regex_search(emitida.corpo, m,
                    std::regex(R"re("access_token":\s*"([^"]+)".*"refresh_token":\s*"([^"]+)")re"));
  // The whole match plus two groups makes 3; a failed search leaves 0, and indexing the groups
  // would then give empty tokens.
  EXPECT_EQ(m.size(), 3u) << emitida.corpo;
  if (m.size() != 3) return "";
  segredos = {m[1].str(), m[2].str()};
  // The expiry lies in 2000, so the session counts as expired without waiting. The tokens are
  // inserted without escaping, as they were cut from a JSON string.
  return R"({"emissor": ")" + plataforma().raiz() +
         R"(/oidc", "client_id": "tarv-cli", "access_token": ")" + segredos[0] +
         R"(", "refresh_token": ")" + segredos[1] + R"(", "expira_em": "2000-01-01T00:00:00Z"})";
}

std::string semIdentificadores(std::string texto) {
  // Only digits directly after the prefix count: "op-123" becomes "op-N", while "dep-api-3" is
  // left alone by both patterns.
  texto = std::regex_replace(texto, std::regex("op-[0-9]+"), "op-N");
  return std::regex_replace(texto, std::regex("dep-[0-9]+"), "dep-N");
}

}  // namespace e2e
