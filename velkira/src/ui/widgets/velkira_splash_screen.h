#pragma once
// The first thing the window shows: the application's logo, name and
// tagline over a progress ring, with the version and footer at the bottom.
// The block fades in over 500 ms while growing from 0.85 to full size; after
// minDurationMs the splash cross-fades (350 ms) into the widget nextBuilder
// makes and is then removed, so nothing ever returns to it.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>

#include "platform/async/clock.h"
#include "velkira/src/ui/widgets/velkira_splash_texts.h"

class VelkiraSplashScreen : public Gtk::Stack {
 public:
  // A managed widget, built once the minimum time has passed.
  using NextBuilder = std::function<Gtk::Widget*()>;

  static constexpr int kIntroMs = 500;
  static constexpr int kHandOverMs = 350;

  explicit VelkiraSplashScreen(NextBuilder nextBuilder, int minDurationMs = 600);
  ~VelkiraSplashScreen() override;

  // The widget nextBuilder made; nullptr while the splash shows.
  Gtk::Widget* next() const { return next_; }
  // The splash page itself; nullptr once removed.
  Gtk::Widget* splashPage() const { return page_; }
  const VelkiraSplashTexts& texts() const { return texts_; }

 private:
  class Intro;

  void handOver();
  void dropSplashPage();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  NextBuilder nextBuilder_;
  VelkiraSplashTexts texts_;
  Gtk::Overlay* page_ = nullptr;
  Intro* intro_ = nullptr;
  Gtk::Box* footer_ = nullptr;
  Gtk::Widget* next_ = nullptr;
  gint64 introStart_ = -1;
  guint tick_ = 0;
  platform::Timer minTimer_;
};
