#pragma once
// One modal layer of a window's layer host: a barrier over the whole window
// and a surface on it (a dialog's card or a bottom sheet). A tap on the
// barrier, Escape (unless its fields hold typed text, see VelkiraTypedText),
// or a close button inside dismisses it; VelkiraModal gives
// it a value to close with. Never a nested main loop: the caller awaits a task.
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>

#include "velkira/src/ui/widgets/velkira_focus_return.h"

class VelkiraLayerHost;
class VelkiraConstrainedBin;

class VelkiraModalLayer : public Gtk::EventBox {
 public:
  enum class Kind { dialog, bottomSheet };

  // surface: managed; it stands on the barrier where its alignment puts it.
  VelkiraModalLayer(Kind kind, Gtk::Widget& surface);
  ~VelkiraModalLayer() override;

  Kind kind() const { return kind_; }
  Gtk::Widget& surface() { return surface_; }

  // Runs once, when the layer closes for any reason (before it is destroyed).
  void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
  // Closes the layer without a value (barrier, Escape, a close button).
  void dismiss();
  bool closed() const { return closed_; }

  // A bottom sheet's box, capped at a share of the window's height: measured
  // anew when the window's height changes.
  void followWindowHeight(VelkiraConstrainedBin& box);

  // The layer a widget stands in, or none.
  static VelkiraModalLayer* of(Gtk::Widget& widget);

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  friend class VelkiraLayerHost;
  bool onBarrier(double x, double y) const;
  void markClosed();

  Kind kind_;
  Gtk::Widget& surface_;
  std::function<void()> onClosed_;
  VelkiraConstrainedBin* capped_ = nullptr;
  int lastHeight_ = -1;
  bool pressedOnBarrier_ = false;
  bool closed_ = false;
  // The control that held the focus when the layer opened.
  VelkiraFocusReturn opener_;
};
