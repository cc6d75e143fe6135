#pragma once
// Dialogs and bottom sheets as layers of the window's layer host. Both return
// a task that completes when the layer closes: with the value a button or the
// content popped it with, or with nothing when it was dismissed (a tap on the
// barrier, Escape, a close button). There is no nested main loop; a caller
// that touches its widget afterwards checks its token first.
//
//   auto choice = VelkiraModal::showDialog<bool>(*this, "Eliminar línea",
//       VelkiraIcons::errorOutlined, VelkiraModal::text<bool>("¿Eliminar la línea?"),
//       {{"Cancelar", std::nullopt}, {"Eliminar", true, VelkiraButtonStyle::filled}});
//   auto ok = co_await choice;   // std::optional<bool>
//   if (alive.expired() || ok != true) co_return;
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/task.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_icons.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"

namespace velkira_modal_detail {
template <typename T>
struct RouteState {
  platform::Completer<std::optional<T>> completer;
  std::optional<T> value;
  VelkiraModalLayer* layer = nullptr;
  bool popped = false;
};
}  // namespace velkira_modal_detail

// Handed to a layer's content: closes the layer with a value.
template <typename T>
class VelkiraModalRoute {
 public:
  explicit VelkiraModalRoute(std::shared_ptr<velkira_modal_detail::RouteState<T>> state)
      : state_(std::move(state)) {}

  // Closes the layer with value (nothing: as dismissed). Only the first pop counts.
  void pop(std::optional<T> value = std::nullopt) const {
    if (state_->popped || !state_->layer) return;
    state_->popped = true;
    state_->value = std::move(value);
    state_->layer->dismiss();
  }
  bool isOpen() const { return state_->layer != nullptr && !state_->popped; }

 private:
  std::shared_ptr<velkira_modal_detail::RouteState<T>> state_;
};

// A dialog button: its label, the value it closes with (nothing: a cancel), its
// kind, and whether it is drawn in the theme's error colours (an answer that
// puts something at risk).
template <typename T>
struct VelkiraDialogAction {
  std::string label;
  std::optional<T> value;
  VelkiraButtonStyle style = VelkiraButtonStyle::text;
  bool error = false;
};

class VelkiraModal {
 public:
  static constexpr double kDefaultSheetFraction = 0.85;

  template <typename T>
  using Content = std::function<Gtk::Widget*(const VelkiraModalRoute<T>&)>;

  // An alert dialog: the icon above, the title in bold, the content (managed
  // widget from the builder, or none) and the buttons at the end.
  template <typename T>
  static platform::Task<std::optional<T>> showDialog(Gtk::Widget& context, std::string title,
                                                     VelkiraIcon icon, Content<T> content,
                                                     std::vector<VelkiraDialogAction<T>> actions) {
    auto state = std::make_shared<velkira_modal_detail::RouteState<T>>();
    VelkiraLayerHost* host = hostFor(context);
    if (!host) return platform::Task<std::optional<T>>::ready(std::optional<T>());
    VelkiraModalRoute<T> route(state);
    Gtk::Widget* body = content ? content(route) : nullptr;
    std::vector<Button> buttons;
    for (auto& action : actions) {
      buttons.push_back({action.label, action.style,
                         [route, value = action.value] { route.pop(value); }, action.error});
    }
    return wire(state, openDialog(*host, title, icon, body, std::move(buttons)));
  }

  // A modal sheet from the bottom: the child (managed widget from the builder)
  // in a box of at most maxHeightFraction of the window's height.
  template <typename T>
  static platform::Task<std::optional<T>> showBottomSheet(
      Gtk::Widget& context, Content<T> child, double maxHeightFraction = kDefaultSheetFraction) {
    auto state = std::make_shared<velkira_modal_detail::RouteState<T>>();
    VelkiraLayerHost* host = hostFor(context);
    if (!host) return platform::Task<std::optional<T>>::ready(std::optional<T>());
    VelkiraModalRoute<T> route(state);
    Gtk::Widget* body = child ? child(route) : nullptr;
    return wire(state, openBottomSheet(*host, body, maxHeightFraction));
  }

  // A dialog body of plain text (set_text: never markup).
  template <typename T>
  static Content<T> text(std::string message) {
    return [message](const VelkiraModalRoute<T>&) -> Gtk::Widget* { return textBody(message); };
  }

  // Closes, without a value, the modal layer the widget stands in. False when none.
  static bool dismissFrom(Gtk::Widget& widget);

 private:
  struct Button {
    std::string label;
    VelkiraButtonStyle style;
    std::function<void()> onPress;
    bool error = false;
  };

  // The host of context; none (and a debug line) when it stands in no window's layers.
  static VelkiraLayerHost* hostFor(Gtk::Widget& context);
  static Gtk::Widget* textBody(const std::string& message);
  static VelkiraModalLayer& openDialog(VelkiraLayerHost& host, const std::string& title,
                                       VelkiraIcon icon, Gtk::Widget* body,
                                       std::vector<Button> buttons);
  static VelkiraModalLayer& openBottomSheet(VelkiraLayerHost& host, Gtk::Widget* body,
                                            double maxHeightFraction);

  template <typename T>
  static platform::Task<std::optional<T>> wire(
      const std::shared_ptr<velkira_modal_detail::RouteState<T>>& state, VelkiraModalLayer& layer) {
    state->layer = &layer;
    layer.setOnClosed([state] {
      state->layer = nullptr;
      state->popped = true;
      state->completer.complete(std::move(state->value));
    });
    return state->completer.task();
  }
};
