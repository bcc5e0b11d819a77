#include "hostil_transporte.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <optional>

namespace plataforma {

namespace {

bool inteiro(std::string_view s, int& destino) {
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), destino);
  return erro == std::errc() && fim == s.data() + s.size() && destino >= 0;
}

std::optional<TipoHostil> tipoDe(std::string_view nome) {
  if (nome == "redirecionar") return TipoHostil::Redirecionar;
  if (nome == "corpo-sem-fim") return TipoHostil::CorpoSemFim;
  if (nome == "linha-sem-fim") return TipoHostil::LinhaSemFim;
  if (nome == "bloco-sem-fim") return TipoHostil::BlocoSemFim;
  if (nome == "paginas-sem-fim") return TipoHostil::PaginasSemFim;
  return std::nullopt;
}

// Writes `pedaco` at every turn, after `inicio` once, until the client goes or the platform
// stops.
void semFim(httplib::Response& res, const char* tipo, std::string inicio, std::string pedaco,
            std::function<bool()> parando) {
  // Shared through a pointer because the lambda is not mutable and std::function may copy it.
  auto comecou = std::make_shared<bool>(false);
  res.set_chunked_content_provider(tipo,
                                   [comecou, inicio = std::move(inicio), pedaco = std::move(pedaco),
                                    parando = std::move(parando)](size_t, httplib::DataSink& sink) {
                                     // sink.done is not called, so the body stops only when this
                                     // returns false or a write fails.
                                     if (parando()) return false;
                                     if (!*comecou) {
                                       *comecou = true;
                                       if (!inicio.empty())
                                         return sink.write(inicio.data(), inicio.size());
                                     }
                                     return sink.write(pedaco.data(), pedaco.size());
                                   });
}

// Page n (from 1) of the list: its cursor "c<n>" asks for page n + 1.
void pagina(const Hostilidade& h, const httplib::Request& req, httplib::Response& res,
            const std::function<bool()>& parando) {
  for (auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(h.ms);
       std::chrono::steady_clock::now() < fim && !parando();)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int anterior = 0;
  const std::string cursor = req.get_param_value("cursor");
  if (cursor.size() > 1 && cursor[0] == 'c')
    (void)inteiro(std::string_view(cursor).substr(1), anterior);
  const int n = anterior + 1;
  const std::string item =
      h.tamanho >= 2 ? "\"" + std::string(static_cast<std::size_t>(h.tamanho - 2), 'x') + "\""
                     : std::to_string(n);
  const std::string proximo =
      h.paginas > 0 && n >= h.paginas ? "null" : "\"c" + std::to_string(n) + "\"";
  res.status = 200;
  res.set_content("{\"items\":[" + item + "],\"next_cursor\":" + proximo + "}", "application/json");
}

}  // namespace

TransporteHostil::~TransporteHostil() {
  // stop makes listen_after_bind return; joining before it would wait on a server still running.
  if (outra_) outra_->stop();
  if (fio_.joinable()) fio_.join();
}

bool TransporteHostil::programar(const std::vector<std::pair<std::string, std::string>>& pares,
                                 std::string& erro) {
  Hostilidade h;
  bool temTipo = false;
  for (const auto& [nome, valor] : pares) {
    bool ok = true;
    if (nome == "tipo") {
      auto t = tipoDe(valor);
      ok = temTipo = t.has_value();
      if (ok) h.tipo = *t;
    } else if (nome == "status") {
      ok = inteiro(valor, h.status) && h.status >= 100 && h.status <= 599;
    } else if (nome == "destino") {
      h.destino = valor;
      ok = valor == "outra" || valor == "mesma";
    } else if (nome == "caminho") {
      h.caminho = valor;
    } else if (nome == "metodo") {
      h.metodo = valor;
    } else if (nome == "vezes") {
      ok = inteiro(valor, h.vezes);
    } else if (nome == "paginas") {
      ok = inteiro(valor, h.paginas);
    } else if (nome == "tamanho") {
      ok = inteiro(valor, h.tamanho);
    } else if (nome == "ms") {
      ok = inteiro(valor, h.ms);
    } else {
      erro = "parâmetro desconhecido: " + nome;
      return false;
    }
    if (!ok) {
      erro = "valor inválido para " + nome + ": " + valor;
      return false;
    }
  }
  if (!temTipo) {
    erro =
        "diga o tipo: redirecionar, corpo-sem-fim, linha-sem-fim, bloco-sem-fim ou "
        "paginas-sem-fim";
    return false;
  }
  if (h.tipo == TipoHostil::Redirecionar && h.destino == "outra") (void)outraOrigem();
  std::lock_guard trava(mtx_);
  fila_.push_back(std::move(h));
  return true;
}

void TransporteHostil::limpar() {
  std::lock_guard trava(mtx_);
  fila_.clear();
}

bool TransporteHostil::atender(const httplib::Request& req, httplib::Response& res,
                               std::function<bool()> parando) {
  std::optional<Hostilidade> h;
  {
    std::lock_guard trava(mtx_);
    for (auto it = fila_.begin(); it != fila_.end(); ++it) {
      if (!it->metodo.empty() && it->metodo != req.method) continue;
      if (!std::string_view(req.target).starts_with(it->caminho)) continue;
      h = *it;
      if (it->vezes > 0 && --it->vezes == 0) fila_.erase(it);
      break;
    }
  }
  if (!h) return false;
  switch (h->tipo) {
    case TipoHostil::Redirecionar:
      res.status = h->status ? h->status : 307;
      res.set_header("Location", (h->destino == "outra" ? outraOrigem() : "") + req.target);
      return true;
    case TipoHostil::CorpoSemFim:
      res.status = h->status ? h->status : 200;
      semFim(res, "application/json", "[", std::string(64 * 1024, ' '), std::move(parando));
      return true;
    case TipoHostil::LinhaSemFim:
      res.status = 200;
      semFim(res, "text/event-stream", "data: ", std::string(64 * 1024, 'x'), std::move(parando));
      return true;
    case TipoHostil::BlocoSemFim: {
      res.status = 200;
      std::string linhas;
      for (int i = 0; i < 64; ++i) linhas += "data: " + std::string(1000, 'x') + "\n";
      semFim(res, "text/event-stream", "", std::move(linhas), std::move(parando));
      return true;
    }
    case TipoHostil::PaginasSemFim:
      pagina(*h, req, res, parando);
      return true;
  }
  return false;
}

std::string TransporteHostil::outraOrigem() {
  std::lock_guard trava(mtx_);
  if (!outra_) {
    outra_ = std::make_unique<httplib::Server>();
    auto atender = [this](const httplib::Request& req, httplib::Response& res) {
      RequisicaoVista v{req.method, req.target, {}, req.body, req.remote_port};
      for (const auto& [nome, valor] : req.headers) {
        std::string n = nome;
        std::transform(n.begin(), n.end(), n.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // httplib can add these entries to the headers itself, so they are kept out of the record
        // of what the client sent. The names are already in lower case here, so one spelling is
        // enough.
        if (n == "remote_addr" || n == "remote_port" || n == "local_addr" || n == "local_port")
          continue;
        v.cabecalhos.emplace_back(std::move(n), valor);
      }
      registro_.anotar(std::move(v));
      // A well-formed empty list, so a client that followed the redirect gets a normal answer.
      res.set_content("{\"items\":[]}", "application/json");
    };
    outra_->Get(".*", atender);
    outra_->Post(".*", atender);
    outra_->Put(".*", atender);
    outra_->Patch(".*", atender);
    outra_->Delete(".*", atender);
    // Binding before the thread starts fixes porta_ for the string returned below. Later calls
    // skip this block and reuse the port.
    porta_ = outra_->bind_to_any_port("127.0.0.1");
    fio_ = std::thread([this] { outra_->listen_after_bind(); });
  }
  return "http://127.0.0.1:" + std::to_string(porta_);
}

}  // namespace plataforma
