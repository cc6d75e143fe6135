#include "src/features/centrals/widgets/central_edit_screen.h"

#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/widgets/field_title.h"
#include "src/features/feature_codes/widgets/feature_codes_screen.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_form_focus.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {

namespace {
constexpr VelkiraIcon kDeleteIcon{0xE872};
const char* const kTransportNames[] = {"UDP", "TCP", "TLS", "WSS"};

std::vector<VelkiraDialogAction<bool>> yesNoActions() {
  std::vector<VelkiraDialogAction<bool>> actions;
  actions.push_back({"No", false, VelkiraButtonStyle::text});
  actions.push_back({"Sí, borrar", true, VelkiraButtonStyle::filled});
  return actions;
}
}  // namespace

CentralEditScreen::CentralEditScreen(platform::state::Container& container,
                                     std::optional<Central> central, OnSaved onSaved)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      model_(std::move(central)),
      onSaved_(std::move(onSaved)),
      name_("Nombre (opcional)", "Por ejemplo \"Oficina central\""),
      port_("Puerto", {}, &portInputFormatters),
      scope_(container) {
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  body_.set_margin_start(24);
  body_.set_margin_end(24);
  body_.set_margin_top(16);
  body_.set_margin_bottom(24);

  name_.setText(model_.form.name);
  host_.setText(model_.form.host);
  port_.setText(model_.form.port);
  ws_.setText(model_.form.wsUrl);
  body_.pack_start(name_, false, false);
  body_.pack_start(host_, false, false);

  portRow_.pack_start(port_, true, true);
  transportTitle_.set_text("Transporte");
  styleFieldTitle(transportTitle_);  // as bold as the text fields' titles beside it
  transportBox_.pack_start(transportTitle_, false, false);
  for (const char* name : kTransportNames) transport_.append(name);
  transport_.set_active(static_cast<int>(model_.form.transport));
  VelkiraAccessible::setName(transport_, "Transporte");
  transportBox_.pack_start(transport_, false, false);
  portRow_.pack_start(transportBox_, true, true);
  body_.pack_start(portRow_, false, false);

  ws_.set_no_show_all(true);
  body_.pack_start(ws_, false, false);
  if (model_.editing()) {
    note_.set_text(
        "Las cuentas de esta central toman los datos nuevos; las registradas se vuelven a "
        "registrar.");
    note_.set_xalign(0);
    note_.set_line_wrap(true);
    note_.get_style_context()->add_class("dim-label");
    body_.pack_start(note_, false, false);
  }
  applyButtonStyle(save_, VelkiraButtonStyle::filled);
  save_.set_halign(Gtk::ALIGN_START);
  body_.pack_start(save_, false, false);
  if (model_.editing()) {
    const std::string id = model_.base().id;
    profile_ = std::make_unique<AudioProfileField>(container, CascadeLevel::central, id);
    ringtone_ = std::make_unique<CascadeRingtoneField>(container, CascadeLevel::central, id);
    profile_->set_margin_top(8);
    body_.pack_start(*profile_, false, false);
    body_.pack_start(*ringtone_, false, false);
    // This central's own version of the feature codes.
    auto* codes = Gtk::make_managed<Gtk::Button>("Códigos de esta central");
    applyButtonStyle(*codes, VelkiraButtonStyle::outlined);
    codes->set_halign(Gtk::ALIGN_START);
    codes->signal_clicked().connect([this] {
      openSubscreen(*this,
                    std::make_shared<FeatureCodesScreen>(scope_.container(), model_.base().id));
    });
    body_.pack_start(*codes, false, false);
    // The delete icon beside its text, as "Borrar cuenta" has it.
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->pack_start(*Gtk::make_managed<VelkiraIconView>(kDeleteIcon, 18), false, false);
    box->pack_start(*Gtk::make_managed<Gtk::Label>("Borrar central"), false, false);
    delete_.add(*box);
    VelkiraAccessible::setName(delete_, "Borrar central");
    applyButtonStyle(delete_, VelkiraButtonStyle::text);
    delete_.set_halign(Gtk::ALIGN_START);
    body_.pack_start(delete_, false, false);
  }
  width_.add(body_);
  scroller_.add(width_);
  pack_start(scroller_, true, true);
  show_all();
  showTransport();
  opened_ = shownForm();

  VelkiraFormWheel::passToForm(transport_);
  transport_.signal_changed().connect([this] {
    const int row = transport_.get_active_row_number();
    if (row < 0) return;
    model_.form.transport = kSipTransports[static_cast<std::size_t>(row)];
    showTransport();
  });
  save_.signal_clicked().connect([this] { platform::detach(save(scope_.token())); });
  delete_.signal_clicked().connect([this] { platform::detach(remove(scope_.token())); });
}

void CentralEditScreen::showTransport() {
  const bool wss = model_.form.transport == SipTransport::wss;
  ws_.set_visible(wss);
  if (wss) ws_.show_all();
}

void CentralEditScreen::readForm() {
  model_.form = shownForm();
}

CentralForm CentralEditScreen::shownForm() const {
  CentralForm form = model_.form;  // the transport as chosen
  form.name = name_.text();
  form.host = host_.text();
  form.port = port_.text();
  form.wsUrl = ws_.text();
  return form;
}

bool CentralEditScreen::hasUnsavedChanges() const {
  return shownForm() != opened_;
}

void CentralEditScreen::showErrors(const CentralFormErrors& errors) {
  host_.setError(errors.host);
  port_.setError(errors.port);
  ws_.setError(errors.wsUrl);
  // The first field in error, in the form's order, in view and focused.
  if (errors.host) {
    VelkiraFormFocus::reveal(host_, host_.entry());
  } else if (errors.port) {
    VelkiraFormFocus::reveal(port_, port_.entry());
  } else if (errors.wsUrl) {
    VelkiraFormFocus::reveal(ws_, ws_.entry());
  }
}

platform::Task<void> CentralEditScreen::save(VelkiraAliveToken alive) {
  if (saving_) co_return;
  readForm();
  const CentralFormErrors errors = model_.validate();
  showErrors(errors);
  if (errors.any()) co_return;
  saving_ = true;
  save_.set_sensitive(false);
  delete_.set_sensitive(false);
  auto& container = scope_.container();
  // Named tasks, no temporaries in the awaited expressions: GCC 12 destroys
  // such a temporary twice.
  auto saving = CentralEditModel::save(container, model_.build(), model_.editing());
  auto [central, toast] = co_await saving;
  if (alive.expired()) co_return;
  if (onSaved_) onSaved_(central);
  VelkiraToast::show(*this, toast, ::ToastType::success);
  scope_.defer([this] { VelkiraNav::pop(*this); });
}

platform::Task<void> CentralEditScreen::remove(VelkiraAliveToken alive) {
  if (saving_) co_return;
  auto& container = scope_.container();
  const Central central = model_.base();
  if (auto refusal = CentralEditModel::deleteRefusal(
          central, container.notifier(accountsProvider).countByCentral())) {
    VelkiraToast::show(*this, *refusal, ::ToastType::error);
    co_return;
  }
  auto asking = VelkiraModal::showDialog<bool>(
      *this, std::string("Borrar central"), kDeleteIcon,
      VelkiraModal::text<bool>(CentralEditModel::deleteQuestion(central)), yesNoActions());
  const std::optional<bool> answer = co_await asking;
  if (alive.expired() || answer != true) co_return;
  auto removing = CentralEditModel::remove(container, central.id);
  co_await removing;
  if (alive.expired()) co_return;
  scope_.defer([this] { VelkiraNav::pop(*this); });
}

}  // namespace tavrin
