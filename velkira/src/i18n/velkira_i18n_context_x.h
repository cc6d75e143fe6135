#pragma once
// The translation shortcut for screen elements: t(widget, key, fallback, args)
// is VelkiraI18n::translate with the same arguments. It does not make the
// element follow the locale; the views that do listen to localeNotifier.
#include <string>
#include <string_view>

#include "velkira/src/config/config_json.h"
#include "velkira/src/i18n/velkira_i18n.h"

namespace Gtk {
class Widget;
}

struct VelkiraI18nContextX {
  static std::string t(const Gtk::Widget& /*context*/, std::string_view key,
                       std::string_view fallback) {
    return VelkiraI18n::translate(key, fallback);
  }
  static std::string t(const Gtk::Widget& /*context*/, std::string_view key,
                       std::string_view fallback, const VelkiraJson& args) {
    return VelkiraI18n::translate(key, fallback, args);
  }
};
