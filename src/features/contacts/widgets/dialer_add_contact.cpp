#include "src/features/contacts/widgets/dialer_add_contact.h"

#include <memory>
#include <string>
#include <utility>

#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "src/features/dialer/presentation/dialer_view.h"
#include "velkira/src/ui/navigation/open_subscreen.h"

namespace tavrin {
namespace {

// The dialer the form opens over; a later dialer takes the place of an
// earlier one.
struct DialerSlot {
  Gtk::Widget* widget = nullptr;
  std::weak_ptr<int> alive;
};

const platform::state::Provider<std::shared_ptr<DialerSlot>> dialerSlotProvider{
    "dialerAddContactSlotProvider",
    [](platform::state::Ref&) { return std::make_shared<DialerSlot>(); }};

}  // namespace

void installDialerAddContact(platform::state::Container& container, Gtk::Widget& context) {
  // A guard that dies with the dialer tells when it is gone.
  auto guard = std::make_shared<int>(0);
  context.set_data(Glib::Quark("tavrin-add-contact-hook"), new std::shared_ptr<int>(guard),
                   [](void* p) { delete static_cast<std::shared_ptr<int>*>(p); });
  std::shared_ptr<DialerSlot> slot = container.read(dialerSlotProvider);
  slot->widget = &context;
  slot->alive = guard;
  if (container.contains(dialerAddContactProvider)) return;
  platform::state::Container* c = &container;
  container.overrideWith(
      dialerAddContactProvider, [c, slot](platform::state::Ref&) -> DialerAddContact {
        return [c, slot](std::string number) {
          if (slot->alive.expired()) return;
          openSubscreen(*slot->widget,
                        std::make_shared<ContactEditScreen>(*c, std::nullopt, std::move(number)));
        };
      });
}

}  // namespace tavrin
