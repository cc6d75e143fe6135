#pragma once
// The colour sets and sizes of a count badge, by position.
enum class VelkiraBadgeType { standard, info, success, warning, error, neutral };
enum class VelkiraBadgeSize { small, medium, large };
