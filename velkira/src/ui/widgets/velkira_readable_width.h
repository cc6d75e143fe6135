#pragma once
// The column of a form or a settings list: at most kMaxWidth wide, centred
// in a wider pane, so that its fields keep a readable length on a wide window
// instead of stretching across it. Narrower panes give it their whole width.
//
//   scroller_.add(width_);  // VelkiraReadableWidth width_;
//   width_.add(form_);      // the form's margins lie inside the column
#include "velkira/src/ui/widgets/velkira_constrained_bin.h"

class VelkiraReadableWidth : public VelkiraConstrainedBin {
 public:
  static constexpr int kMaxWidth = 760;

  VelkiraReadableWidth() { setMaxWidth(kMaxWidth); }
};
