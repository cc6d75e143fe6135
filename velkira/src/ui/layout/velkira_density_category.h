#pragma once
// Pixel density by device pixel ratio: up to 1.25, 1.75, 2.5, above.
enum class VelkiraDensityCategory { low, medium, high, ultra };
