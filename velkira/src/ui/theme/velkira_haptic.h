#pragma once
// Haptic feedback kinds, by position.
enum class VelkiraHaptic { none = 0, selection = 1, light = 2, medium = 3, heavy = 4 };
