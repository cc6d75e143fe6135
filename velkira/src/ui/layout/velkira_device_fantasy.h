#pragma once
// A playful name for the device type held in an orientation.
enum class VelkiraDeviceFantasy {
  pocketHandheld,
  consoleDeck,
  tabletFolio,
  tabletopArena,
  desktopStation
};
