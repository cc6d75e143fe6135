#pragma once
// The application's logo at any size: a configured image asset (chosen by the
// scheme's brightness, with one fallback), or, when there is none or it cannot
// be loaded, the painted insignia in the theme's colours (a gradient square
// with a gloss, a T and a diamond on its bar). With shadows or a glow the
// widget grows by their extent around the size x size logo, so they are not cut.
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <string>

#include "velkira/src/ui/widgets/velkira_logo_spec.h"

class VelkiraLogo : public Gtk::DrawingArea {
 public:
  explicit VelkiraLogo(VelkiraLogoSpec spec);

  // VelkiraLogo.resolveAppLogo, as a managed widget.
  static VelkiraLogo* resolveAppLogo(double size, bool showGlow = false, bool showShadow = false);

  // Where asset keys ("assets/icons/app_icon.png") are read from: the
  // program's asset bundle unless set (tests point it at the build's bundle).
  static std::string assetDirectory();
  static void setAssetDirectory(std::string directory);

  const VelkiraLogoSpec& spec() const { return spec_; }
  // The asset shown, or empty while the insignia is painted.
  const std::string& shownAsset() const { return shownAsset_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_style_updated() override;

 private:
  void loadImage();
  double margin() const;
  void paintInsignia(const Cairo::RefPtr<Cairo::Context>& cr, double size);

  VelkiraLogoSpec spec_;
  Glib::RefPtr<Gdk::Pixbuf> image_;
  std::string shownAsset_;
  bool loadedForDark_ = false;
  bool loaded_ = false;
};
