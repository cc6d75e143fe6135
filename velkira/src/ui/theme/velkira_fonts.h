#pragma once
// The fonts the program ships in its asset folder, registered with fontconfig
// for this process only (never installed for the user).
#include <string>

class VelkiraFonts {
 public:
  static constexpr const char* kUiFamily = "Montserrat";
  static constexpr const char* kSymbolsRounded = "Material Symbols Rounded";
  static constexpr const char* kSymbolsOutlined = "Material Symbols Outlined";
  static constexpr const char* kMonospaceFamily = "DejaVu Sans Mono";

  // data/app_assets/assets/fonts beside the running executable.
  static std::string bundledFontDir();

  // Adds every .ttf and .otf file of `dir` to the current fontconfig
  // configuration as application fonts and returns how many were added. Call
  // it before GTK creates its first font map (before Gtk::Application runs);
  // a missing folder adds nothing and is written to the debug output.
  static int registerAppFonts(const std::string& dir = bundledFontDir());
};
