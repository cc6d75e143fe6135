#pragma once
// The kind of device a window looks like, by its diagonal and sides.
enum class VelkiraDeviceType { phone, tabletCompact, tabletLarge, desktop };
