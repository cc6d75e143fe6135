#include "src/features/outgoing/widgets/line_picker_content.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_search_escape.h"

namespace tavrin {

LinePickerContent::LinePickerContent(platform::state::Container& container,
                                     std::optional<std::string> proposed,
                                     std::function<void(std::string)> onPick)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      proposed_(std::move(proposed)),
      onPick_(std::move(onPick)),
      scope_(container) {
  set_size_request(440, -1);
  count_.set_halign(Gtk::ALIGN_START);
  count_.get_style_context()->add_class("dim-label");
  pack_start(count_, false, false);
  search_.set_placeholder_text("Buscar línea");
  VelkiraAccessible::setName(search_, "Buscar línea");
  // Escape with text in it clears the search; the next one closes the picker.
  VelkiraSearchEscape::attach(search_);
  pack_start(search_, false, false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(kFallbackListHeight);
  // The list may take half the window's height: set once the content stands
  // in the window, and again whenever the window changes its size.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { followWindow(); });
  scroller_.add(list_);
  pack_start(scroller_, true, true);
  search_.signal_search_changed().connect([this] { rebuild(); });
  scope_.watch(sipControllerProvider, [this](const SipState&) { rebuild(); });
  scope_.watch(accountsProvider, [this](const std::vector<SipAccountModel>&) { rebuild(); });
  scope_.watch(callAccountProvider, [this](const std::optional<SipAccount>&) { rebuild(); });
}

void LinePickerContent::followWindow() {
  windowResized_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !window->get_is_toplevel()) return;
  windowResized_ = window->signal_configure_event().connect(
      [this](GdkEventConfigure* event) {
        fitList(event->height);
        return false;
      },
      false);
  fitList(window->get_height());
}

void LinePickerContent::fitList(int windowHeight) {
  const int height = windowHeight > 0 ? windowHeight / 2 : kFallbackListHeight;
  if (height != scroller_.get_max_content_height()) scroller_.set_max_content_height(height);
}

void LinePickerContent::rebuild() {
  tilesStep_.disconnect();
  platform::state::Container& c = scope_.container();
  shown_ = linePickerView(c.read(sipControllerProvider), c.read(accountsProvider),
                          c.read(callAccountProvider), proposed_, search_.get_text());
  const LinePickerView& v = shown_;
  count_.set_text(v.countText);
  if (v.focusSearch && !focused_) {
    focused_ = true;
    search_.grab_focus_without_selecting();
  }
  for (Gtk::Widget* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  auto heading = [this](const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_text(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_margin_top(8);
    l->get_style_context()->add_class("tavrin-calls-section");
    list_.pack_start(*l, false, false);
  };
  if (v.noLines) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_text("No hay ninguna línea registrada");
    list_.pack_start(*l, false, false);
  }
  if (v.defaultTile) {
    heading("POR DEFECTO");
    addTile(*v.defaultTile);
  }
  if (v.suggestedTile) {
    heading("SUGERIDA");
    addTile(*v.suggestedTile);
  }
  if (!v.others.empty()) heading(v.othersHeading);
  tilesMade_ = 0;
  if (addOthers()) tilesStep_ = Glib::signal_idle().connect([this] { return addOthers(); });
}

// The other lines' tiles, at most kTilesPerStep in one step of the main loop:
// hundreds of lines come in a part per idle step, not in one long pause.
bool LinePickerContent::addOthers() {
  const std::size_t to = std::min(shown_.others.size(), tilesMade_ + kTilesPerStep);
  for (; tilesMade_ < to; ++tilesMade_) addTile(shown_.others[tilesMade_]);
  list_.show_all();
  return tilesMade_ < shown_.others.size();
}

void LinePickerContent::addTile(const LinePickerTile& t) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->pack_start(*Gtk::make_managed<VelkiraIconView>(
                      t.isDefault ? DeskIcons::defaultLine : DeskIcons::line, 22),
                  false, false);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->set_text(t.title);
  title->set_halign(Gtk::ALIGN_START);
  auto* sub = Gtk::make_managed<Gtk::Label>();
  sub->set_text(t.subtitle);
  sub->set_halign(Gtk::ALIGN_START);
  sub->get_style_context()->add_class("dim-label");
  texts->pack_start(*title, false, false);
  texts->pack_start(*sub, false, false);
  row->pack_start(*texts, true, true);
  b->add(*row);
  b->set_sensitive(t.enabled);
  VelkiraAccessible::setName(*b, t.title);
  const std::string id = t.id;
  b->signal_clicked().connect([this, id] {
    if (onPick_) onPick_(id);
  });
  list_.pack_start(*b, false, false);
}

}  // namespace tavrin
