// The people of an organization's identity realm and their access to the platform. The
// organization comes in the path. Roles: admin, operator, member (member needs projects).
#include <algorithm>
#include <charconv>

#include "api.h"
#include "plataforma.h"

namespace plataforma {

namespace {

using tarv::JSONBruto;
using tarv::ObjetoJSON;

std::string minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

std::string agora(Chamada& c) {
  return c.plataforma.relogio().rfc3339(c.plataforma.relogio().agora());
}

// Builds the notification as raw JSON, with the members in the order they are added here.
// Access.Notification and the TarvEmail step both hold this form.
JSONBruto aviso(const std::string& tipo, const std::string& estado, int64_t tentativas,
                const std::string& quando) {
  ObjetoJSON o;
  o.membros.emplace_back("kind", tipo);
  o.membros.emplace_back("state", estado);
  o.membros.emplace_back("attempts", tentativas);
  o.membros.emplace_back("sent_at", quando);
  return JSONBruto(emJSON(o));
}

// Looks the realm up by the organization in c.org. On null the not-found answer has already been
// written, and the caller just returns.
Reino* acharReino(Chamada& c) {
  auto it = c.dados.reinos.find(c.org);
  if (it == c.dados.reinos.end()) {
    naoEncontrado(c, "ORGANIZACAO_NAO_ENCONTRADA", "A organização", c.org);
    return nullptr;
  }
  return &it->second;
}

// The pointer leads into the realm's own list, so handlers change the stored person through it. It
// must not be kept across an insertion into pessoas, which can move the elements. Position 1 of
// the path is the person; the organization comes before it.
tarv::RealmUser* acharPessoa(Chamada& c) {
  Reino* r = acharReino(c);
  if (!r) return nullptr;
  for (auto& u : r->pessoas)
    if (u.ID == c.id(1)) return &u;
  naoEncontrado(c, "USUARIO_NAO_ENCONTRADO", "A pessoa", c.id(1));
  return nullptr;
}

// The whole text must be a number: "12" gives 12, while "", "12a", "+5" and a value too large for
// int give nullopt.
std::optional<int> inteiro(const std::string& s) {
  int v = 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return v;
}

// Checks role and projects; answers 422 and gives false when they don't hold.
bool acessoValido(Chamada& c, const std::string& papel, const std::vector<std::string>& projetos) {
  if (papel != "admin" && papel != "operator" && papel != "member") {
    problema(c, 422, problemaDeCampo("role", "use admin, operator ou member"));
    return false;
  }
  // Only member requires projects. An admin or operator may send none, but any project they do
  // send must still exist in the organization, as the loop below checks.
  if (papel == "member" && projetos.empty()) {
    problema(c, 422, problemaDeCampo("project_ids", "o papel member precisa de ao menos um Space"));
    return false;
  }
  for (const auto& p : projetos)
    if (!c.dados.projeto(c.org, p)) {
      problema(c, 422, problemaDeCampo("project_ids", "o Space " + p + " não existe"));
      return false;
    }
  return true;
}

void listar(Chamada& c) {
  Reino* r = acharReino(c);
  if (!r) return;
  // The defaults hold when a parameter is absent. One that is present but malformed or out of
  // range is refused with 400, not adjusted.
  int primeiro = 0, maximo = 20;
  if (auto v = c.consulta("first")) {
    auto n = inteiro(*v);
    if (!n || *n < 0)
      return problema(c, 400, problemaDeCampo("first", "use um número de 0 em diante"));
    primeiro = *n;
  }
  if (auto v = c.consulta("max")) {
    auto n = inteiro(*v);
    if (!n || *n < 0 || *n > 100)
      return problema(c, 400, problemaDeCampo("max", "use um número de 0 a 100"));
    maximo = *n;
  }
  // An absent q becomes an empty term, which matches everyone.
  const std::string termo = minusculas(c.consulta("q").value_or(""));
  std::vector<const tarv::RealmUser*> achados;
  for (const auto& u : r->pessoas) {
    // Username, e-mail and name are joined into one lowercase text, so a single search covers the
    // three. The spaces keep the end of one from running into the start of the next.
    std::string onde =
        minusculas(u.Username + " " + u.Email.value_or("") + " " + u.Name.value_or(""));
    if (termo.empty() || onde.find(termo) != std::string::npos) achados.push_back(&u);
  }
  tarv::RealmUserPage pagina;
  pagina.Directory = r->diretorio;
  pagina.Items.presente = true;
  pagina.First = primeiro;
  pagina.Max = maximo;
  // first is an offset into the matches, not a page number. With 45 matches, first=20 and max=20
  // give positions 20 to 39, and HasMore is true because 40 < 45. An offset past the end gives an
  // empty page.
  for (int i = primeiro; i < static_cast<int>(achados.size()) && i < primeiro + maximo; ++i)
    pagina.Items.push_back(*achados[i]);
  pagina.HasMore = primeiro + maximo < static_cast<int>(achados.size());
  responder(c, 200, pagina);
}

void criar(Chamada& c) {
  Reino* r = acharReino(c);
  if (!r) return;
  const std::string chave = c.req.get_header_value("Idempotency-Key");
  // This comes before every other check on purpose: on a repeat the person already exists, and the
  // e-mail check below would answer 409 instead of the first result. An empty key never counts as
  // a repeat.
  if (auto it = r->provisoes.find(chave); !chave.empty() && it != r->provisoes.end()) {
    // Bodies are compared byte by byte, so the same JSON with different spacing counts as another
    // request.
    if (it->second.corpo != c.req.body)
      return problema(c, 422, "IDEMPOTENCIA_CONFLITANTE",
                      "A chave de idempotência já foi usada com outro pedido",
                      "A mesma Idempotency-Key chegou antes com um corpo diferente.");
    // A copy is marked as replayed, leaving the stored record as it was. The repeat answers 200,
    // where the first answered 201.
    tarv::RealmUserProvisioning repetida = it->second.registro;
    repetida.Replayed = true;
    return responder(c, 200, repetida);
  }
  // An absent CanCreateUsers counts as no.
  if (!r->diretorio.Available || !r->diretorio.CanCreateUsers.value_or(false))
    return problema(c, 409, "REALM_INDISPONIVEL", "O realm desta organização não aceita cadastros",
                    r->diretorio.Message.value_or("O Tarv não consegue gerenciar este realm."));
  auto pedido = corpo<tarv::RealmUserCreate>(c);
  if (!pedido) return;
  if (pedido->Email.find('@') == std::string::npos)
    return problema(c, 422, problemaDeCampo("email", "não parece um e-mail"));
  if (!acessoValido(c, pedido->Role, pedido->ProjectIds)) return;
  for (const auto& u : r->pessoas)
    if (u.Email && minusculas(*u.Email) == minusculas(pedido->Email)) {
      tarv::Problem p;
      p.Code = "USUARIO_JA_EXISTE";
      p.Title = "Já existe alguém com este e-mail no realm";
      p.Detail = "Conceda o acesso a quem já existe com `tarv access grant " + u.ID + "`.";
      p.ExistingUser = u;
      return problema(c, 409, std::move(p));
    }

  // Nothing has been written up to here, so a refused request leaves the realm unchanged. One
  // instant is taken and shared by all the timestamps below.
  const std::string quando = agora(c);
  tarv::RealmUser u;
  u.ID = c.dados.novoId("usr");
  u.Username = pedido->Username.value_or(pedido->Email.substr(0, pedido->Email.find('@')));
  u.Email = pedido->Email;
  u.FirstName = pedido->FirstName;
  u.LastName = pedido->LastName;
  u.Name = pedido->FirstName + " " + pedido->LastName;
  u.Enabled.emplace(true);
  u.EmailVerified.emplace(false);
  u.PasswordSetupPending.emplace(true);
  u.CreatedAt = quando;
  // Creating a person also grants access in the same step, so a later grant for them answers 409
  // and update is the way to change it.
  u.Access.UserID = u.ID;
  u.Access.State = "granted";
  u.Access.Role = pedido->Role;
  u.Access.ProjectIds = tarv::ListaOuNulo<std::string>(
      std::vector<std::string>(pedido->ProjectIds.begin(), pedido->ProjectIds.end()));
  u.Access.GrantedAt = quando;
  u.Access.GrantedBy = c.quem.email;
  u.Access.Notification = aviso("access_granted", "sent", 1, quando);

  tarv::RealmUserProvisioning prov;
  prov.ID = c.dados.novoId("prov");
  prov.State = "completed";
  prov.UserID = u.ID;
  prov.Replayed = false;
  prov.Steps.IdentityCreated = true;
  prov.Steps.MembershipCreated = true;
  prov.Steps.TarvEmail = aviso("welcome", "sent", 1, quando);
  // Mailboxes that start with "sem-senha" refuse the password-setup e-mail.
  if (pedido->Email.starts_with("sem-senha")) {
    // A failed password e-mail does not undo the creation: the provisioning stays "completed", the
    // person is stored and the answer is still 201. The failure shows only in this step.
    prov.Steps.PasswordSetupEmail.State = "failed";
    prov.Steps.PasswordSetupEmail.Error = "o provedor recusou o envio: caixa inexistente";
  } else {
    prov.Steps.PasswordSetupEmail.State = "requested";
    prov.Steps.PasswordSetupEmail.RequestedAt = quando;
  }
  // Serialized once u is complete. The provisioning keeps this snapshot, so a replay shows the
  // person as created even if their access changed since.
  prov.User = JSONBruto(emJSON(u));
  r->pessoas.push_back(u);
  // Only successful creations are remembered, so a key whose request was refused can be sent again
  // with a corrected body.
  if (!chave.empty()) r->provisoes[chave] = {prov, c.req.body};
  responder(c, 201, prov);
}

void obter(Chamada& c) {
  if (auto* u = acharPessoa(c)) responder(c, 200, *u);
}

// Marks the password setup as pending again whatever its earlier value, and records the new
// request only in the answer.
void reenviarSenha(Chamada& c) {
  tarv::RealmUser* u = acharPessoa(c);
  if (!u) return;
  tarv::PasswordSetupRequest p;
  p.State = "requested";
  p.RequestedAt = agora(c);
  u->PasswordSetupPending.emplace(true);
  responder(c, 200, p);
}

void acesso(Chamada& c) {
  if (auto* u = acharPessoa(c)) responder(c, 200, u->Access);
}

// Serves both grant (atualizar false, 201) and update (atualizar true, 200). The two have opposite
// preconditions: a grant needs someone without access, an update someone who has it.
void conceder(Chamada& c, bool atualizar) {
  tarv::RealmUser* u = acharPessoa(c);
  if (!u) return;
  auto pedido = corpo<tarv::UserAccessInput>(c);
  if (!pedido) return;
  // A person whose access was revoked counts as having none, so they can be granted again but not
  // updated.
  const bool temAcesso = u->Access.State == "granted";
  if (!atualizar && temAcesso)
    return problema(c, 409, "ACESSO_JA_CONCEDIDO", "Esta pessoa já tem acesso",
                    "Para trocar o papel ou os Spaces, use `tarv access update " + u->ID + "`.");
  if (atualizar && !temAcesso)
    return problema(c, 409, "SEM_ACESSO", "Esta pessoa não tem acesso para alterar",
                    "Conceda primeiro com `tarv access grant " + u->ID + "`.");
  std::vector<std::string> projetos(pedido->ProjectIds.begin(), pedido->ProjectIds.end());
  // Validated before the first write, so a refused request keeps the earlier access whole.
  if (!acessoValido(c, pedido->Role, projetos)) return;
  const std::string quando = agora(c);
  u->Access.UserID = u->ID;
  u->Access.State = "granted";
  u->Access.Role = pedido->Role;
  u->Access.ProjectIds = tarv::ListaOuNulo<std::string>(projetos);
  // An update also renews the date and the author, so these tell of the latest change, not of the
  // first grant.
  u->Access.GrantedAt = quando;
  u->Access.GrantedBy = c.quem.email;
  // The notice starts as queued with 0 attempts, unlike in criar, which records it as already sent
  // on attempt 1.
  u->Access.Notification =
      aviso(atualizar ? "access_changed" : "access_granted", "queued", 0, quando);
  responder(c, atualizar ? 200 : 201, u->Access);
}

void revogar(Chamada& c) {
  tarv::RealmUser* u = acharPessoa(c);
  if (!u) return;
  if (u->Access.State != "granted")
    return problema(c, 409, "SEM_ACESSO", "Esta pessoa não tem acesso para revogar");
  // Only the access ends: the person stays in the realm, and GrantedAt and GrantedBy keep their
  // last values. Role, projects and notification are cleared. A second revocation gets 409, as the
  // state is no longer "granted".
  u->Access.State = "revoked";
  u->Access.Role = std::nullopt;
  u->Access.ProjectIds = tarv::ListaOuNulo<std::string>();
  u->Access.Notification = JSONBruto();
  c.res.status = 204;
}

void reenviarAviso(Chamada& c) {
  tarv::RealmUser* u = acharPessoa(c);
  if (!u) return;
  if (u->Access.State != "granted")
    return problema(c, 409, "SEM_ACESSO", "Esta pessoa não tem acesso; não há aviso a enviar");
  tarv::AccessNotification n;
  n.Kind = "access_granted";
  n.State = "queued";
  n.Attempts = 2;
  // The stored notice and the answer are built separately and must agree on kind, state and
  // attempts. The count is fixed at 2, however often this is called, and the kind is
  // "access_granted" even after an update.
  u->Access.Notification = aviso("access_granted", "queued", 2, agora(c));
  responder(c, 200, n);
}

}  // namespace

void rotasDePessoas(std::vector<Rota>& rotas) {
  const auto e = Escopo::Caminho;
  rotas.push_back({"GET", Molde("/organizations/{}/users"), e, listar});
  rotas.push_back({"POST", Molde("/organizations/{}/users"), e, criar, true});
  rotas.push_back({"GET", Molde("/organizations/{}/users/{}"), e, obter});
  rotas.push_back({"POST", Molde("/organizations/{}/users/{}/password-setup"), e, reenviarSenha});
  rotas.push_back({"GET", Molde("/organizations/{}/users/{}/access"), e, acesso});
  // Grant and update share one handler; the lambdas fix the flag that tells them apart.
  rotas.push_back({"POST", Molde("/organizations/{}/users/{}/access"), e,
                   [](Chamada& c) { conceder(c, false); }});
  rotas.push_back({"PATCH", Molde("/organizations/{}/users/{}/access"), e,
                   [](Chamada& c) { conceder(c, true); }});
  rotas.push_back({"DELETE", Molde("/organizations/{}/users/{}/access"), e, revogar});
  rotas.push_back(
      {"POST", Molde("/organizations/{}/users/{}/access/notification"), e, reenviarAviso});
}

}  // namespace plataforma
