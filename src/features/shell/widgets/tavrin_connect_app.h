#pragma once
// The program's root view: puts the program's theme on the screen, with text
// sizes scaled by the active device profile (never by the desktop's own text
// scaling), and shows the splash screen, which hands over to the shell.
//
// A change of the device profile (its mode or stored tokens), of the window's
// classification or of the locale renders the stylesheet again in place:
// nothing is rebuilt, so open stacks, pinned panes and typed text survive;
// screens re-set their own texts on a locale change.
#include <gtkmm/eventbox.h>

#include <functional>

#include "platform/async/subscription.h"
#include "velkira/src/ui/widgets/velkira_splash_screen.h"

namespace tavrin {

class TavrinConnectApp : public Gtk::EventBox {
 public:
  static constexpr int kSplashMinMs = 600;

  // shellBuilder: the main screen, a managed widget.
  explicit TavrinConnectApp(VelkiraSplashScreen::NextBuilder shellBuilder);

  VelkiraSplashScreen& splash() { return splash_; }
  // The text scale the stylesheet was last rendered with.
  double fontScale() const { return fontScale_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void applyTheme(bool force);

  VelkiraSplashScreen splash_;
  double fontScale_ = 0;
  platform::SubscriptionBag subscriptions_;
};

}  // namespace tavrin
