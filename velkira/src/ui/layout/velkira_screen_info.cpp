/*
 * Derives a window's categories from its width, height and pixel ratio in one pass, after which
 * the object is handed out as const. The order of that pass matters, since the fantasy device
 * needs the sides, type and window class set before it. The profile is worked out on request
 * instead, from the configured definition first and the device type second.
 */
#include "velkira/src/ui/layout/velkira_screen_info.h"

#include <algorithm>
#include <cmath>

#include "velkira/src/data/velkira_framework_link.h"

std::shared_ptr<const VelkiraScreenInfo> VelkiraScreenInfo::fromContext(
    const VelkiraScreenMetrics& m) {
  // The constructor is private, so make_shared could not reach it.
  std::shared_ptr<VelkiraScreenInfo> info(new VelkiraScreenInfo());
  const double w = m.width, h = m.height;
  const double r = m.devicePixelRatio > 0 ? m.devicePixelRatio : 1.0;  // NaN is not above 0
  const double s = std::min(w, h), l = std::max(w, h);
  info->width_ = w;
  info->height_ = h;
  info->devicePixelRatio_ = r;

  info->density_ = r <= 1.25   ? VelkiraDensityCategory::low
                   : r <= 1.75 ? VelkiraDensityCategory::medium
                   : r <= 2.5  ? VelkiraDensityCategory::high
                               : VelkiraDensityCategory::ultra;

  // The logical diagonal; the pixel ratio plays no part.
  const double d =
      std::sqrt(std::pow(w / kLogicalPixelsPerInch, 2) + std::pow(h / kLogicalPixelsPerInch, 2));
  info->diagonalInches_ = d;

  // Must come before the tablet tests: 1100 by 600 has a diagonal of about 7.8 inches and would
  // otherwise be a compact tablet.
  if (d > 10 || (l >= 1100 && s >= 600)) {
    info->deviceType_ = VelkiraDeviceType::desktop;
  } else if (s >= 550 && l >= 650 && d >= 7 && d <= 10) {
    info->deviceType_ =
        d >= 8.5 ? VelkiraDeviceType::tabletLarge : VelkiraDeviceType::tabletCompact;
  } else if (d >= 7 && d <= 10 && s >= 480) {
    // Reached with a shortest side from 480 to under 550. The 8.5 inch split does not apply here:
    // 500 by 1300 is about 8.7 inches and still compact.
    info->deviceType_ = VelkiraDeviceType::tabletCompact;
  } else {
    // Also takes long, narrow windows: 400 by 1200 is about 7.9 inches, but its short side is
    // under 480.
    info->deviceType_ = VelkiraDeviceType::phone;
  }

  // Uses the width, not the shortest side, so turning a window can change its class.
  info->windowClass_ = w < 600   ? VelkiraWindowClass::compact
                       : w < 840 ? VelkiraWindowClass::medium
                                 : VelkiraWindowClass::expanded;
  info->fantasy_ =
      resolveFantasyDevice(info->deviceType_, info->isPortrait(), info->windowClass_, d);
  return info;
}

VelkiraDeviceFantasy VelkiraScreenInfo::resolveFantasyDevice(VelkiraDeviceType type, bool portrait,
                                                             VelkiraWindowClass, double) {
  switch (type) {
    case VelkiraDeviceType::desktop:
      return VelkiraDeviceFantasy::desktopStation;
    case VelkiraDeviceType::tabletCompact:
    case VelkiraDeviceType::tabletLarge:
      return portrait ? VelkiraDeviceFantasy::tabletFolio : VelkiraDeviceFantasy::tabletopArena;
    case VelkiraDeviceType::phone:
      break;
  }
  return portrait ? VelkiraDeviceFantasy::pocketHandheld : VelkiraDeviceFantasy::consoleDeck;
}

double VelkiraScreenInfo::shortestSide() const {
  return std::min(width_, height_);
}

std::optional<VelkiraDeviceDefinition> VelkiraScreenInfo::deviceDefinition() const {
  // The configuration is read only after this check.
  if (!VelkiraFrameworkLink::isInitialized()) return std::nullopt;
  return VelkiraFrameworkLink::config().matchDevice(isPortrait(), devicePixelRatio_,
                                                    diagonalInches_, shortestSide());
}

VelkiraDeviceProfile VelkiraScreenInfo::deviceProfile() const {
  using P = VelkiraDeviceProfile;
  if (auto definition = deviceDefinition()) {
    // A definition whose name is no known profile falls through to the device type.
    if (auto named = deviceProfileNamed(definition->name)) return *named;
  }
  const bool portrait = isPortrait();
  switch (deviceType_) {
    case VelkiraDeviceType::phone: {
      // The height, not the longest side: a phone on its side under 500 high is low-res.
      bool highRes =
          density_ != VelkiraDensityCategory::low && shortestSide() >= 360 && height_ >= 500;
      // At ratio 2, a window of 480 by 900 is high-res, but turned to 900 by 480 it is low-res
      // because of its height.
      if (highRes) return portrait ? P::phoneHighResPortrait : P::phoneHighResLandscape;
      return portrait ? P::phoneLowResPortrait : P::phoneLowResLandscape;
    }
    case VelkiraDeviceType::tabletCompact:
    case VelkiraDeviceType::tabletLarge:
      return portrait ? P::tabletPortrait : P::tabletLandscape;
    case VelkiraDeviceType::desktop:
      break;
  }
  if (portrait) return P::desktopPortrait;
  // Only landscape is split by size: 1920 by 1080 is about 13.8 inches and plain desktop, 2560 by
  // 1440 about 18.4 and large.
  return diagonalInches_ > 15 ? P::largeDesktopLandscape : P::desktopLandscape;
}
