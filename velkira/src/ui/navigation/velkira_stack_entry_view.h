#pragma once
// One entry of a stack screen: the entry's widget fitted by its overflow
// behaviour, with its place in the stack (isTop, depth). A new top fades in
// and slides from 8 % of its width to the right over 200 ms (ease-out cubic).
#include <gtkmm/box.h>

#include <cstdint>
#include <memory>

#include "velkira/src/ui/navigation/velkira_stack_entry.h"
#include "velkira/src/ui/workspace/velkira_overflow_container.h"

class VelkiraStackEntryView : public Gtk::Box {
 public:
  explicit VelkiraStackEntryView(const VelkiraStackEntry& entry);
  ~VelkiraStackEntryView() override;

  std::uint64_t key() const { return key_; }
  Gtk::Widget* screen() const { return screen_; }
  bool isTop() const { return isTop_; }
  int depth() const { return depth_; }
  // Takes the entry's widget (taking it from wherever it stands) or a new one.
  void adopt(const VelkiraStackEntry& entry);
  // Lets the widget go (unparented, still alive through its entry).
  void release();
  void setPlace(bool isTop, int depth, bool animate);
  // 0..1 of the entry animation (1 when settled).
  double progress() const { return progress_; }

  // The entry view a widget stands in, or none.
  static VelkiraStackEntryView* of(const Gtk::Widget& widget);

 private:
  void startAnimation();
  void applyProgress();
  std::uint64_t key_;
  Gtk::Widget* screen_ = nullptr;
  std::shared_ptr<void> owner_;
  std::unique_ptr<VelkiraOverflowContainer> fit_;
  VelkiraOverflowBehavior behavior_ = VelkiraOverflowBehavior::none;
  bool isTop_ = false;
  int depth_ = 0;
  double progress_ = 1;
  gint64 startUs_ = 0;
  guint tick_ = 0;
};
