/*
 * Draws a square logo centred in its widget, from the first candidate image that loads or else
 * from painted shapes. The constructor reserves room for the soft edges that on_draw paints around
 * the square. Each draw calls loadImage first, which does its work again only after a style update
 * or a switch between light and dark. The asset directory override is one static shared by every
 * instance.
 */
#include "velkira/src/ui/widgets/velkira_logo.h"

#include <gdkmm/general.h>

#include <cmath>

#include "velkira/src/config/asset_bundle.h"
#include "velkira/src/data/velkira_framework_link.h"

namespace {

std::string& directoryOverride() {
  static std::string dir;
  return dir;
}

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};

Rgba lookup(const Glib::RefPtr<Gtk::StyleContext>& context, const char* name, Rgba fallback) {
  Gdk::RGBA c;
  if (!context->lookup_color(name, c)) return fallback;
  return {c.get_red(), c.get_green(), c.get_blue(), c.get_alpha()};
}

Rgba fromColor(VelkiraColor c) {
  return {c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0};
}

// The arcs run clockwise from the top right, and cairo links them with the straight edges. Without
// the new sub-path, a line would run from any current point to the first arc.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double r) {
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// A soft shadow of a rounded box: rings of falling alpha out to the blur radius.
void softShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
                double radius, double dy, double blur, double spread, Rgba colour, double alpha) {
  const int steps = 8;
  for (int i = steps; i >= 1; --i) {
    double grow = spread + blur * i / steps;
    // The eight alphas add up to alpha: the factors 1 - i/9 sum to 4, then / 8 * 2 gives 1. The
    // fills overlap, so the rim gets about 0.028 of alpha and the middle gets all eight layers.
    double a = alpha * (1.0 - double(i) / (steps + 1)) / steps * 2;
    cr->set_source_rgba(colour.r, colour.g, colour.b, a);
    roundedRect(cr, x - grow, y + dy - grow, size + 2 * grow, size + 2 * grow, radius + grow);
    cr->fill();
  }
}

}  // namespace

VelkiraLogo::VelkiraLogo(VelkiraLogoSpec spec) : spec_(std::move(spec)) {
  get_style_context()->add_class("velkira-logo");
  int side = static_cast<int>(std::ceil(spec_.size + 2 * margin()));
  set_size_request(side, side);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

VelkiraLogo* VelkiraLogo::resolveAppLogo(double size, bool showGlow, bool showShadow) {
  return Gtk::make_managed<VelkiraLogo>(
      VelkiraLogoSpec::resolveAppLogo(size, showGlow, showShadow));
}

std::string VelkiraLogo::assetDirectory() {
  return directoryOverride().empty() ? defaultAssetBundleDirectory() : directoryOverride();
}

void VelkiraLogo::setAssetDirectory(std::string directory) {
  directoryOverride() = std::move(directory);
}

// The farthest reach of the soft edges: offset plus blur for the shadow, spread plus blur for the
// glow. These factors must match those in on_draw. At size 100 with both on, max(33, 53) gives 53
// and a widget side of 206.
double VelkiraLogo::margin() const {
  double m = 0;
  if (spec_.shadowsOn()) m = std::max(m, 0.08 * spec_.size + 0.25 * spec_.size);
  if (spec_.showGlow) m = std::max(m, 0.08 * spec_.size + 0.45 * spec_.size);
  return std::ceil(m);
}

void VelkiraLogo::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  loaded_ = false;  // the scheme's brightness may have changed
  queue_draw();
}

void VelkiraLogo::loadImage() {
  // The scheme is dark when its surface is; the light theme is the one shown.
  Rgba surface = lookup(get_style_context(), "velkira_surface", {1, 1, 1, 1});
  bool dark = (0.2126 * surface.r + 0.7152 * surface.g + 0.0722 * surface.b) < 0.5;
  if (loaded_ && dark == loadedForDark_) return;
  // Set before trying any file, so that a logo whose assets all fail does not go back to the disk
  // on every draw.
  loaded_ = true;
  loadedForDark_ = dark;
  image_.reset();
  shownAsset_.clear();
  const VelkiraAppBranding* branding =
      VelkiraFrameworkLink::isInitialized() ? &VelkiraFrameworkLink::config().branding : nullptr;
  for (const std::string& key : spec_.assetCandidates(dark, branding)) {
    // A candidate that cannot be read or decoded gives way to the next; after the last, image_
    // stays empty and on_draw paints the insignia.
    try {
      image_ = Gdk::Pixbuf::create_from_file(assetDirectory() + "/" + key);
    } catch (const Glib::Error&) {
      image_.reset();
    }
    if (image_) {
      shownAsset_ = key;
      return;
    }
  }
}

bool VelkiraLogo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  loadImage();
  const double size = spec_.size;
  const double radius = spec_.cornerRadius();
  const double x = (get_allocated_width() - size) / 2;
  const double y = (get_allocated_height() - size) / 2;
  auto context = get_style_context();
  Rgba primary = lookup(context, "velkira_primary", {0.24, 0.5, 0.71, 1});
  Rgba main = spec_.color ? fromColor(*spec_.color) : primary;

  if (spec_.showGlow) {
    softShadow(cr, x, y, size, radius, 0, 0.45 * size, 0.08 * size, main, 80 / 255.0);
  }
  if (spec_.shadowsOn()) {
    softShadow(cr, x, y, size, radius, 0.08 * size, 0.25 * size, 0, {0, 0, 0, 1}, 50 / 255.0);
    softShadow(cr, x, y, size, radius, 0.04 * size, 0.15 * size, 0, main, 40 / 255.0);
  }

  // The shadows come before this clip, which would cut them off; the restore undoes clip, shift
  // and scale together.
  cr->save();
  roundedRect(cr, x, y, size, size, radius);
  cr->clip();
  cr->translate(x, y);
  if (image_) {
    // Cover the square: scale the short side to fit and centre the rest.
    double scale = std::max(size / image_->get_width(), size / image_->get_height());
    // At size 50, a 200 x 100 image gets scale 0.5 and a shift of (50 - 100) / 2 = -25 across. The
    // shift precedes the scale because it is in logo units, not image pixels.
    cr->translate((size - image_->get_width() * scale) / 2,
                  (size - image_->get_height() * scale) / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
    cr->paint();
  } else {
    paintInsignia(cr, size);
  }
  cr->restore();
  return true;
}

void VelkiraLogo::paintInsignia(const Cairo::RefPtr<Cairo::Context>& cr, double s) {
  auto context = get_style_context();
  Rgba primary = lookup(context, "velkira_primary", {0.24, 0.5, 0.71, 1});
  Rgba main = spec_.color ? fromColor(*spec_.color) : primary;
  // Missing theme colours fall back in a chain: tertiary to secondary, secondary to main, so the
  // gradient stays in one palette.
  Rgba secondary = lookup(context, "velkira_secondary", main);
  Rgba tertiary = lookup(context, "velkira_tertiary", secondary);
  Rgba onPrimary = lookup(context, "velkira_on_primary", {1, 1, 1, 1});

  auto gradient = Cairo::LinearGradient::create(0, 0, s, s);
  gradient->add_color_stop_rgba(0, main.r, main.g, main.b, main.a);
  gradient->add_color_stop_rgba(0.5, tertiary.r, tertiary.g, tertiary.b, 240 / 255.0);
  gradient->add_color_stop_rgba(1, secondary.r, secondary.g, secondary.b, secondary.a);
  cr->set_source(gradient);
  cr->rectangle(0, 0, s, s);
  cr->fill();

  auto gloss = Cairo::LinearGradient::create(0, 0, s, s);
  gloss->add_color_stop_rgba(0, 1, 1, 1, 90 / 255.0);
  gloss->add_color_stop_rgba(0.45, 1, 1, 1, 10 / 255.0);
  gloss->add_color_stop_rgba(1, 1, 1, 1, 0);
  cr->set_source(gloss);
  cr->rectangle(0, 0, s, s);
  cr->fill();

  const double pts[8][2] = {{0.22, 0.24},  {0.78, 0.24},  {0.78, 0.38},  {0.575, 0.38},
                            {0.575, 0.76}, {0.425, 0.76}, {0.425, 0.38}, {0.22, 0.38}};
  auto mark = [&](double dy) {
    cr->move_to(pts[0][0] * s, pts[0][1] * s + dy);
    for (int i = 1; i < 8; ++i) cr->line_to(pts[i][0] * s, pts[i][1] * s + dy);
    cr->close_path();
  };
  // The mark's shadow, blurred by a few widening strokes of falling alpha.
  const double sigma = 0.04 * s;
  for (int i = 3; i >= 1; --i) {
    // The path is built anew on each pass because stroke and fill consume it. At s = 100 the
    // strokes are 12, 8 and 4 wide, reaching 6, 4 and 2 beyond the outline.
    mark(0.025 * s);
    cr->set_source_rgba(0, 0, 0, 60 / 255.0 / 3);
    cr->set_line_width(sigma * i);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
  }
  mark(0.025 * s);
  cr->set_source_rgba(0, 0, 0, 60 / 255.0);
  cr->fill();

  mark(0);
  cr->set_source_rgba(onPrimary.r, onPrimary.g, onPrimary.b, onPrimary.a);
  cr->fill();

  // The centre lies midway down the T's bar, (0.24 + 0.38) / 2 = 0.31. The half height of 0.08
  // takes the tips 0.01 past the bar's edges, above and below.
  const double cx = 0.5 * s, cy = 0.31 * s;
  cr->move_to(cx, cy - 0.08 * s);
  cr->line_to(cx + 0.06 * s, cy);
  cr->line_to(cx, cy + 0.08 * s);
  cr->line_to(cx - 0.06 * s, cy);
  cr->close_path();
  cr->set_source_rgba(main.r, main.g, main.b, main.a);
  cr->fill();
}
