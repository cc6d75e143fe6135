#pragma once
// What the classification reads of a window: its logical size and its device
// pixel ratio. VelkiraMediaQuery::of takes them from a widget's window.
struct VelkiraScreenMetrics {
  double width = 0;
  double height = 0;
  double devicePixelRatio = 1.0;
};
