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
  // At most fraction x the height of the window the bin stands in (none: no cap).
  void setMaxHeightFraction(std::optional<double> fraction);
  // The cap in force now, in px.
  std::optional<int> maxHeight() const;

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
  std::optional<double> maxHeightFraction_;
  int minWidth_ = 0;
};
