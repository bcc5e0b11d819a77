// Decoding a large findings list into records and writing it back, beside simdjson's own
// parse of the same bytes. Run a Release build: ./json_bench
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

#include "tarv/json/leitura_impl.h"
#include "tarv/registros/registro.h"
#include "tarv/registros/seguranca.h"

namespace {

// A findings answer of `n` items, about 300 bytes each, as the API sends it (compact).
std::string respostaDeAchados(int n) {
  static constexpr const char* severidades[] = {"CRITICAL", "HIGH", "MEDIUM", "LOW", "UNKNOWN"};
  std::string s = R"({"items":[)";
  for (int i = 0; i < n; ++i) {
    std::string num = std::to_string(10000 + i);
    if (i > 0) s += ',';
    s += R"({"id":"fnd_)" + num + R"(","vulnerability_id":"CVE-2023-)" + num + R"(","severity":")" +
         severidades[i % 5] + R"(","package_name":"libssl3-)" + num +
         R"(","installed_version":"3.0.11-1~deb12u2","fixed_version":"3.0.13-1~deb12u1",)" +
         R"("fix_state":"fixed","target":"debian 12.5 bookworm",)" +
         R"("title":"openssl: slow \"DH\" key & parameter checks )" + num +
         R"(","primary_url":"https://avd.example.com/nvd/cve-2023-)" + num + R"("})";
  }
  s += R"(],"next_cursor":"c_10000","scan_id":"scan_1"})";
  return s;
}

const std::string& entrada() {
  static const std::string texto = [] {
    std::string t = respostaDeAchados(10000);
    t.reserve(t.size() + tarv::PreenchimentoJSON);
    return t;
  }();
  return texto;
}

void simdjsonDOM(benchmark::State& estado) {
  simdjson::padded_string texto(entrada());
  simdjson::dom::parser parser;
  for (auto _ : estado) {
    simdjson::dom::element raiz;
    if (parser.parse(texto).get(raiz)) estado.SkipWithError("parse falhou");
    benchmark::DoNotOptimize(raiz);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * texto.size()));
  estado.counters["bytes_lidos"] = static_cast<double>(texto.size());
}
BENCHMARK(simdjsonDOM)->Unit(benchmark::kMillisecond);

// Decoding alone: the parser is reused, and freeing the previous answer's records is left out
// of the time.
void decodificarRegistros(benchmark::State& estado) {
  const std::string& texto = entrada();
  tarv::LeitorJSON leitor;
  for (auto _ : estado) {
    auto r = leitor.decodificarPreenchido<tarv::ListServiceFindingsResponse>(texto);
    if (!r || r->Items.size() != 10000) estado.SkipWithError("decodificação falhou");
    benchmark::DoNotOptimize(r);
    estado.PauseTiming();
    r = {};
    estado.ResumeTiming();
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * texto.size()));
}
BENCHMARK(decodificarRegistros)->Unit(benchmark::kMillisecond);

// Everything a caller of `decodificarJSON` pays: a fresh parser, a padded copy of the input,
// and freeing the records afterwards.
void decodificarJSONAvulso(benchmark::State& estado) {
  const std::string& texto = entrada();
  for (auto _ : estado) {
    auto r = tarv::decodificarJSON<tarv::ListServiceFindingsResponse>(texto);
    if (!r) estado.SkipWithError("decodificação falhou");
    benchmark::DoNotOptimize(r);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * texto.size()));
}
BENCHMARK(decodificarJSONAvulso)->Unit(benchmark::kMillisecond);

// One event of a followed publication, as `tarv logs --follow` reads each: in place, through a
// reader kept from one event to the next, into the one field the text output shows.
struct MensagemDoEvento {
  std::string Message;
  static constexpr auto campos = std::tuple{tarv::campo("message", &MensagemDoEvento::Message)};
};

void decodificarEvento(benchmark::State& estado) {
  std::string evento =
      R"({"at":"2026-03-01T12:00:00Z","level":"info","message":"linha 51234 de 100000",)"
      R"("source":"platform"})";
  evento.reserve(evento.size() + tarv::PreenchimentoJSON);
  tarv::LeitorJSON leitor;
  for (auto _ : estado) {
    auto r = leitor.decodificarPreenchido<MensagemDoEvento>(evento);
    if (!r || r->Message.empty()) estado.SkipWithError("decodificação falhou");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(decodificarEvento);

void escreverIndentado(benchmark::State& estado) {
  auto achados = tarv::decodificarJSON<tarv::ListServiceFindingsResponse>(entrada()).value();
  std::size_t bytes = 0;
  for (auto _ : estado) {
    auto r =
        tarv::paraJSON(achados, {.indentar = true, .escaparHTML = false, .novaLinhaFinal = true});
    bytes = r->size();
    benchmark::DoNotOptimize(r);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * bytes));
  estado.counters["bytes_escritos"] = static_cast<double>(bytes);
}
BENCHMARK(escreverIndentado)->Unit(benchmark::kMillisecond);

void escreverCompacto(benchmark::State& estado) {
  auto achados = tarv::decodificarJSON<tarv::ListServiceFindingsResponse>(entrada()).value();
  std::size_t bytes = 0;
  for (auto _ : estado) {
    auto r = tarv::paraJSON(achados, {.indentar = false, .escaparHTML = true});
    bytes = r->size();
    benchmark::DoNotOptimize(r);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * bytes));
}
BENCHMARK(escreverCompacto)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
