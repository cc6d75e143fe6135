/*
 * Locates the font folder beside the executable and registers its font files with fontconfig,
 * logging failures rather than throwing them to the caller.
 */
#include "velkira/src/ui/theme/velkira_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/debug.h"

namespace fs = std::filesystem;

std::string VelkiraFonts::bundledFontDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without the link the path becomes relative to the working directory.
  if (ec) return "data/app_assets/assets/fonts";
  return (exe.parent_path() / "data" / "app_assets" / "assets" / "fonts").string();
}

int VelkiraFonts::registerAppFonts(const std::string& dir) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string ext = entry.path().extension().string();
    // Lower-casing lets "A.TTF" match; the unsigned char parameter matters because std::tolower is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if ((ext == ".ttf" || ext == ".otf") && entry.is_regular_file(ec))
      files.push_back(entry.path());
  }
  if (ec) {
    platform::debugPrint("VelkiraFonts registerAppFonts error: " + dir + ": " + ec.message());
    return 0;
  }
  // Directory order is unspecified, so sorting fixes the registration order.
  std::sort(files.begin(), files.end());
  int added = 0;
  for (const fs::path& file : files) {
    const auto* name = reinterpret_cast<const FcChar8*>(file.c_str());
    // A refused file is logged and skipped, and the rest still load.
    if (FcConfigAppFontAddFile(nullptr, name)) {
      ++added;
    } else {
      platform::debugPrint("VelkiraFonts registerAppFonts error: cannot add " + file.string());
    }
  }
  return added;
}
