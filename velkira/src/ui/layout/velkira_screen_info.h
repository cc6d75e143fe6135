#pragma once
// One classification of a window. Recomputed on every read, never cached; an
// info has no equality of its own: two are the same only when they are the
// same object, so it is handed out by shared pointer.
#include <memory>
#include <optional>

#include "velkira/src/config/velkira_device_definition.h"
#include "velkira/src/config/velkira_device_profile.h"
#include "velkira/src/ui/layout/velkira_density_category.h"
#include "velkira/src/ui/layout/velkira_device_fantasy.h"
#include "velkira/src/ui/layout/velkira_device_type.h"
#include "velkira/src/ui/layout/velkira_screen_metrics.h"
#include "velkira/src/ui/layout/velkira_window_class.h"

class VelkiraScreenInfo {
 public:
  // Logical pixels per inch of the diagonal.
  static constexpr double kLogicalPixelsPerInch = 160.0;

  static std::shared_ptr<const VelkiraScreenInfo> fromContext(const VelkiraScreenMetrics& metrics);

  static VelkiraDeviceFantasy resolveFantasyDevice(VelkiraDeviceType type, bool portrait,
                                                   VelkiraWindowClass windowClass, double inches);

  double width() const { return width_; }
  double height() const { return height_; }
  // 1.0 when the reported ratio is not above 0 (or not a number).
  double devicePixelRatio() const { return devicePixelRatio_; }
  double diagonalInches() const { return diagonalInches_; }
  VelkiraDensityCategory densityCategory() const { return density_; }
  VelkiraDeviceType deviceType() const { return deviceType_; }
  VelkiraWindowClass windowClass() const { return windowClass_; }
  VelkiraDeviceFantasy fantasyDevice() const { return fantasy_; }

  // Portrait when the height is greater than the width: a square is landscape.
  bool isPortrait() const { return height_ > width_; }
  double shortestSide() const;

  // The configured definition that fits the window; none before the framework
  // is initialised.
  std::optional<VelkiraDeviceDefinition> deviceDefinition() const;
  // The profile the definition names, else the one the device type gives.
  VelkiraDeviceProfile deviceProfile() const;

 private:
  VelkiraScreenInfo() = default;
  double width_ = 0;
  double height_ = 0;
  double devicePixelRatio_ = 1.0;
  double diagonalInches_ = 0;
  VelkiraDensityCategory density_ = VelkiraDensityCategory::low;
  VelkiraDeviceType deviceType_ = VelkiraDeviceType::phone;
  VelkiraWindowClass windowClass_ = VelkiraWindowClass::compact;
  VelkiraDeviceFantasy fantasy_ = VelkiraDeviceFantasy::pocketHandheld;
};
