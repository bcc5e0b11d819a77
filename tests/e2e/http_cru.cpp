/*
 * Performs one HTTP exchange per call on a fresh libcurl handle. While the transfer runs, libcurl
 * hands body chunks and header lines to the two callbacks, which write straight into the result
 * that the call returns; a failed transfer leaves its message there too.
 */
#include "http_cru.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace e2e {

namespace {

size_t guardarCorpo(char* dados, size_t tamanho, size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * n);
  return tamanho * n;
}

// A line without a colon, such as the status line, is skipped. "Content-Type: text/html\r\n" is
// stored as content-type = text/html; a repeated name keeps its last value.
size_t guardarCabecalho(char* dados, size_t tamanho, size_t n, void* destino) {
  std::string linha(dados, tamanho * n);
  auto doisPontos = linha.find(':');
  if (doisPontos != std::string::npos) {
    std::string nome = linha.substr(0, doisPontos);
    std::transform(nome.begin(), nome.end(), nome.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string valor = linha.substr(doisPontos + 1);
    valor.erase(0, valor.find_first_not_of(" \t"));
    valor.erase(valor.find_last_not_of(" \t\r\n") + 1);
    (*static_cast<std::map<std::string, std::string>*>(destino))[nome] = valor;
  }
  return tamanho * n;
}

}  // namespace

RespostaCrua pedir(const PedidoCru& p, const std::string& arquivoCA) {
  RespostaCrua r;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  curl_slist* l = nullptr;
  auto acrescentar = [&](const char* c) {
    // A failed append returns null; keeping the old head lets the list still be freed.
    if (curl_slist* n = curl_slist_append(l, c)) l = n;
  };
  for (const auto& c : p.cabecalhos) acrescentar(c.c_str());
  // Stops libcurl from adding its own Expect header and waiting for a 100 Continue before the
  // body.
  if (p.corpo) acrescentar("Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> lista(l, curl_slist_free_all);
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, p.url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, p.metodo.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista.get());
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, p.limiteMs);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  if (!arquivoCA.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, arquivoCA.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardarCorpo);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.corpo);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, guardarCabecalho);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.cabecalhos);
  if (p.corpo) {
    // libcurl keeps only this pointer, so the body must outlive the transfer; the explicit size
    // lets it contain NUL bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, p.corpo->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(p.corpo->size()));
  } else if (p.metodo == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  CURLcode c = curl_easy_perform(h);
  if (c != CURLE_OK) r.erro = curl_easy_strerror(c);
  // Also read after a failure: a cut body keeps its status, and no response gives 0.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_getinfo(h, CURLINFO_TOTAL_TIME, &r.segundos);
  return r;
}

}  // namespace e2e
