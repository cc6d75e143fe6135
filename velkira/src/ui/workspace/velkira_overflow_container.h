#pragma once
// Fits a screen into the space it gets by its overflow behaviour: as it is,
// in a scroll view, or scaled down from its design size. GTK 3 cannot scale
// a widget tree, so a scaled child applies the factor to its own sizes: it
// implements VelkiraScalable (the dialer sets its CSS sizes and fonts times
// the factor); a child that does not is laid out at the scaled size.
#include <gtkmm/container.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>

#include "velkira/src/ui/workspace/velkira_overflow_fit.h"

class VelkiraScalable {
 public:
  virtual ~VelkiraScalable() = default;
  // The factor the content is drawn at (1 = its design size); called before
  // the content is allocated whenever it changes.
  virtual void setContentScale(double factor) = 0;
};

class VelkiraOverflowContainer : public Gtk::Container {
 public:
  // child: not owned; it becomes this container's (or its scroll view's) child.
  VelkiraOverflowContainer(Gtk::Widget& child, VelkiraOverflowBehavior behavior,
                           std::optional<VelkiraDesignSize> designSize = std::nullopt);
  ~VelkiraOverflowContainer() override;

  Gtk::Widget& content() { return *child_; }
  bool holds() const { return child_ != nullptr; }
  VelkiraOverflowBehavior behavior() const { return behavior_; }
  // The last fit (after an allocation).
  const VelkiraOverflowFit& fit() const { return fit_; }
  // Hands the child back (unparents it) so it can move to another place.
  void releaseChild();

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  Gtk::Widget* direct() const;
  Gtk::Widget* child_;
  VelkiraOverflowBehavior behavior_;
  std::optional<VelkiraDesignSize> design_;
  std::unique_ptr<Gtk::ScrolledWindow> scroller_;
  VelkiraOverflowFit fit_;
  double appliedScale_ = 0;
};
