// The toast on screen, on a manual clock: three seconds each, and a new toast
// replaces the shown one at once with its own full three seconds.
#include "velkira/src/ui/widgets/velkira_toast_controller.h"

#include <gtest/gtest.h>

#include "platform/async/manual_clock.h"

namespace {

TEST(ToastControllerTest, ShownForThreeSeconds) {
  platform::ManualClock clock;
  VelkiraToastController toasts;
  toasts.show("Guardado", ToastType::success);
  ASSERT_TRUE(toasts.state());
  EXPECT_EQ(toasts.state()->message, "Guardado");
  EXPECT_EQ(toasts.state()->type, ToastType::success);
  clock.advance(2999);
  EXPECT_TRUE(toasts.state());
  clock.advance(1);
  EXPECT_FALSE(toasts.state());
}

TEST(ToastControllerTest, ASecondToastReplacesTheFirstAndGetsItsFullTime) {
  platform::ManualClock clock;
  VelkiraToastController toasts;
  std::vector<std::string> seen;
  auto sub = toasts.addListener([&](const auto&, const std::optional<VelkiraToastMessage>& next) {
    seen.push_back(next ? next->message : "-");
  });
  toasts.show("Primero");
  clock.advance(2000);
  toasts.show("Segundo", ToastType::error);
  clock.advance(1500);  // the first one's three seconds are over
  ASSERT_TRUE(toasts.state());
  EXPECT_EQ(toasts.state()->message, "Segundo");
  clock.advance(1499);
  EXPECT_TRUE(toasts.state());
  clock.advance(1);
  EXPECT_FALSE(toasts.state());
  EXPECT_EQ(seen, (std::vector<std::string>{"Primero", "Segundo", "-"}));
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ToastControllerTest, DefaultKindIsInfoAndDismissCancelsTheTimer) {
  platform::ManualClock clock;
  VelkiraToastController toasts;
  toasts.show("Hola");
  EXPECT_EQ(toasts.state()->type, ToastType::info);
  EXPECT_EQ(iconOf(ToastType::info), VelkiraIcons::infoOutlined);
  toasts.dismiss();
  EXPECT_FALSE(toasts.state());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
