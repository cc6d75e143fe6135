#include "velkira/src/ui/widgets/velkira_splash_screen.h"

#include <gtkmm/bin.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/eventbox.h>

#include <algorithm>

#include "velkira/src/ui/widgets/velkira_curves.h"
#include "velkira/src/ui/widgets/velkira_logo.h"

// Draws its child faded and scaled about its centre. GTK 3 cannot transform
// a widget; the splash block takes no input, so drawing it transformed is all
// the animation needs.
class VelkiraSplashScreen::Intro : public Gtk::Bin {
 public:
  Intro() { set_has_window(false); }
  void set(double opacity, double scale) {
    opacity_ = opacity;
    scale_ = scale;
    queue_draw();
  }
  double opacity() const { return opacity_; }
  double scale() const { return scale_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    Gtk::Widget* child = get_child();
    if (!child || opacity_ <= 0) return true;
    const double w = get_allocated_width(), h = get_allocated_height();
    cr->save();
    cr->translate(w / 2, h / 2);
    cr->scale(scale_, scale_);
    cr->translate(-w / 2, -h / 2);
    cr->push_group();
    propagate_draw(*child, cr);
    cr->pop_group_to_source();
    cr->paint_with_alpha(opacity_);
    cr->restore();
    return true;
  }

 private:
  double opacity_ = 0;
  double scale_ = 0.85;
};

namespace {

Gtk::Label* label(const std::string& text, const char* cssClass) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class(cssClass);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  l->set_line_wrap(true);
  return l;
}

}  // namespace

VelkiraSplashScreen::VelkiraSplashScreen(NextBuilder nextBuilder, int minDurationMs)
    : nextBuilder_(std::move(nextBuilder)), texts_(VelkiraSplashTexts::current()) {
  get_style_context()->add_class("velkira-splash");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  set_transition_duration(kHandOverMs);

  page_ = Gtk::make_managed<Gtk::Overlay>();
  page_->get_style_context()->add_class("velkira-splash-page");

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);
  auto* frame = Gtk::make_managed<Gtk::EventBox>();
  frame->get_style_context()->add_class("velkira-splash-logo-frame");
  frame->set_halign(Gtk::ALIGN_CENTER);
  frame->add(*VelkiraLogo::resolveAppLogo(80, true, true));
  column->pack_start(*frame, Gtk::PACK_SHRINK);
  auto* name = label(texts_.appName, "velkira-splash-name");
  name->set_margin_top(24);
  column->pack_start(*name, Gtk::PACK_SHRINK);
  if (texts_.tagline) {
    auto* tagline = label(*texts_.tagline, "velkira-splash-tagline");
    tagline->set_margin_top(4);
    column->pack_start(*tagline, Gtk::PACK_SHRINK);
  }
  auto* ring = Gtk::make_managed<Gtk::Spinner>();
  ring->get_style_context()->add_class("velkira-splash-ring");
  ring->set_size_request(28, 28);
  ring->set_halign(Gtk::ALIGN_CENTER);
  ring->set_margin_top(32);
  ring->start();
  column->pack_start(*ring, Gtk::PACK_SHRINK);

  intro_ = Gtk::make_managed<Intro>();
  intro_->add(*column);
  intro_->set_margin_start(24);
  intro_->set_margin_end(24);
  page_->add(*intro_);

  footer_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  footer_->set_valign(Gtk::ALIGN_END);
  footer_->set_margin_bottom(16);
  footer_->set_opacity(0);
  if (texts_.version) footer_->pack_start(*label(*texts_.version, "velkira-splash-version"));
  if (texts_.footer) {
    auto* f = label(*texts_.footer, "velkira-splash-footer");
    if (texts_.version) f->set_margin_top(2);
    footer_->pack_start(*f);
  }
  page_->add_overlay(*footer_);
  page_->show_all();
  add(*page_, "splash");

  tick_ = add_tick_callback(sigc::mem_fun(*this, &VelkiraSplashScreen::onTick));
  minTimer_ = platform::Timer::once(std::max(0, minDurationMs), [this] { handOver(); });
  property_transition_running().signal_changed().connect([this] {
    if (!get_transition_running() && next_) dropSplashPage();
  });
}

VelkiraSplashScreen::~VelkiraSplashScreen() {
  minTimer_.cancel();
  if (tick_) remove_tick_callback(tick_);
}

bool VelkiraSplashScreen::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (introStart_ < 0) introStart_ = now;
  const double t = std::min(1.0, (now - introStart_) / (kIntroMs * 1000.0));
  const double fade = velkira_curves::kEaseOut.at(t);
  intro_->set(fade, velkira_curves::lerp(0.85, 1.0, velkira_curves::kEaseOutBack.at(t)));
  footer_->set_opacity(fade);
  if (t < 1) return G_SOURCE_CONTINUE;
  tick_ = 0;
  return G_SOURCE_REMOVE;
}

void VelkiraSplashScreen::handOver() {
  if (next_ || !nextBuilder_) return;
  next_ = nextBuilder_();
  if (!next_) return;
  next_->show();
  add(*next_, "next");
  set_visible_child(*next_);
  // Unmapped (or with animations off) there is no transition to wait for.
  if (!get_transition_running()) dropSplashPage();
}

void VelkiraSplashScreen::dropSplashPage() {
  if (!page_) return;
  if (tick_) {
    remove_tick_callback(tick_);
    tick_ = 0;
  }
  Gtk::Overlay* page = page_;
  page_ = nullptr;
  intro_ = nullptr;
  footer_ = nullptr;
  remove(*page);
  delete page;  // managed, removed: nobody else holds it
}
