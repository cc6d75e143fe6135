// The notification settings screen as it is drawn: the test button is the
// theme's outlined button padded 24 by 8 with corners of 4; the section
// headers, titles and lines have their weights, sizes and colours; a warning
// notice takes the theme's error-container colour.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/notifications/velkira_notification_settings_screen.h"
#include "velkira/src/ui/notifications/velkira_os_notification_notice.h"
#include "velkira/src/ui/widgets/velkira_card.h"

namespace {

using namespace testing_support;

class SilentDesktop : public VelkiraNotificationDriver {
 public:
  platform::Task<bool> initialize() override { return platform::Task<bool>::ready(true); }
  platform::Task<bool> showNotification(std::string, std::string,
                                        std::optional<VelkiraNotificationChannel>, std::int64_t,
                                        std::optional<std::string>) override {
    return platform::Task<bool>::ready(true);
  }
  platform::Task<bool> requestPermissions() override { return platform::Task<bool>::ready(true); }
  platform::Task<bool> hasPermission() override { return platform::Task<bool>::ready(true); }
  platform::Task<VelkiraOsNotificationStatus> osStatus() override {
    return platform::Task<VelkiraOsNotificationStatus>::ready(
        VelkiraOsNotificationStatus::noService);
  }
};

VelkiraNotificationChannel channel(const char* id, const char* title, const char* description) {
  VelkiraNotificationChannel c;
  c.id = id;
  c.title = title;
  c.description = description;
  return c;
}

Pango::FontDescription fontOf(Gtk::Widget& w) {
  return w.get_style_context()->get_font(w.get_style_context()->get_state());
}

Gdk::RGBA colorOf(Gtk::Widget& w) {
  return w.get_style_context()->get_color(w.get_style_context()->get_state());
}

// A colour as #RRGGBB, for comparing a drawn colour with a theme role.
std::string hex(const Gdk::RGBA& c) {
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", static_cast<unsigned>(c.get_red_u() >> 8),
                static_cast<unsigned>(c.get_green_u() >> 8),
                static_cast<unsigned>(c.get_blue_u() >> 8));
  return out;
}
std::string hex(VelkiraColor c) {
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", static_cast<unsigned>(c.red()),
                static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
  return out;
}

class NotificationSettingsLook : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    VelkiraSystemNotifications::resetForTesting();
    awaitTask(VelkiraSystemNotifications::initialize(
        std::make_shared<SilentDesktop>(),
        {channel("incoming_call", "Llamadas entrantes", "Cuando suena una línea")}));
  }
  void TearDown() override { VelkiraSystemNotifications::resetForTesting(); }

  StorageTestEnv env;
};

TEST_F(NotificationSettingsLook, TheTestButtonIsTheThemesOutlinedButton) {
  UiWindow window(1280, 720);
  VelkiraNotificationSettingsScreen screen;
  window.show(screen);
  window.settle();
  auto* button = dynamic_cast<Gtk::Button*>(findByName(screen, "Probar Notificación del Sistema"));
  ASSERT_NE(button, nullptr);
  auto style = button->get_style_context();
  EXPECT_TRUE(style->has_class("velkira-outlined-button"));
  const Gtk::Border padding = style->get_padding(style->get_state());
  EXPECT_EQ(padding.get_left(), 24);
  EXPECT_EQ(padding.get_right(), 24);
  EXPECT_EQ(padding.get_top(), 8);
  EXPECT_EQ(padding.get_bottom(), 8);
  int radius = 0;
  gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(style->get_state()), "border-radius", &radius,
                        nullptr);
  EXPECT_EQ(radius, 4);
  Gdk::RGBA border;
  GdkRGBA* edge = nullptr;
  gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(style->get_state()), "border-top-color", &edge, nullptr);
  ASSERT_NE(edge, nullptr);
  border = Glib::wrap(edge, false);
  EXPECT_EQ(hex(border), hex(testTheme().colorScheme.outline)) << "the outline of the theme";
  writePng(window.window(), "notification_settings_look_1280x720");
}

TEST_F(NotificationSettingsLook, HeadersTitlesAndLinesHaveTheirWeightsSizesAndColours) {
  UiWindow window(1280, 720);
  VelkiraNotificationSettingsScreen screen;
  window.show(screen);
  window.settle();
  Gtk::Label* header = findLabel(screen, "NOTIFICACIONES DEL SISTEMA");
  Gtk::Label* channels = findLabel(screen, "CATEGORÍAS Y CANALES");
  Gtk::Label* master = findLabel(screen, "Permitir Notificaciones");
  Gtk::Label* masterLine = findLabel(screen, "Recibe avisos y alertas del sistema en este dispositivo.");
  Gtk::Label* channelTitle = findLabel(screen, "Llamadas entrantes");
  Gtk::Label* channelLine = findLabel(screen, "Cuando suena una línea");
  for (Gtk::Label* l : {header, channels, master, masterLine, channelTitle, channelLine}) {
    ASSERT_NE(l, nullptr);
  }
  const struct {
    const char* what;
    Gtk::Label* label;
    Pango::Weight weight;
  } weights[] = {
      {"section header", header, Pango::WEIGHT_BOLD},
      {"channels header", channels, Pango::WEIGHT_BOLD},
      {"global switch title", master, Pango::WEIGHT_BOLD},
      {"channel title", channelTitle, Pango::WEIGHT_SEMIBOLD},
      {"channel line", channelLine, Pango::WEIGHT_NORMAL},
  };
  for (const auto& w : weights) {
    SCOPED_TRACE(w.what);
    EXPECT_EQ(fontOf(*w.label).get_weight(), w.weight);
  }
  // Sizes: the headers and the global line 12, a channel's title 14, its line 11.
  const int twelve = fontOf(*masterLine).get_size();
  EXPECT_EQ(fontOf(*header).get_size(), twelve);
  EXPECT_EQ(fontOf(*channelTitle).get_size() * 12, twelve * 14);
  EXPECT_EQ(fontOf(*channelLine).get_size() * 12, twelve * 11);
  // Colours: the lines in on-surface-variant, the headers grey.
  const std::string variant = hex(testTheme().colorScheme.onSurfaceVariant);
  EXPECT_EQ(hex(colorOf(*masterLine)), variant);
  EXPECT_EQ(hex(colorOf(*channelLine)), variant);
  EXPECT_EQ(hex(colorOf(*header)), "#9E9E9E");
  EXPECT_DOUBLE_EQ(colorOf(*masterLine).get_alpha(), 1.0) << "a colour, not a faded label";
}

TEST_F(NotificationSettingsLook, AWarningNoticeTakesTheThemesErrorContainer) {
  UiWindow window(1280, 720);
  VelkiraNotificationSettingsScreen screen;
  window.show(screen);
  window.settle();
  auto* notice = findFirst<VelkiraOsNotificationNotice>(screen);
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(runUntil([&] { return findLabel(screen, "No hay servicio de notificaciones") != nullptr; }));
  window.settle();
  auto* card = findFirst<VelkiraCard>(*notice);
  ASSERT_NE(card, nullptr);
  GdkRGBA* background = nullptr;
  auto style = card->get_style_context();
  gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(style->get_state()), "background-color", &background,
                        nullptr);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(hex(Glib::wrap(background, false)), hex(testTheme().colorScheme.errorContainer));
  Gtk::Label* title = findLabel(screen, "No hay servicio de notificaciones");
  EXPECT_EQ(fontOf(*title).get_weight(), Pango::WEIGHT_BOLD);
}

}  // namespace
