/*
 * Turns the state of the lines into ready-made texts and flags for the screen, and carries out
 * what the operator does there. present reads the providers and builds one row per visible line
 * through presentLineRow, which works from its arguments alone. The actions write back to
 * providers, accounts or the call controller, or follow a link to another screen, and those that
 * wait yield a toast when there is something to tell. The selection lives in the model itself: it
 * decides what the bulk operations work on and what a tap means.
 */
#include "src/features/lines/presentation/lines_screen_model.h"

#include <time.h>

#include <cstdio>
#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/audio/presentation/line_audio_profile.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/lines/presentation/show_details_notifier.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

namespace {

// Gives the time in the machine's own time zone, with the milliseconds dropped. localtime_r fills
// the caller's struct instead of a shared static one, so lastCallText can hold two results side by
// side.
struct tm localTm(const VelkiraDateTime& t) {
  const time_t seconds = static_cast<time_t>(t.millisecondsSinceEpoch() / 1000);
  struct tm out {};
  localtime_r(&seconds, &out);
  return out;
}

// Automation takes precedence over the recorded outcome. Only a failed call leaves the switch: it
// shows its end reason, or "Falló" when the reason is absent or empty.
std::string outcomeText(const CallLogEntry& entry) {
  // A call the line's automation handled reads as the history reads it: the
  // answering machine's call was answered by the machine, not by the operator.
  if (entry.autoHandled()) return outcomeTextOf(*entry.autoHandled());
  switch (entry.outcome()) {
    case CallOutcome::answered:
      return "Atendida";
    case CallOutcome::missed:
      return "Perdida";
    case CallOutcome::rejected:
      return "Rechazada";
    case CallOutcome::failed:
      break;
  }
  const auto& reason = entry.endReason();
  return reason && !reason->empty() ? *reason : "Falló";
}

// The glue goes in only once there is text before it, so "ventas" and "norte" with ", " give
// "ventas, norte", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* glue) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += glue;
    out += p;
  }
  return out;
}

// Decides both how the action is drawn and, in perform, whether it is carried out. Modes, editing
// and selecting stay available on an unregistered line.
bool enabledFor(LineAction action, const LineStatus& status) {
  if (action == LineAction::call) return status.isRegistered();
  if (action == LineAction::setDefault) return status.isRegistered() && !status.isDefault();
  return true;
}

// modeOf separates the mode actions from the rest. A mode action is active when it is the line's
// current mode and its tooltip ends in "Sí" or "No". On the default line, setDefault is active yet
// disabled, because enabledFor refuses to set it again.
LineActionView actionView(LineAction action, const LineStatus& status, LineMode mode) {
  LineActionView v;
  v.action = action;
  v.label = labelOf(action);
  v.enabled = enabledFor(action, status);
  const std::optional<LineMode> own = modeOf(action);
  v.isMode = own.has_value();
  if (own) {
    v.active = mode == *own;
    v.tooltip = v.label + ": " + (v.active ? "Sí" : "No");
  } else if (action == LineAction::setDefault) {
    v.active = status.isDefault();
    v.tooltip = v.active ? "Es la línea por defecto" : "Usar por defecto";
  } else {
    v.tooltip = v.label;
  }
  return v;
}

// The text the activity switch shows, and whether it is on.
bool switchOnFor(const LineStatus& status) {
  // Registering and failed count as on, so a line whose registration failed still shows its switch
  // on, with the error in its status text.
  return status.registration().status != RegistrationStatus::unregistered;
}

std::string failureText(const Result<void>& result) {
  const Failure* f = result.failure();
  return f ? f->message() : std::string();
}

}  // namespace

// The order of the tests sets the priority: ringing, then any other call, then the registration. A
// registered line with a connected call therefore reads "En llamada". A failed registration leaves
// the switch and shows its message, or "desconocido" when there is none.
std::string lineStatusText(const LineStatus& status) {
  if (status.isRinging()) return "Sonando";
  if (!status.calls().empty()) return "En llamada";
  const RegistrationState& reg = status.registration();
  switch (reg.status) {
    case RegistrationStatus::unregistered:
      return "Sin registrar";
    case RegistrationStatus::registering:
      return "Registrando…";
    case RegistrationStatus::registered:
      return "Registrada";
    case RegistrationStatus::failed:
      break;
  }
  return "Error: " + (reg.message && !reg.message->empty() ? *reg.message : "desconocido");
}

std::string lastCallText(const std::optional<CallLogEntry>& entry, const VelkiraDateTime& now) {
  if (!entry) return "Sin llamadas";
  std::string out = "Última: ";
  out += entry->direction() == CallDirection::incoming ? "↙" : "↗";
  out += " " + entry->remoteUser();
  if (const auto& name = entry->remoteDisplayName(); name && !name->empty()) {
    out += " (" + *name + ")";
  }
  const struct tm started = localTm(entry->startedAt());
  const struct tm today = localTm(now);
  char time[32];
  // Today is judged by local calendar day, not by elapsed hours. A call of 5 March at 09:07 reads
  // "09:07" on that day and "5/3 09:07" from the next day on, even if only a few hours have
  // passed. tm_mon counts from 0, hence the + 1.
  if (started.tm_year == today.tm_year && started.tm_mon == today.tm_mon &&
      started.tm_mday == today.tm_mday) {
    std::snprintf(time, sizeof time, "%02d:%02d", started.tm_hour, started.tm_min);
  } else {
    std::snprintf(time, sizeof time, "%d/%d %02d:%02d", started.tm_mday, started.tm_mon + 1,
                  started.tm_hour, started.tm_min);
  }
  out += " · " + std::string(time) + " · " + outcomeText(*entry);
  return out;
}

// Five lines with two failures give "Registradas: 3 de 5" as an error; without failures the text
// is "Registradas: 5" as a success.
LineToast bulkToast(const std::string& verb, int total, int failures) {
  if (failures == 0) return {verb + ": " + std::to_string(total), ToastType::success};
  return {verb + ": " + std::to_string(total - failures) + " de " + std::to_string(total),
          ToastType::error};
}

std::string audioProfileTooltip(const Resolved<AudioProfile>& profile) {
  std::string text = std::string(labelOf(LineAction::audioProfile)) + ": " + profile.value.name;
  // A profile that was resolved at a level other than the line itself is marked as inherited, so
  // the operator can tell it from the line's own choice.
  if (profile.level != CascadeLevel::line) text += " (heredado)";
  return text;
}

// Builds the row in layers: base texts and flags, details if wanted, the split of actions between
// row and menu, the mode badge, and last the keyring texts, which replace some of the earlier
// ones. With details off, subtitle and lastCallText stay empty.
LineRowView presentLineRow(const LineStatus& status, LineMode mode, const LineActionSet& visible,
                           const LineRowContext& context, const VelkiraDateTime& now) {
  const SipAccount& account = status.account();
  LineRowView row;
  row.id = account.id;
  row.title = account.title();
  row.statusText = lineStatusText(status);
  row.ringing = status.isRinging();
  // Ringing is tested first because a ringing line has a call as well and would otherwise get the
  // plain call icon.
  row.icon = row.ringing              ? LineIcon::ringing
             : status.calls().empty() ? LineIcon::line
                                      : LineIcon::call;
  row.registration = status.registration().status;
  row.isDefault = status.isDefault();
  row.selectionMode = context.selectionMode;
  row.selected = context.selected;
  row.details = context.details;
  if (context.details) {
    row.subtitle = account.username + " · " +
                   (context.centralTitle.empty() ? account.domain : context.centralTitle);
    if (!account.tags.empty()) row.subtitle += " · " + joined(account.tags, ", ");
    row.lastCallText = lastCallText(status.lastCall(), now);
  }
  if (const auto ringing = status.ringingCall()) row.answerCallId = ringing->id;

  // A narrow window keeps at most the call action in the row.
  std::set<LineAction> inlineSet;
  // With call and edit chosen as visible, a wide window puts both inline; a narrow one keeps only
  // call there, and the next loop sends edit to the menu.
  for (LineAction a : kLineActions) {
    if (visible.count(a) && (!context.narrow || a == LineAction::call)) inlineSet.insert(a);
  }
  for (LineAction a : kLineActions) {
    // While the line rings, "Atender" stands where an inline call action
    // would; a call action that is not inline stays in the menu.
    if (a == LineAction::call && row.ringing && inlineSet.count(a)) continue;
    LineActionView v = actionView(a, status, mode);
    if (a == LineAction::audioProfile && context.audioProfile) {
      v.tooltip = audioProfileTooltip(*context.audioProfile);
    }
    if (inlineSet.count(a)) {
      row.inlineActions.push_back(std::move(v));
    } else {
      row.menu.push_back(std::move(v));
    }
  }
  // The badge appears only when the mode's own action is not inline. An inline one already shows
  // as active, while an action in the menu would leave a special mode unnoticed.
  if (mode != LineMode::normal) {
    for (LineAction a : kLineActions) {
      if (modeOf(a) == mode && !inlineSet.count(a)) {
        row.modeBadge = a;
        row.modeBadgeTooltip = labelOf(mode);
      }
    }
  }
  row.switchOn = switchOnFor(status);
  row.switchTooltip = row.switchOn ? "Activa: desactivar" : "Inactiva: activar";
  // This must come after the status and switch texts are set, since it overwrites them. switchOn
  // and the registration value keep what the line reported.
  if (context.keyringWait != LineKeyringWait::none) {
    // Not a line without a password: it registers on its own once the
    // keyring (or its copy) answers, and says so for as long as it waits; or
    // there is no keyring here, and it says how to go on.
    LineKeyringTexts texts = lineKeyringTexts(context.keyringWait);
    row.statusText = std::move(texts.status);
    row.waitNote = std::move(texts.note);
    row.switchTooltip = std::move(texts.switchTooltip);
  }
  return row;
}

LinesScreenModel::LinesScreenModel(platform::state::Container& container) : container_(container) {}

// Takes a snapshot of all inputs and changes nothing, so it can be called again after any change.
// The filter counts and the tags come from all lines, the rows only from the visible ones.
LinesScreenView LinesScreenModel::present() const {
  auto& c = container_;
  const std::vector<LineStatus>& all = c.read(lineStatusesProvider);
  const std::vector<LineStatus>& visible = c.read(visibleLinesProvider);
  const LineFilter filter = c.read(lineFilterProvider);
  const std::optional<std::string>& tag = c.read(lineTagProvider);
  const std::string& query = c.read(lineQueryProvider);
  const bool details = c.read(showLineDetailsProvider);
  const LineActionSet& actions = c.read(visibleLineActionsProvider);
  const std::vector<Central>& centrals = c.read(centralsProvider);
  const std::optional<std::string>& centralFilter = c.read(centralFilterProvider);
  const KeyringState& keyring = c.read(keyringStateProvider);

  LinesScreenView view;
  view.query = query;
  view.sort = c.read(lineSortProvider);
  view.detailsShown = details;
  const std::map<LineFilter, int> counts = countLines(all);
  for (LineFilter f : kLineFilters) {
    // The map's at throws for an absent key, so countLines has to hold an entry for each filter in
    // kLineFilters, including those that count 0.
    view.filters.push_back(
        {f, std::string(labelOf(f)) + " (" + std::to_string(counts.at(f)) + ")", f == filter});
  }
  for (const std::string& t : lineTags(all)) view.tags.push_back({t, tag == t});
  // Each condition adds 0 or 1. The ringing filter with a query of blanks, a chosen tag and no
  // central gives 1 + 0 + 1 + 0 = 2.
  view.activeFilters = (filter != LineFilter::all) + !sip_text::trimBlanks(query).empty() +
                       tag.has_value() + centralFilter.has_value();

  if (all.empty()) {
    view.emptyText = kNoLines;
  } else if (visible.empty()) {
    view.emptyText = kNoMatch;
  }
  const bool selecting = !selected_.empty();
  // One instant serves all rows, so a midnight passing during the loop cannot make two rows
  // disagree about which day is today.
  const VelkiraDateTime now = VelkiraDateTime::now();
  view.rows.reserve(visible.size());
  for (const LineStatus& s : visible) {
    LineRowContext context;
    context.narrow = narrow_;
    context.details = details;
    context.selectionMode = selecting;
    context.selected = selected_.count(s.account().id) != 0;
    context.audioProfile = c.read(lineAudioProfileProvider(s.account().id));
    context.keyringWait = lineWait(s.model(), s.registration().status, keyring);
    // If the line has no central, or its id is not in the list, centralTitle stays empty and the
    // row falls back to the account's domain.
    if (const auto& central = s.model().centralId()) {
      for (const Central& k : centrals) {
        if (k.id == *central) context.centralTitle = k.title();
      }
    }
    view.rows.push_back(
        presentLineRow(s, c.read(lineModeProvider(s.account().id)), actions, context, now));
  }
  // This counts the whole selection, including lines that the current filter hides; the bulk
  // operations act on those too.
  view.selectedCount = static_cast<int>(selected_.size());
  view.selectionText = std::to_string(view.selectedCount) + " seleccionadas";
  return view;
}

void LinesScreenModel::setQuery(const std::string& query) {
  if (container_.read(lineQueryProvider) != query) {
    container_.notifier(lineQueryProvider).set(query);
  }
}

void LinesScreenModel::chooseFilter(LineFilter filter) {
  container_.notifier(lineFilterProvider).set(filter);
}

void LinesScreenModel::toggleTag(const std::string& tag) {
  // With no tag chosen the comparison is false, so the tag gets set. Choosing the current tag
  // again clears it, and choosing another replaces it.
  const bool selected = container_.read(lineTagProvider) == tag;
  container_.notifier(lineTagProvider)
      .set(selected ? std::nullopt : std::optional<std::string>(tag));
}

void LinesScreenModel::chooseSort(LineSort sort) {
  container_.notifier(lineSortProvider).set(sort);
}

void LinesScreenModel::toggleDetails() {
  container_.notifier(showLineDetailsProvider).toggle();
}

void LinesScreenModel::toggleSelected(const std::string& lineId) {
  // erase returns how many ids it removed: 1 means the line was selected and now is not, 0 means
  // it has to be added.
  if (!selected_.erase(lineId)) selected_.insert(lineId);
}

// Adds to the selection without clearing it, so lines selected under an earlier filter stay
// selected.
void LinesScreenModel::selectAllVisible() {
  for (const LineStatus& s : container_.read(visibleLinesProvider)) {
    selected_.insert(s.account().id);
  }
}

// Returns a copy, which the coroutines below can keep across a wait even if the provider builds a
// new list meanwhile.
std::optional<LineStatus> LinesScreenModel::statusOf(const std::string& lineId) const {
  for (const LineStatus& s : container_.read(lineStatusesProvider)) {
    if (s.account().id == lineId) return s;
  }
  return std::nullopt;
}

// The parameters are taken by value so that they live in the coroutine while it waits. Results are
// collected in the order of ids, whichever operation ends first, and a failed one does not stop
// the count. An empty list gives a success toast with 0.
platform::Task<LineToast> LinesScreenModel::runBulk(
    std::vector<std::string> ids, std::string verb,
    std::function<platform::Task<Result<void>>(std::string)> op) {
  // Every operation starts before the first is awaited: they run together.
  std::vector<platform::Task<Result<void>>> running;
  running.reserve(ids.size());
  for (const std::string& id : ids) running.push_back(op(id));
  int failures = 0;
  for (auto& task : running) {
    const Result<void> result = co_await task;
    if (result.isError()) ++failures;
  }
  co_return bulkToast(verb, static_cast<int>(ids.size()), failures);
}

platform::Task<LineToast> LinesScreenModel::bulk(Bulk what) {
  // The ids are copied and the selection cleared before any operation starts, so the screen leaves
  // selection mode at once and later selecting does not affect the running work. The lambdas hold
  // a reference to the notifier, which has to outlive the task.
  std::vector<std::string> ids(selected_.begin(), selected_.end());
  selected_.clear();
  AccountsNotifier& accounts = container_.notifier(accountsProvider);
  if (what == Bulk::registerLines) {
    return runBulk(std::move(ids), "Registradas",
                   [&accounts](std::string id) { return accounts.connect(std::move(id)); });
  }
  return runBulk(std::move(ids), "Desregistradas",
                 [&accounts](std::string id) { return accounts.disconnect(std::move(id)); });
}

platform::Task<LineToast> LinesScreenModel::tagSelected(std::string tag) {
  std::vector<std::string> ids(selected_.begin(), selected_.end());
  selected_.clear();
  AccountsNotifier& accounts = container_.notifier(accountsProvider);
  // The tag is captured by copy and not moved on, because the same lambda runs once for each line.
  return runBulk(std::move(ids), "Etiquetadas",
                 [&accounts, tag](std::string id) { return accounts.addTag(std::move(id), tag); });
}

// Mode actions are handled first and return from their own branch; the rest pass enabledFor and
// the switch. A line that has disappeared since the row was drawn yields nothing.
platform::Task<std::optional<LineToast>> LinesScreenModel::perform(std::string lineId,
                                                                   LineAction action) {
  const std::optional<LineStatus> status = statusOf(lineId);
  if (!status) co_return std::nullopt;
  if (const std::optional<LineMode> own = modeOf(action)) {
    const LineMode current = container_.read(lineModeProvider(lineId));
    // Choosing the mode that is already on returns the line to normal; choosing another replaces
    // the current one directly.
    const LineMode next = current == *own ? LineMode::normal : *own;
    const std::string title = status->account().title();
    // The wait may outlast the model. A weak pointer does not keep it alive, and lock tells
    // afterwards whether links_ may still be touched. It needs the model to be owned by a
    // shared_ptr, otherwise lock gives null and no toast appears.
    std::weak_ptr<LinesScreenModel> weak = weak_from_this();
    const bool changed = co_await setLineMode(container_, lineId, next);
    auto self = weak.lock();
    if (!self) co_return std::nullopt;
    if (!changed) {
      if (self->links_.autoAnswer) self->links_.autoAnswer(lineId);
      co_return LineToast{kNeedGreeting, ToastType::info};
    }
    co_return LineToast{
        title + ": " + (next == LineMode::normal ? "suena normal" : std::string(labelOf(next))),
        ToastType::info};
  }
  // Checked again here because the status may have changed after the row was drawn with the action
  // enabled.
  if (!enabledFor(action, *status)) co_return std::nullopt;
  switch (action) {
    case LineAction::call:
      // The line is set before the section is requested, so the dialer is asked for when its line
      // is already chosen.
      container_.notifier(dialLineIdProvider).set(lineId);
      container_.notifier(sectionRequestProvider).set(AppSection::dialer);
      break;
    case LineAction::audioProfile:
      if (links_.audioProfile) links_.audioProfile(lineId);
      break;
    case LineAction::setDefault:
      container_.notifier(selectedCallAccountIdProvider).select(lineId);
      break;
    case LineAction::edit:
      if (links_.edit) links_.edit(lineId);
      break;
    case LineAction::select:
      toggleSelected(lineId);
      break;
    default:
      break;
  }
  co_return std::nullopt;
}

platform::Task<std::optional<LineToast>> LinesScreenModel::answer(std::string lineId,
                                                                  std::string callId) {
  const std::optional<LineStatus> status = statusOf(lineId);
  // An unknown line does not stop the answer; its id merely stands in for the title. The title is
  // taken before the wait, and after it only local values are used.
  const std::string title = status ? status->account().title() : lineId;
  const Result<void> result = co_await container_.notifier(sipControllerProvider).answer(callId);
  if (result.isSuccess()) co_return std::nullopt;
  co_return LineToast{title + ": " + failureText(result), ToastType::error};
}

// Success returns no toast, since the row's own status shows the change; only a failure is
// reported, under the line's title.
platform::Task<std::optional<LineToast>> LinesScreenModel::setActive(std::string lineId, bool on) {
  const std::optional<LineStatus> status = statusOf(lineId);
  if (!status) co_return std::nullopt;
  const std::string title = status->account().title();
  AccountsNotifier& accounts = container_.notifier(accountsProvider);
  // A named task: GCC 12 destroys a temporary built inside co_await twice.
  platform::Task<Result<void>> change = on ? accounts.connect(lineId) : accounts.disconnect(lineId);
  const Result<void> result = co_await change;
  if (result.isSuccess()) co_return std::nullopt;
  co_return LineToast{title + ": " + failureText(result), ToastType::error};
}

// While something is selected, a tap adds or removes the line. Removing the last one empties the
// selection, so the next tap opens the editor again.
void LinesScreenModel::tap(const std::string& lineId) {
  if (!selected_.empty()) {
    toggleSelected(lineId);
  } else if (links_.edit) {
    links_.edit(lineId);
  }
}

}  // namespace tavrin
