#pragma once
// The screen orientation the application asks for. "auto" is a keyword in C++, so
// that member is autoMode; its name in JSON and the settings store stays "auto".
enum class VelkiraOrientationMode { autoMode, portrait, landscape };

inline const char* nameOf(VelkiraOrientationMode mode) {
  switch (mode) {
    case VelkiraOrientationMode::autoMode:
      return "auto";
    case VelkiraOrientationMode::portrait:
      return "portrait";
    case VelkiraOrientationMode::landscape:
      return "landscape";
  }
  return "auto";
}
