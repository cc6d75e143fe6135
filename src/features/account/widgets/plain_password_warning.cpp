#include "src/features/account/widgets/plain_password_warning.h"

#include <gtkmm/cssprovider.h>

#include <utility>
#include <vector>

#include "src/features/account/presentation/password_storage.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_icons.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {

namespace {

constexpr VelkiraIcon kPlainWarningLock{0xE898};
// The warning's bold sentence, in the dialog: it wraps within the widest
// dialog with the box's padding, border and icon.
constexpr int kOfferWrapChars = 44;

std::vector<VelkiraDialogAction<bool>> offerActions() {
  std::vector<VelkiraDialogAction<bool>> actions;
  actions.push_back({"Cancelar", false, VelkiraButtonStyle::text});
  actions.push_back({"Guardar sin cifrar", true, VelkiraButtonStyle::filled, /*error=*/true});
  return actions;
}

Gtk::Widget* offerBody(const std::optional<std::string>& reason) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  if (reason) {
    auto* text = Gtk::make_managed<Gtk::Label>();
    text->set_text(*reason);
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_max_width_chars(48);
    box->pack_start(*text, false, false);
  }
  // The dialog's body scrolls, and is as tall as it asks to be at the width
  // its lines would like: every line here wraps within the dialog's width,
  // or the longer wrapping at the width it gets pushes the last line out of
  // sight.
  box->pack_start(*Gtk::make_managed<PlainPasswordWarning>(kOfferWrapChars), false, false);
  auto* back = Gtk::make_managed<Gtk::Label>();
  back->set_text("Se puede volver al llavero desde Ajustes → Contraseñas SIP.");
  back->set_xalign(0);
  back->set_line_wrap(true);
  back->set_max_width_chars(48);
  box->pack_start(*back, false, false);
  box->show_all();
  return box;
}

}  // namespace

PlainPasswordWarning::PlainPasswordWarning(int maxWidthChars)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  static const Glib::RefPtr<Gtk::CssProvider> css = [] {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "box.tavrin-plain-warning { background-color: @velkira_error_container; border: 1px "
        "solid @velkira_error; border-radius: 8px; padding: 12px; }"
        "box.tavrin-plain-warning label { color: @velkira_on_error_container; font-weight: "
        "bold; }");
    return provider;
  }();
  get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  get_style_context()->add_class("tavrin-plain-warning");
  auto* icon = Gtk::make_managed<VelkiraIconView>(VelkiraIcons::warningAmberRounded, 20);
  icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  pack_start(*icon, false, false);
  // The box's provider styles the box alone: its label needs it too.
  text_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  text_.set_text(kText);
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  text_.set_max_width_chars(maxWidthChars);
  pack_start(text_, true, true);
  // Shown with the box: a holder that keeps the box out of its show_all
  // (no_show_all) would otherwise show an empty box.
  show_all_children();
}

platform::Task<bool> offerPlainPasswordStorage(Gtk::Widget& context,
                                               platform::state::Container& container,
                                               VelkiraAliveToken alive,
                                               std::optional<std::string> reason,
                                               bool* declined) {
  if (declined) *declined = false;
  // A named task: GCC 12 destroyed the temporaries of an awaited expression
  // twice (here the lambda's copy of the reason), a double free.
  auto asking = VelkiraModal::showDialog<bool>(
      context, std::string("Guardar contraseñas sin cifrar"), kPlainWarningLock,
      [reason](const VelkiraModalRoute<bool>&) { return offerBody(reason); }, offerActions());
  const std::optional<bool> answer = co_await asking;
  if (answer != true) {
    if (declined && !alive.expired()) *declined = true;
    co_return false;
  }
  if (alive.expired()) co_return false;
  auto switching = container.notifier(plainPasswordStorageProvider).set(true);
  Result<void> result = co_await switching;
  if (const Failure* failure = result.failure()) {
    if (!alive.expired()) VelkiraToast::show(context, failure->message(), ToastType::error);
    co_return false;
  }
  co_return true;
}

}  // namespace tavrin
