#pragma once
// A row of controls that wraps onto further lines when they do not fit the
// width it gets: each line aligned to the end (or to the start), each
// control centred across its line. Its least width is its widest control's, so it never forces its
// parent wider than that; its height follows the lines the width makes.
#include <gtkmm/container.h>

#include <vector>

class VelkiraWrapBox : public Gtk::Container {
 public:
  enum class LineAlign { start, end };

  explicit VelkiraWrapBox(int spacing = 8, int lineSpacing = 8, LineAlign align = LineAlign::end);
  ~VelkiraWrapBox() override;

  // How many lines the children took at the last allocation.
  int lineCount() const { return lines_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;

 private:
  struct Placed {
    Gtk::Widget* widget;
    int width, height, line;
  };
  // The visible children laid out in lines for width, and each line's height.
  std::vector<Placed> layout(int width, std::vector<int>& lineHeights) const;

  int spacing_;
  int lineSpacing_;
  LineAlign align_;
  std::vector<Gtk::Widget*> children_;
  int lines_ = 0;
};
