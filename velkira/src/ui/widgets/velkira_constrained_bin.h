#pragma once
// A bin that caps its child's size: at most maxWidth wide and maxHeight high
// (each optional), and at least minWidth wide. Gives a dialog its width range
// and a bottom sheet its share of the window, inside which the child scrolls.
#include <gtkmm/bin.h>

#include <optional>

class VelkiraConstrainedBin : public Gtk::Bin {
 public:
  VelkiraConstrainedBin();

  void setMaxWidth(std::optional<int> width);
  void setMaxHeight(std::optional<int> height);
  void setMinWidth(int width);
  // The same from inside a parent's size allocation, which re-measures anyway.
  // Returns whether it changed (the caller then queues a new measure).
  bool setMaxHeightInLayout(int height) {
    bool changed = maxHeight_ != height;
    maxHeight_ = height;
    return changed;
  }
  std::optional<int> maxHeight() const { return maxHeight_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void clampWidth(int& minimum, int& natural) const;
  void clampHeight(int& minimum, int& natural) const;
  std::optional<int> maxWidth_;
  std::optional<int> maxHeight_;
  int minWidth_ = 0;
};
