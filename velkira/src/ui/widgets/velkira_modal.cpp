#include "velkira/src/ui/widgets/velkira_modal.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include "platform/core/debug.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_constrained_bin.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace {

constexpr int kDialogMinWidth = 280;
constexpr int kDialogMaxWidth = 560;
constexpr int kSheetMaxWidth = 640;

}  // namespace

VelkiraLayerHost* VelkiraModal::hostFor(Gtk::Widget& context) {
  VelkiraLayerHost* host = VelkiraLayerHost::of(context);
  if (!host) {
    platform::debugPrint("VelkiraModal: the widget stands in no window's layer host");
    return nullptr;
  }
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  return host;
}

Gtk::Widget* VelkiraModal::textBody(const std::string& message) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_text(message);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_xalign(0);
  label->set_max_width_chars(60);
  label->get_style_context()->add_class("velkira-dialog-text");
  return label;
}

bool VelkiraModal::dismissFrom(Gtk::Widget& widget) {
  VelkiraModalLayer* layer = VelkiraModalLayer::of(widget);
  if (!layer) return false;
  layer->dismiss();
  return true;
}

VelkiraModalLayer& VelkiraModal::openDialog(VelkiraLayerHost& host, const std::string& title,
                                            VelkiraIcon icon, Gtk::Widget* body,
                                            std::vector<Button> buttons) {
  auto* frame = Gtk::make_managed<VelkiraConstrainedBin>();
  frame->setMinWidth(kDialogMinWidth);
  frame->setMaxWidth(kDialogMaxWidth);
  frame->set_halign(Gtk::ALIGN_CENTER);
  frame->set_valign(Gtk::ALIGN_CENTER);
  frame->set_margin_start(40);
  frame->set_margin_end(40);
  frame->set_margin_top(24);
  frame->set_margin_bottom(24);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  card->get_style_context()->add_class("velkira-dialog");
  frame->add(*card);

  if (!icon.empty()) {
    auto* glyph = Gtk::make_managed<VelkiraIconView>(icon, 24);
    glyph->get_style_context()->add_class("velkira-dialog-icon");
    glyph->set_margin_bottom(16);
    card->pack_start(*glyph, false, false);
  }
  auto* heading = Gtk::make_managed<Gtk::Label>();
  heading->set_text(title);
  heading->set_line_wrap(true);
  heading->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  heading->set_xalign(icon.empty() ? 0.0f : 0.5f);
  heading->set_justify(icon.empty() ? Gtk::JUSTIFY_LEFT : Gtk::JUSTIFY_CENTER);
  heading->get_style_context()->add_class("velkira-dialog-title");
  card->pack_start(*heading, false, false);

  if (body) {
    body->set_margin_top(16);
    body->get_style_context()->add_class("velkira-dialog-content");
    // As tall as its content while the window has room; in a lower window
    // (the import's choices at 800 x 600) the body scrolls between the
    // title and the buttons instead of pushing them out of the window.
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_propagate_natural_width(true);
    // The keyboard goes to the body's first field, not to the scroller.
    scroller->set_can_focus(false);
    scroller->add(*body);
    card->pack_start(*scroller, true, true);
  }

  if (!buttons.empty()) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_END);
    row->set_margin_top(24);
    for (Button& b : buttons) {
      auto* button = Gtk::make_managed<Gtk::Button>(b.label);
      applyButtonStyle(*button, b.style);
      if (b.error) button->get_style_context()->add_class("velkira-error-button");
      VelkiraAccessible::setName(*button, b.label);
      button->signal_clicked().connect(std::move(b.onPress));
      row->pack_start(*button, false, false);
    }
    card->pack_start(*row, false, false);
  }
  card->show_all();

  auto layer = std::make_unique<VelkiraModalLayer>(VelkiraModalLayer::Kind::dialog, *frame);
  VelkiraModalLayer& added = *layer;
  host.pushLayer(std::move(layer));
  return added;
}

VelkiraModalLayer& VelkiraModal::openBottomSheet(VelkiraLayerHost& host, Gtk::Widget* body,
                                                 double maxHeightFraction) {
  auto* box = Gtk::make_managed<VelkiraConstrainedBin>();
  box->setMaxWidth(kSheetMaxWidth);
  box->setMaxHeightFraction(maxHeightFraction);
  box->set_valign(Gtk::ALIGN_END);
  box->set_halign(Gtk::ALIGN_FILL);
  auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  sheet->get_style_context()->add_class("velkira-bottom-sheet");
  if (body) sheet->pack_start(*body, true, true);
  box->add(*sheet);
  sheet->show_all();

  auto layer = std::make_unique<VelkiraModalLayer>(VelkiraModalLayer::Kind::bottomSheet, *box);
  layer->followWindowHeight(*box);
  VelkiraModalLayer& added = *layer;
  host.pushLayer(std::move(layer));
  return added;
}
