#include "tarv/http/fluxo.h"

#include <gtest/gtest.h>

#include <deque>
#include <tuple>

#include "tarv/json/leitura_impl.h"

namespace tarv {

void PrintTo(const Event& e, std::ostream* os) {
  *os << "{id=" << e.ID << " name=" << e.Name << " data=" << e.Data << "}";
}

namespace {

const Erro ErrConexaoCaiu = Erro::fixo("conexão caiu");

// Hands the stream's text over in the chunks given, then the end (or an error).
class FonteEmPedacos final : public FonteDoFluxo {
 public:
  FonteEmPedacos(std::deque<std::string> pedacos, bool falharNoFim = false,
                 int* fechamentos = nullptr)
      : pedacos_(std::move(pedacos)), falharNoFim_(falharNoFim), fechamentos_(fechamentos) {}

  Resultado<std::size_t> ler(char* destino, std::size_t n) override {
    while (!pedacos_.empty() && pedacos_.front().empty()) pedacos_.pop_front();
    if (pedacos_.empty()) {
      if (falharNoFim_) return falha(ErrConexaoCaiu);
      return 0;
    }
    std::string& p = pedacos_.front();
    const std::size_t k = std::min(n, p.size());
    p.copy(destino, k);
    p.erase(0, k);
    return k;
  }
  Resultado<void> fechar() override {
    if (fechamentos_) ++*fechamentos_;
    return {};
  }

 private:
  std::deque<std::string> pedacos_;
  bool falharNoFim_;
  int* fechamentos_;
};

struct Lido {
  std::vector<Event> eventos;
  std::optional<Erro> erro;
  std::string ultimoID;
};

Lido lerTudo(std::deque<std::string> pedacos, bool falharNoFim = false) {
  Stream s(std::make_unique<FonteEmPedacos>(std::move(pedacos), falharNoFim));
  Lido l;
  while (s.Next()) l.eventos.push_back(s.Event());
  l.erro = s.Err();
  l.ultimoID = s.LastEventID();
  EXPECT_TRUE(s.Close());
  return l;
}

// Every rule at once: CRLF and LF, comments, the one space removed, ids carried over, blocks
// without data, several blank lines, fields in any case and a last block never closed.
const std::string kFluxo =
    "\n\n"
    ": comentário inicial\n\n"
    "data: a\n"
    "data:b\n\n"
    "event: fim\r\n"
    "data: {}\r\n"
    "\r\n"
    "id: 7\n\n\n\n"
    "data:  dois espaços\n"
    "retry: 10\n"
    "Data: ignorado\n\n"
    "event\n"
    "id\n"
    "data\n"
    ":só comentário\n\n"
    "event: salto\n"
    "id: 9\n"
    "data: x:y\r\r\n\n"
    "data: sem fim";

const std::vector<Event> kEsperados = {
    {"", "message", "a\nb"}, {"", "fim", "{}"}, {"7", "message", " dois espaços"}, {"", "", ""},
    {"9", "salto", "x:y"},
};

TEST(Fluxo, DecodificaAsRegrasDoFormato) {
  const Lido l = lerTudo({kFluxo});
  EXPECT_EQ(l.eventos, kEsperados);
  EXPECT_FALSE(l.erro);
  EXPECT_EQ(l.ultimoID, "9");
  EXPECT_TRUE(l.eventos[1].Fim());
  EXPECT_FALSE(l.eventos[0].Fim());
  EXPECT_TRUE(l.eventos[4].Salto());
}

TEST(Fluxo, MesmoResultadoComQualquerCorte) {
  for (std::size_t i = 0; i <= kFluxo.size(); ++i) {
    for (std::size_t j = i; j <= kFluxo.size(); j += 7) {
      const Lido l = lerTudo({kFluxo.substr(0, i), kFluxo.substr(i, j - i), kFluxo.substr(j)});
      ASSERT_EQ(l.eventos, kEsperados) << "cortes em " << i << " e " << j;
      ASSERT_FALSE(l.erro);
    }
  }
  std::deque<std::string> bytes;
  for (char c : kFluxo) bytes.emplace_back(1, c);
  EXPECT_EQ(lerTudo(bytes).eventos, kEsperados);
}

TEST(Fluxo, BlocoMaiorQueOBuffer) {
  const std::string grande(3 * Stream::kTamanhoDoBuffer + 5, 'z');
  const std::string texto = "data: " + grande + "\ndata: fim\n\ndata: depois\n\n";
  const Lido l = lerTudo({texto.substr(0, 100), texto.substr(100)});
  ASSERT_EQ(l.eventos.size(), 2u);
  EXPECT_EQ(l.eventos[0].Data, grande + "\nfim");
  EXPECT_EQ(l.eventos[1].Data, "depois");
}

struct Mensagem {
  std::string Message;
  static constexpr auto campos = std::tuple{campo("message", &Mensagem::Message)};
};

// One reader for many events, in place for those of a stream, from a copy for any other; a
// failure leaves the stream going.
TEST(Fluxo, DecodeComUmLeitorSo) {
  Stream s(std::make_unique<FonteEmPedacos>(std::deque<std::string>{
      "data: {\"message\":\"um\"}\n\ndata: {\"message\":\ndata: \"dois\"}\n\ndata: {\n\n"
      "data: {\"message\":\"três\",\"x\":[1]}\n\n"}));
  LeitorJSON leitor;
  std::vector<std::string> lidas;
  int falhas = 0;
  while (s.Next()) {
    Mensagem m;
    if (s.Event().Decode(leitor, m))
      lidas.push_back(m.Message);
    else
      ++falhas;
  }
  EXPECT_EQ(lidas, (std::vector<std::string>{"um", "dois", "três"}));
  EXPECT_EQ(falhas, 1);

  Event avulso{"", "message", "{\"message\":\"solto\"}"};
  avulso.Data.shrink_to_fit();
  Mensagem m;
  ASSERT_TRUE(avulso.Decode(leitor, m));
  EXPECT_EQ(m.Message, "solto");
}

TEST(Fluxo, ErroDeLeituraFicaEmErr) {
  const Lido l = lerTudo({"data: um\n\ndata: meio"}, true);
  ASSERT_EQ(l.eventos.size(), 1u);
  ASSERT_TRUE(l.erro);
  EXPECT_TRUE(l.erro->contem(ErrConexaoCaiu));
}

TEST(Fluxo, CloseUmaVezSo) {
  int fechamentos = 0;
  {
    Stream s(std::make_unique<FonteEmPedacos>(std::deque<std::string>{"data: a\n\ndata: b\n\n"},
                                              false, &fechamentos));
    ASSERT_TRUE(s.Next());
    EXPECT_TRUE(s.Close());
    EXPECT_TRUE(s.Close());
    EXPECT_FALSE(s.Next());
    EXPECT_FALSE(s.Err());
  }
  EXPECT_EQ(fechamentos, 1);
  {
    // Dropped without Close: the body is closed all the same.
    Stream s(std::make_unique<FonteEmPedacos>(std::deque<std::string>{}, false, &fechamentos));
  }
  EXPECT_EQ(fechamentos, 2);
}

// `inicio`, then `repetido` over and over until `total` bytes went, then `fim`; named as an
// answer's body is.
class FonteRepetida final : public FonteDoFluxo {
 public:
  FonteRepetida(std::string inicio, std::string repetido, std::size_t total, std::string fim)
      : texto_(std::move(inicio)),
        repetido_(std::move(repetido)),
        resta_(total),
        fim_(std::move(fim)) {}

  Resultado<std::size_t> ler(char* destino, std::size_t n) override {
    if (texto_.empty() && resta_ > 0) {
      texto_ = repetido_.substr(0, std::min(resta_, repetido_.size()));
      resta_ -= texto_.size();
    }
    if (texto_.empty()) std::swap(texto_, fim_);
    const std::size_t k = std::min(n, texto_.size());
    texto_.copy(destino, k);
    texto_.erase(0, k);
    return k;
  }
  Resultado<void> fechar() override { return {}; }
  std::string descricao() const override { return "GET \"http://h/x\""; }

 private:
  std::string texto_, repetido_;
  std::size_t resta_;
  std::string fim_;
};

// A line or an event past 16 MiB ends the stream with an error that names the limit and the
// request; up to the limit, and with lines that never pile up, it goes on.
TEST(Fluxo, LinhaEEventoTemLimite) {
  constexpr std::size_t L = Stream::kLimite;
  const std::string mil = "data: " + std::string(994, 'x') + "\n";
  struct Caso {
    const char* nome;
    std::string inicio, repetido;
    std::size_t total;
    std::string fim;
    std::size_t eventos;
    std::string erro;
  };
  const std::string linhaDemais =
      "GET \"http://h/x\": uma linha do fluxo de eventos passou do "
      "limite de 16 MiB";
  const std::string eventoDemais =
      "GET \"http://h/x\": um evento do fluxo passou do limite de "
      "16 MiB";
  const std::vector<Caso> casos = {
      {"linha sem fim", "data: ", std::string(64 * 1024, 'x'), SIZE_MAX, "", 0, linhaDemais},
      {"linha no limite", ":", std::string(64 * 1024, 'x'), L - 1, "\ndata: a\n\n", 1, ""},
      {"linha um byte além", ":", std::string(64 * 1024, 'x'), L, "\ndata: a\n\n", 0, linhaDemais},
      {"bloco sem fim", "", mil, SIZE_MAX, "", 0, eventoDemais},
      {"evento perto do limite", "", mil, L - 1000, "\n\n", 1, ""},
      {"ids e comentários sem parar", "", "id: 1\n: nada\n", 3 * L, "\ndata: a\n\n", 1, ""},
  };
  for (const Caso& c : casos) {
    Stream s(std::make_unique<FonteRepetida>(c.inicio, c.repetido, c.total, c.fim));
    std::size_t eventos = 0;
    while (s.Next()) ++eventos;
    EXPECT_EQ(eventos, c.eventos) << c.nome;
    if (c.erro.empty()) {
      EXPECT_FALSE(s.Err()) << c.nome << ": " << s.Err()->mensagem();
      continue;
    }
    ASSERT_TRUE(s.Err()) << c.nome;
    EXPECT_EQ(s.Err()->mensagem(), c.erro) << c.nome;
    EXPECT_TRUE(s.Err()->contem(ErrLimiteExcedido)) << c.nome;
  }
}

// An event of several data lines may reach the limit exactly, the newlines between them
// counted; one byte more ends the stream.
TEST(Fluxo, EventoDeVariasLinhasNoLimite) {
  const std::string meio = "data: " + std::string(1000, 'm') + "\n";
  for (const std::size_t excesso : {0, 1}) {
    // Three lines: the two of 1000 bytes, their two newlines and the first line fill the limit.
    const std::size_t primeira = Stream::kLimite - 2 - 2000 + excesso;
    const Lido l = lerTudo(
        {"data: " + std::string(primeira, 'p') + "\n", meio, meio, "\n", "data: depois\n\n"});
    if (excesso == 0) {
      ASSERT_EQ(l.eventos.size(), 2u);
      EXPECT_EQ(l.eventos[0].Data.size(), Stream::kLimite);
      EXPECT_FALSE(l.erro);
      continue;
    }
    EXPECT_TRUE(l.eventos.empty());
    ASSERT_TRUE(l.erro);
    EXPECT_TRUE(l.erro->contem(ErrLimiteExcedido));
    EXPECT_EQ(l.erro->mensagem(), "um evento do fluxo passou do limite de 16 MiB");
  }
}

// An id that could not go back in `Last-Event-ID` is ignored, and the last good one stays: NUL,
// any other control character, or more than 1 KiB.
TEST(Fluxo, IdQueNaoPodeVoltarEhIgnorado) {
  const std::string kib(Stream::kLimiteDoID, 'k');
  const struct {
    const char* nome;
    std::string id;
    bool vale;
  } casos[] = {
      {"NUL", std::string("a\0b", 3), false},
      {"tabulação", "a\tb", false},
      {"retorno no meio", "a\rb", false},
      {"escape", "\x1b[2J", false},
      {"DEL", "a\x7f", false},
      {"1025 bytes", kib + "k", false},
      {"1024 bytes", kib, true},
      {"UTF-8", "ação-7", true},
      {"vazio", "", true},
  };
  for (const auto& c : casos) {
    const Lido l = lerTudo({"id: 1\ndata: a\n\nid: " + c.id + "\ndata: b\n\ndata: c\n\n"});
    const std::string esperado = c.vale ? c.id : "1";
    ASSERT_EQ(l.eventos.size(), 3u) << c.nome;
    EXPECT_EQ(l.eventos[1].ID, esperado) << c.nome;
    EXPECT_EQ(l.eventos[2].ID, esperado) << c.nome;
    EXPECT_EQ(l.ultimoID, esperado) << c.nome;
    EXPECT_FALSE(l.erro) << c.nome;
  }
}

// A byte order mark at the very start is skipped, however the bytes arrive; anywhere else, or
// a second one, is text like any other.
TEST(Fluxo, MarcaDeOrdemNoInicioEhPulada) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* nome;
    std::string texto;
    std::vector<Event> eventos;
  } casos[] = {
      {"uma no início",
       bom + "data: a\n\ndata: b\n\n",
       {{"", "message", "a"}, {"", "message", "b"}}},
      {"duas no início: a segunda fica",
       bom + bom + "data: a\n\ndata: b\n\n",
       {{"", "message", "b"}}},
      {"depois do início", "data: a\n\n" + bom + "data: b\n\n", {{"", "message", "a"}}},
      {"metade de uma",
       "\xEF\xBB"
       "data: a\n\ndata: b\n\n",
       {{"", "message", "b"}}},
      {"só ela", bom, {}},
      {"metade dela e o fim", "\xEF", {}},
  };
  for (const auto& c : casos) {
    std::deque<std::string> bytes;
    for (char b : c.texto) bytes.emplace_back(1, b);
    EXPECT_EQ(lerTudo(bytes).eventos, c.eventos) << c.nome << ", byte a byte";
    EXPECT_EQ(lerTudo({c.texto}).eventos, c.eventos) << c.nome << ", de uma vez";
    if (c.texto.size() > 3) {
      EXPECT_EQ(lerTudo({c.texto.substr(0, 2), c.texto.substr(2)}).eventos, c.eventos) << c.nome;
    }
  }
}

}  // namespace
}  // namespace tarv
