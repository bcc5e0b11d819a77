// Server-sent events of a publication: the narrative (with "salto" notices) and the build
// output, each event with an `id:` line, "fim" at the end, resumed after Last-Event-ID. The
// stream sends what already happened at once and the rest as it happens.
#include <algorithm>
#include <charconv>
#include <memory>

#include "plataforma.h"

namespace plataforma {

namespace {

enum class Origem { Narrativa, Build };

// An empty nome leaves out the event line, so SSE clients see a plain message event. dados must
// hold no line break, since a single data: prefix is written.
std::string evento(int64_t id, std::string_view nome, const std::string& dados) {
  std::string e = "id: " + std::to_string(id) + "\n";
  if (!nome.empty()) e += "event: " + std::string(nome) + "\n";
  e += "data: " + dados + "\n\n";
  return e;
}

std::string dadosDoFim(const std::string& estado) {
  tarv::ObjetoJSON o;
  o.membros.emplace_back("state", estado);
  return emJSON(o);
}

std::string dadosDoSalto(int64_t pulados, const std::string& dica) {
  tarv::ObjetoJSON o;
  o.membros.emplace_back("skipped", pulados);
  o.membros.emplace_back("hint", dica);
  return emJSON(o);
}

class Fluxo {
 public:
  Fluxo(Plataforma& p, Origem origem, std::string org, std::string publicacao, int64_t depois,
        std::optional<Falha> falha)
      : p_(p),
        origem_(origem),
        org_(std::move(org)),
        publicacao_(std::move(publicacao)),
        depois_(depois),
        falha_(std::move(falha)) {}

  // One turn of the content provider: false drops the connection.
  bool proximo(httplib::DataSink& sink) {
    if (!comecou_) {
      comecou_ = true;
      if (falha_ && falha_->tipo == TipoDeFalha::Travada &&
          !p_.esperar(std::chrono::milliseconds(falha_->ms)))
        return false;
      const std::string abertura = ": publicação " + publicacao_ + "\nretry: 3000\n\n";
      return sink.write(abertura.data(), abertura.size());
    }
    std::vector<std::string> lote;
    bool acabou = false;
    {
      std::lock_guard trava(p_.mtx);
      p_.avancar();
      PublicacaoViva* pub = p_.dados.publicacao(org_, publicacao_);
      if (!pub)
        acabou = true;
      else if (origem_ == Origem::Narrativa)
        acabou = colherNarrativa(*pub, lote);
      else
        acabou = colherBuild(*pub, lote);
    }
    std::string texto;
    for (const auto& e : lote) {
      if (cortar() && enviados_ >= falha_->eventos) {
        if (!texto.empty()) sink.write(texto.data(), texto.size());
        return false;
      }
      if (falha_ && falha_->tipo == TipoDeFalha::Encerrada && enviados_ >= falha_->eventos) {
        if (!texto.empty() && !sink.write(texto.data(), texto.size())) return false;
        sink.done();
        return true;
      }
      texto += e;
      ++enviados_;
    }
    if (!texto.empty() && !sink.write(texto.data(), texto.size())) return false;
    if (acabou) {
      if (cortar()) return false;
      sink.done();
      return true;
    }
    if (lote.empty()) {
      auto pausa = std::clamp(p_.relogio().passo() / 5, std::chrono::milliseconds(2),
                              std::chrono::milliseconds(50));
      if (!p_.esperar(pausa)) return false;
    }
    return true;
  }

 private:
  // A stream is cut part-way by a drop and by a truncation alike.
  bool cortar() const {
    return falha_ && (falha_->tipo == TipoDeFalha::Queda || falha_->tipo == TipoDeFalha::Truncada);
  }

  // Adds the events due by now; true once "fim" went in.
  bool colherNarrativa(const PublicacaoViva& pub, std::vector<std::string>& lote) {
    if (pub.linhasSinteticas > 0) return colherSinteticas(pub, lote);
    const double t = p_.relogio().passosDesde(pub.inicio);
    // Relies on the narrative being sorted by passos, since the first event still in the future
    // stops the loop.
    while (indice_ < pub.narrativa.size() && pub.narrativa[indice_].passos <= t) {
      const auto& ev = pub.narrativa[indice_++];
      // indice_ has already moved on, so ids start at 1. With depois_ at 3, events 1 to 3 are
      // passed over and 4 is the first sent.
      const auto id = static_cast<int64_t>(indice_);
      if (id <= depois_) continue;
      if (ev.linha)
        lote.push_back(evento(id, "log", emJSON(*ev.linha)));
      else
        lote.push_back(evento(id, "salto", dadosDoSalto(ev.pulados, ev.dica)));
    }
    // fim waits for both the last event and the step fimEm. Its id is one past the last event's.
    if (indice_ < pub.narrativa.size() || t < pub.fimEm) return false;
    const auto id = static_cast<int64_t>(pub.narrativa.size()) + 1;
    lote.push_back(evento(id, "fim", dadosDoFim(pub.registro.Status)));
    return true;
  }

  // The long stream of the benchmarks: made on the fly, a thousand events per turn.
  bool colherSinteticas(const PublicacaoViva& pub, std::vector<std::string>& lote) {
    const int64_t total = pub.linhasSinteticas;
    // Resumes by jumping straight to depois_ instead of walking over the skipped events. A value
    // beyond the total yields fim alone.
    if (indice_ == 0) indice_ = static_cast<std::size_t>(std::max<int64_t>(depois_, 0));
    tarv::LogEntry e;
    e.At = pub.registro.CreatedAt;
    e.Level = "info";
    e.Source = "platform";
    for (int n = 0; n < 1000 && static_cast<int64_t>(indice_) < total; ++n) {
      const auto id = static_cast<int64_t>(++indice_);
      e.Message = "linha " + std::to_string(id) + " de " + std::to_string(total);
      lote.push_back(evento(id, "log", emJSON(e)));
    }
    if (static_cast<int64_t>(indice_) < total) return false;
    lote.push_back(evento(total + 1, "fim", dadosDoFim(pub.registro.Status)));
    return true;
  }

  bool colherBuild(const PublicacaoViva& pub, std::vector<std::string>& lote) {
    const double t = p_.relogio().passosDesde(pub.inicio);
    while (indice_ < pub.build.size() && pub.build[indice_].passos <= t) {
      const auto& l = pub.build[indice_++];
      if (l.linha.Sequence <= depois_) continue;
      lote.push_back(evento(l.linha.Sequence, "", emJSON(l.linha)));
    }
    // The build ends a tenth of a step after its last line, or at fimEm if that comes first: a
    // last line at step 4 ends it at 4.1. Without lines it ends at once, as skipped.
    const double fimDoBuild = pub.build.empty() ? 0 : pub.build.back().passos + 0.1;
    if (indice_ < pub.build.size() || (t < fimDoBuild && t < pub.fimEm)) return false;
    const std::string estado = pub.build.empty()                 ? "skipped"
                               : pub.registro.Status == "failed" ? "failed"
                                                                 : "succeeded";
    lote.push_back(evento(static_cast<int64_t>(pub.build.size()) + 1, "fim", dadosDoFim(estado)));
    return true;
  }

  // Held by reference, so the platform must outlive each open stream.
  Plataforma& p_;
  Origem origem_;
  std::string org_;
  std::string publicacao_;
  int64_t depois_;
  std::optional<Falha> falha_;
  bool comecou_ = false;
  // Next position to look at in the list; in the synthetic stream, the id of the last event
  // produced.
  std::size_t indice_ = 0;
  int enviados_ = 0;
};

int64_t ultimoEvento(const httplib::Request& req) {
  const std::string v = req.get_header_value("Last-Event-ID");
  int64_t n = 0;
  auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), n);
  // A missing, partly numeric or overflowing header counts as 0, which starts from the first
  // event.
  if (erro != std::errc() || fim != v.data() + v.size()) return 0;
  return n;
}

void abrir(Chamada& c, Origem origem) {
  auto fluxo =
      std::make_shared<Fluxo>(c.plataforma, origem, c.org, c.id(0), ultimoEvento(c.req), c.falha);
  c.res.status = 200;
  c.res.set_header("Cache-Control", "no-cache");
  // The provider runs after the handler has returned, so the lambda shares ownership of the Fluxo
  // and does not capture the Chamada.
  c.res.set_chunked_content_provider("text/event-stream", [fluxo](size_t, httplib::DataSink& sink) {
    return fluxo->proximo(sink);
  });
}

}  // namespace

void fluxoDeEventos(Chamada& c) {
  abrir(c, Origem::Narrativa);
}
void fluxoDeBuild(Chamada& c) {
  abrir(c, Origem::Build);
}

}  // namespace plataforma
