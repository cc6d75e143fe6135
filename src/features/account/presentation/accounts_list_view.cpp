/*
 * Turns the accounts, centrals and registration states into the texts and groups a screen can
 * draw, without keeping any state. presentAccounts filters first, then makes one group for each
 * central that has visible accounts, and gathers the rest in a last group. Rows keep the order of
 * the accounts, and either emptyText or groups is filled.
 */
#include "src/features/account/presentation/accounts_list_view.h"

#include <algorithm>

namespace tavrin {

namespace {

// Upper case for the headings, Spanish letters included.
std::string upper(std::string text) {
  // Works on UTF-8 bytes. Bytes of other multi-byte letters are 0x80 or higher, so they never pass
  // for a–z and are copied as they are.
  const std::string& out = text;
  std::string result;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') {
      result += static_cast<char>(c - 'a' + 'A');
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char next = static_cast<unsigned char>(out[i + 1]);
      // After 0xC3, small letters lie 0x20 above their capitals: "ñ" is C3 B1 and becomes C3 91,
      // "Ñ". B7 is the division sign, not a letter, and BF ("ÿ") has its capital outside this
      // block, so both stay.
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
        next = static_cast<unsigned char>(next - 0x20);
      result += static_cast<char>(c);
      result += static_cast<char>(next);
      ++i;
    } else {
      result += static_cast<char>(c);
    }
  }
  return result;
}

AccountRowView rowOf(const SipAccountModel& model, const RegistrationState& state) {
  const SipAccount& a = model.account();
  std::string subtitle =
      "Interno " + a.username + " · Registro al abrir: " + (model.autoRegister() ? "Sí" : "No");
  if (!a.tags.empty()) {
    std::string tags;
    for (const auto& tag : a.tags) tags += (tags.empty() ? "" : ", ") + tag;
    subtitle += " · " + tags;
  }
  return AccountRowView{model.id(), a.title(), subtitle, state.status, registrationText(state)};
}

}  // namespace

std::string registrationText(const RegistrationState& state) {
  switch (state.status) {
    case RegistrationStatus::unregistered:
      return "Sin registrar";
    case RegistrationStatus::registering:
      return "Registrando…";
    case RegistrationStatus::registered:
      return "Registrada";
    case RegistrationStatus::failed:
      return "Error: " + state.message.value_or("desconocido");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

AccountsListView presentAccounts(
    const std::vector<SipAccountModel>& accounts, const std::vector<Central>& centrals,
    const std::optional<std::string>& centralFilter,
    const std::function<RegistrationState(const std::string&)>& registrationOf) {
  AccountsListView view;
  if (accounts.empty()) {
    view.emptyText = "Todavía no hay cuentas. Agregá una para registrarte en una central.";
    return view;
  }
  std::vector<const SipAccountModel*> visible;
  for (const auto& m : accounts) {
    // With a filter set, an account without a central never matches it.
    if (!centralFilter || m.centralId() == centralFilter) visible.push_back(&m);
  }
  if (visible.empty()) {
    view.emptyText = "No hay cuentas en esta central.";
    return view;
  }
  // Looks in the whole list of centrals, so an account whose id points to a deleted central counts
  // as unknown, like one with no id, and still gets a row.
  auto known = [&](const std::optional<std::string>& id) {
    return id && std::any_of(centrals.begin(), centrals.end(),
                             [&](const Central& c) { return c.id == *id; });
  };
  for (const Central& c : centrals) {
    AccountGroupView group{upper(c.title()), {}};
    for (const auto* m : visible) {
      if (m->centralId() == c.id) group.rows.push_back(rowOf(*m, registrationOf(m->id())));
    }
    // A central without visible accounts gets no heading, which also hides the other centrals
    // under a filter.
    if (!group.rows.empty()) view.groups.push_back(std::move(group));
  }
  AccountGroupView orphans{"SIN CENTRAL", {}};
  for (const auto* m : visible) {
    if (!known(m->centralId())) orphans.rows.push_back(rowOf(*m, registrationOf(m->id())));
  }
  if (!orphans.rows.empty()) view.groups.push_back(std::move(orphans));
  return view;
}

}  // namespace tavrin
