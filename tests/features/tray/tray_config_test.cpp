// What the tray shows for the lines and the ringing calls: the status in the
// tooltip and the menu, the ringing icon, at most three ringing entries.
#include <gtest/gtest.h>

#include "src/features/tray/domain/tray_config.h"

namespace tavrin {
namespace {

TrayLine lineOf(const char* id, const char* label, bool registered) {
  TrayLine l;
  l.account.id = id;
  l.account.username = "1001";
  l.account.domain = "pbx.example";
  l.account.label = label;
  l.registered = registered;
  return l;
}

SipCall ringingCall(const char* id, const char* accountId, const char* uri,
                    std::optional<std::string> name = std::nullopt) {
  SipCall c;
  c.id = id;
  c.accountId = accountId;
  c.remoteUri = uri;
  c.remoteDisplayName = std::move(name);
  return c;
}

TEST(TrayConfig, TooltipCountsRegisteredLinesAndRingingCalls) {
  const std::vector<SipCall> five{
      ringingCall("c1", "a", "sip:201@h"), ringingCall("c2", "a", "sip:202@h"),
      ringingCall("c3", "a", "sip:203@h"), ringingCall("c4", "a", "sip:204@h"),
      ringingCall("c5", "a", "sip:205@h")};
  const struct {
    const char* name;
    std::vector<TrayLine> lines;
    std::vector<SipCall> ringing;
    const char* tooltip;
  } cases[] = {
      {"no line", {}, {}, "Tavrin Diduzav · Sin líneas"},
      {"one registered",
       {lineOf("a", "Recepción", true)},
       {},
       "Tavrin Diduzav · 1 de 1 línea registrada"},
      {"one unregistered",
       {lineOf("a", "Recepción", false)},
       {},
       "Tavrin Diduzav · 0 de 1 línea registrada"},
      {"two, none registered",
       {lineOf("a", "Recepción", false), lineOf("b", "Ventas", false)},
       {},
       "Tavrin Diduzav · 0 de 2 líneas registradas"},
      {"one ringing",
       {lineOf("a", "Recepción", true), lineOf("b", "Ventas", false)},
       {ringingCall("c1", "a", "sip:201@h")},
       "Tavrin Diduzav · 1 de 2 líneas registradas · sonando 1 llamada"},
      {"five ringing",
       {lineOf("a", "Recepción", true)},
       five,
       "Tavrin Diduzav · 1 de 1 línea registrada · sonando 5 llamadas"},
  };
  for (const auto& c : cases) {
    const TrayConfig config = trayConfigFor(c.lines, c.ringing);
    EXPECT_EQ(config.tooltip, c.tooltip) << c.name;
    EXPECT_EQ(config.iconAsset, c.ringing.empty() ? "assets/icons/tray/tray_color.png"
                                                  : "assets/icons/tray/tray_color_ringing.png")
        << c.name;
    EXPECT_FALSE(config.iconIsTemplate);
  }
}

TEST(TrayConfig, MenuListsTheThreeOldestRingingCallsByCallerAndLine) {
  const std::vector<TrayLine> lines{lineOf("a", "Recepción", true)};
  const std::vector<SipCall> ringing{
      ringingCall("c1", "a", "sip:201@h", "Ana"), ringingCall("c2", "gone", "sips:200@pbx.example"),
      ringingCall("c3", "a", "sip:203@h", ""), ringingCall("c4", "a", "sip:204@h")};
  std::vector<std::string> menu;
  for (const auto& item : trayConfigFor(lines, ringing).items) menu.push_back(item.toString());
  EXPECT_EQ(menu, (std::vector<std::string>{
                      "show: Mostrar Tavrin Diduzav",
                      "---",
                      "status: 1 de 1 línea registrada (deshabilitado)",
                      "ringing-c1: Sonando: Ana en Recepción (deshabilitado)",
                      "ringing-c2: Sonando: 200 en otra línea (deshabilitado)",
                      "ringing-c3: Sonando: 203 en Recepción (deshabilitado)",
                      "---",
                      "quit: Salir de Tavrin Diduzav",
                  }));
}

TEST(TrayConfig, EqualStatesGiveEqualConfigs) {
  const std::vector<TrayLine> lines{lineOf("a", "Recepción", true)};
  EXPECT_EQ(trayConfigFor(lines, {}), trayConfigFor(lines, {}));
  EXPECT_NE(trayConfigFor(lines, {}), trayConfigFor(lines, {ringingCall("c1", "a", "sip:1@h")}));
}

}  // namespace
}  // namespace tavrin
