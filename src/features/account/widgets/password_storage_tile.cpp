#include "src/features/account/widgets/password_storage_tile.h"

#include <gtkmm/cssprovider.h>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/account/presentation/password_storage_view.h"
#include "src/features/call/presentation/sip_controller.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {

namespace {
constexpr VelkiraIcon kLock{0xE897};
constexpr VelkiraIcon kOpenLock{0xE898};
}  // namespace

PasswordStorageTile::PasswordStorageTile(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), icon_(kLock, 22), scope_(container) {
  title_.set_text(kTitle);
  title_.set_xalign(0);
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.get_style_context()->add_class("dim-label");
  {
    // A keyring that does not answer is told in the tone of the frame's warnings.
    static const Glib::RefPtr<Gtk::CssProvider> css = [] {
      auto provider = Gtk::CssProvider::create();
      provider->load_from_data(
          "label.tavrin-password-storage-wait { color: @velkira_warning_foreground; }");
      return provider;
    }();
    subtitle_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  texts_.pack_start(title_, false, false);
  texts_.pack_start(subtitle_, false, false);
  row_.pack_start(icon_, false, false);
  row_.pack_start(texts_, true, true);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  VelkiraAccessible::setName(switch_, kTitle);
  row_.pack_end(switch_, false, false);
  pack_start(row_, false, false);
  warning_.set_no_show_all(true);
  pack_start(warning_, false, false);

  switch_.property_active().signal_changed().connect([this] {
    if (applying_) return;
    const bool toKeyring = switch_.get_active();
    const bool plain = scope_.container().read(plainPasswordStorageProvider);
    // The switch follows the mode in force, not the click: put back once the
    // switch has finished its own toggle (setting it from inside its change
    // made it toggle again, which started the opposite move).
    scope_.defer([this] { show(); });
    // One change at a time, and only a request for the other mode.
    if (changing_ || toKeyring == !plain) return;
    changing_ = true;
    platform::detach(change(toKeyring, scope_.token()));
  });
  const auto refresh = [this](const auto&) { show(); };
  scope_.watch(plainPasswordStorageProvider, refresh);
  // Which lines wait for the keyring, for as long as they wait.
  scope_.watch(keyringStateProvider, refresh);
  scope_.watch(accountsProvider, refresh);
  scope_.watchSelect(sipControllerProvider, &SipState::registrations, refresh);
}

void PasswordStorageTile::show() {
  const PasswordStorageView view = currentPasswordStorage(scope_.container());
  applying_ = true;
  switch_.set_active(view.switchOn);
  applying_ = false;
  subtitle_.set_text(view.subtitle);
  auto style = subtitle_.get_style_context();
  if (view.waiting) {
    style->remove_class("dim-label");
    style->add_class("tavrin-password-storage-wait");
  } else {
    style->remove_class("tavrin-password-storage-wait");
    style->add_class("dim-label");
  }
  icon_.setIcon(view.lockOpen ? kOpenLock : kLock);
  warning_.set_visible(view.warningShown);
  if (view.warningShown) warning_.show_all();
}

platform::Task<void> PasswordStorageTile::change(bool toKeyring, VelkiraAliveToken alive) {
  auto& container = scope_.container();
  if (!toKeyring) {
    // Named tasks, no temporaries in the awaited expressions: GCC 12 destroys
    // such a temporary twice.
    auto offer = offerPlainPasswordStorage(*this, container, alive);
    co_await offer;
    if (!alive.expired()) changing_ = false;
    co_return;
  }
  auto switching = container.notifier(plainPasswordStorageProvider).set(false);
  Result<void> result = co_await switching;
  if (alive.expired()) co_return;
  changing_ = false;
  if (const Failure* failure = result.failure()) {
    VelkiraToast::show(*this, "No se pudo usar el llavero: " + failure->message(),
                       ToastType::error);
  } else {
    VelkiraToast::show(*this, "Contraseñas pasadas al llavero", ToastType::success);
  }
}

}  // namespace tavrin
