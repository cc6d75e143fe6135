#include "tests/support/ui/sample_frame.h"

namespace testing_support {

namespace {

constexpr VelkiraIcon outlined(char32_t cp) {
  return {cp, VelkiraIconStyle::outlined};
}
constexpr VelkiraIcon rounded(char32_t cp) {
  return {cp, VelkiraIconStyle::rounded};
}

}  // namespace

std::vector<VelkiraSectionItem> sampleSections(int ringing) {
  return {{"lines", "Líneas", outlined(0xE8EF), rounded(0xE8EF), ringing},
          {"dialer", "Teclado", outlined(0xE0BC), rounded(0xE0BC), 0},
          {"contacts", "Agenda", outlined(0xE0BA), rounded(0xE0BA), 0},
          {"history", "Llamadas", rounded(0xE8B3), rounded(0xE8B3), 0},
          {"settings", "Ajustes", outlined(0xE8B8), rounded(0xE8B8), 0}};
}

std::vector<VelkiraNotificationItem> sampleHeaderItems(int ringing, int outgoing, int inCall,
                                                       int unseen) {
  using T = VelkiraNotificationType;
  std::vector<VelkiraNotificationItem> items(5);
  items[0] = {rounded(0xF0DD),
              T::dynamicOnMessage,
              ringing,
              std::to_string(ringing) + " sonando",
              {},
              std::nullopt,
              0xFFDC2626,
              VelkiraBadgeType::error};
  items[1] = {rounded(0xE0B2),
              T::dynamicOnMessage,
              outgoing,
              std::to_string(outgoing) + (outgoing == 1 ? " saliente" : " salientes"),
              {},
              std::nullopt,
              0xFFDC2626,
              VelkiraBadgeType::info};
  items[2] = {rounded(0xF0D4),
              T::dynamicOnMessage,
              inCall,
              std::to_string(inCall) + " en curso",
              {},
              std::nullopt,
              0xFFDC2626,
              VelkiraBadgeType::info};
  items[3] = {rounded(0xE9CD),
              T::staticAlways,
              0,
              "2 de 3 líneas registradas (algunas con error)",
              {},
              VelkiraColor(0xFFFFB74D),
              std::nullopt,
              VelkiraBadgeType::standard};
  items[4] = {rounded(0xE8B3),
              T::staticAlways,
              unseen,
              unseen ? "Historial de llamadas: " + std::to_string(unseen) + " sin ver"
                     : std::string("Historial de llamadas"),
              {},
              std::nullopt,
              0xFFDC2626,
              VelkiraBadgeType::error};
  return items;
}

SampleFrame::SampleFrame(platform::state::Container& container, bool navigationShellHeader)
    : header_(container, "Tavrin Diduzav"),
      drawer_(container, sampleSections(1), 1, [this](int i) { select(i); }),
      footer_(container, sampleSections(1), 1, [this](int i) { select(i); }) {
  if (navigationShellHeader) {
    header_.setMenuButtonRule(
        [](const VelkiraShellWindow& w) { return !(w.isPhone || w.isTablet); });
  }
  header_.setNotifications(sampleHeaderItems(1, 0, 2, 4));
  body_.get_style_context()->add_class("velkira-workspace");
  body_.set_hexpand(true);
  body_.set_vexpand(true);
  bodyText_.set_text("Teclado");
  bodyText_.get_style_context()->add_class("velkira-text-headline-small");
  bodyText_.set_margin_top(24);
  body_.pack_start(bodyText_, false, false);
  VelkiraAppShellParts parts;
  parts.headerBar = &header_;
  parts.body = &body_;
  parts.drawer = &drawer_;
  parts.footerBar = &footer_;
  parts.onOpenSettings = [this] { ++settingsOpened; };
  parts.workspaceIsSplit = [this] { return split; };
  parts.unpinWorkspace = [this] { ++unpinned; };
  shell_ = std::make_unique<VelkiraAppShell>(container, parts);
}

void SampleFrame::select(int index) {
  picked.push_back(index);
  drawer_.setSelectedIndex(index);
  footer_.setSelectedIndex(index);
}

}  // namespace testing_support
