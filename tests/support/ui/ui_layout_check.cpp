#include "tests/support/ui/ui_layout_check.h"

#include <gtk/gtk.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "tests/support/ui/ui_find.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"
#include "velkira/src/ui/workspace/velkira_workspace_pane.h"

namespace testing_support {

namespace {

std::vector<LayoutAllowance*>& allowances() {
  static std::vector<LayoutAllowance*> list;
  return list;
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
};

Rect intersect(const Rect& a, const Rect& b) {
  Rect r;
  r.x = std::max(a.x, b.x);
  r.y = std::max(a.y, b.y);
  r.w = std::min(a.right(), b.right()) - r.x;
  r.h = std::min(a.bottom(), b.bottom()) - r.y;
  return r;
}

bool contains(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

std::string str(const Rect& r) {
  return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y);
}

bool shown(GtkWidget* w) {
  return gtk_widget_get_mapped(w) && gtk_widget_get_allocated_width(w) > 0 &&
         gtk_widget_get_allocated_height(w) > 0;
}

// The widget's allocation in the coordinates of the toplevel window.
std::optional<Rect> rectIn(GtkWidget* w, GtkWidget* top) {
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y)) return std::nullopt;
  return Rect{x, y, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
}

std::vector<GtkWidget*> childrenOf(GtkWidget* w) {
  std::vector<GtkWidget*> out;
  if (GTK_IS_CONTAINER(w)) {
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* child, gpointer data) {
          static_cast<std::vector<GtkWidget*>*>(data)->push_back(child);
        },
        &out);
  }
  return out;
}

// gtkmm derives a type for each class it wraps ("gtkmm__GtkLabel"): the
// GTK name reads better and is what tests match.
std::string typeNameOf(GtkWidget* w) {
  std::string name = G_OBJECT_TYPE_NAME(w);
  const std::string prefix = "gtkmm__";
  if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
  return name;
}

std::string pathOf(GtkWidget* w, GtkWidget* top) {
  std::vector<std::string> parts;
  for (GtkWidget* cur = w; cur; cur = gtk_widget_get_parent(cur)) {
    std::string part = typeNameOf(cur);
    const char* name = gtk_widget_get_name(cur);
    if (name && G_OBJECT_TYPE_NAME(cur) != std::string(name)) part += std::string("#") + name;
    if (GtkWidget* parent = gtk_widget_get_parent(cur)) {
      auto siblings = childrenOf(parent);
      if (siblings.size() > 1) {
        auto it = std::find(siblings.begin(), siblings.end(), cur);
        part += "[" + std::to_string(it - siblings.begin()) + "]";
      }
    }
    parts.push_back(part);
    if (cur == top) break;
  }
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!out.empty()) out += "/";
    out += *it;
  }
  return out;
}

std::string nameOfWidget(GtkWidget* w) {
  return accessibleName(*Glib::wrap(w));
}

// Parts of a composite control (a combo box's button, a file chooser button's
// inner widgets) are not controls of their own: the composite is named.
bool insideComposite(GtkWidget* w) {
  for (GtkWidget* p = gtk_widget_get_parent(w); p; p = gtk_widget_get_parent(p)) {
    if (GTK_IS_COMBO_BOX(p) || GTK_IS_FILE_CHOOSER_BUTTON(p) || GTK_IS_SCALE_BUTTON(p) ||
        GTK_IS_APP_CHOOSER_BUTTON(p) || GTK_IS_FONT_BUTTON(p) || GTK_IS_COLOR_BUTTON(p) ||
        GTK_IS_STACK_SWITCHER(p)) {
      return true;
    }
  }
  return false;
}

bool rowActivates(GtkWidget* w) {
  if (!GTK_IS_LIST_BOX_ROW(w) || !gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(w))) {
    return false;
  }
  GtkWidget* list = gtk_widget_get_parent(w);
  if (!GTK_IS_LIST_BOX(list)) return false;
  guint id = g_signal_lookup("row-activated", GTK_TYPE_LIST_BOX);
  return g_signal_has_handler_pending(list, id, 0, FALSE) ||
         g_signal_has_handler_pending(w, g_signal_lookup("activate", GTK_TYPE_LIST_BOX_ROW), 0,
                                      FALSE);
}

bool interactive(GtkWidget* w) {
  if (insideComposite(w)) return false;
  if (GTK_IS_SCROLLBAR(w)) return false;
  return GTK_IS_BUTTON(w) || GTK_IS_SWITCH(w) || GTK_IS_ENTRY(w) || GTK_IS_COMBO_BOX(w) ||
         GTK_IS_RANGE(w) || rowActivates(w);
}

bool hasPrivateUse(const std::string& text) {
  const char* p = text.c_str();
  if (!g_utf8_validate(p, -1, nullptr)) return false;
  for (; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c >= 0xE000 && c <= 0xF8FF) return true;
  }
  return false;
}

std::string escaped(const std::string& text) {
  std::string out;
  const char* p = text.c_str();
  if (!g_utf8_validate(p, -1, nullptr)) return text;
  for (; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c >= 0xE000 && c <= 0xF8FF) {
      char buf[16];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      char buf[8];
      int n = g_unichar_to_utf8(c, buf);
      out.append(buf, n);
    }
  }
  return out;
}

bool englishDefault(std::string text) {
  static const std::set<std::string> defaults = {"Cancel", "OK", "Ok", "Close", "Open", "Save"};
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.erase(0, 1);
  return defaults.count(text) > 0;
}

// What holds a widget and may not be overflowed: the nearest workspace pane,
// side sheet, or dialog or bottom sheet surface. None past a scrolled window:
// what scrolls may reach past its viewport.
GtkWidget* holderOf(GtkWidget* w, GtkWidget* top, bool& scrolls) {
  scrolls = false;
  for (GtkWidget* p = gtk_widget_get_parent(w); p && p != top; p = gtk_widget_get_parent(p)) {
    if (GTK_IS_SCROLLED_WINDOW(p) || GTK_IS_VIEWPORT(p) || GTK_IS_LAYOUT(p)) {
      scrolls = true;
      return nullptr;
    }
    Gtk::Widget* wrapped = Glib::wrap(p);
    if (dynamic_cast<VelkiraWorkspacePane*>(wrapped) || dynamic_cast<VelkiraSideSheet*>(wrapped)) {
      return p;
    }
    if (auto* layer = dynamic_cast<VelkiraModalLayer*>(wrapped)) {
      GtkWidget* surface = layer->surface().gobj();
      if (surface != w && gtk_widget_is_ancestor(w, surface)) return surface;
      return nullptr;
    }
  }
  return nullptr;
}

// The part of a widget that can be seen: its rectangle cut to every scrolled
// window around it.
Rect visiblePart(GtkWidget* w, GtkWidget* top, Rect r) {
  for (GtkWidget* p = gtk_widget_get_parent(w); p && p != top; p = gtk_widget_get_parent(p)) {
    if (GTK_IS_SCROLLED_WINDOW(p)) {
      if (auto pr = rectIn(p, top)) r = intersect(r, *pr);
    }
  }
  return r;
}

// A layer over the page whose purpose is to cover it: a dialog or bottom
// sheet over its barrier, or a side sheet.
bool coveringLayer(GtkWidget* w) {
  Gtk::Widget* wrapped = Glib::wrap(w);
  return dynamic_cast<VelkiraModalLayer*>(wrapped) || dynamic_cast<VelkiraSideSheet*>(wrapped);
}

// One widget in a covering layer that the other stands outside of: what the
// layer covers is out of reach on purpose.
bool layerCovers(GtkWidget* a, GtkWidget* b) {
  for (GtkWidget* w : {a, b}) {
    GtkWidget* other = (w == a) ? b : a;
    for (GtkWidget* p = w; p; p = gtk_widget_get_parent(p)) {
      if (coveringLayer(p) && !gtk_widget_is_ancestor(other, p)) return true;
    }
  }
  return false;
}

class Checker {
 public:
  Checker(GtkWidget* root) : root_(root), top_(gtk_widget_get_toplevel(root)) {
    if (!gtk_widget_is_toplevel(top_)) top_ = root;
    windowRect_ = Rect{0, 0, gtk_widget_get_allocated_width(top_),
                       gtk_widget_get_allocated_height(top_)};
  }

  std::vector<LayoutFault> run() {
    visit(root_, false);
    checkOverlaps();
    return faults_;
  }

 private:
  void add(LayoutFaultKind kind, GtkWidget* w, std::string detail) {
    faults_.push_back({kind, pathOf(w, top_), escaped(nameOfWidget(w)), std::move(detail)});
  }

  void visit(GtkWidget* w, bool parentOutside) {
    if (!shown(w)) return;
    bool outside = parentOutside;
    if (w != top_) {
      auto r = rectIn(w, top_);
      if (r) {
        if (!parentOutside) outside = checkOutside(w, *r);
        if (GTK_IS_LABEL(w)) checkLabel(w);
        if (interactive(w)) {
          checkName(w);
          Rect seen = visiblePart(w, top_, *r);
          if (!seen.empty()) controls_.push_back({w, seen});
        }
      }
    }
    // A collapsed expander leaves its content mapped but neither allocates
    // nor draws it: only its title shows.
    if (GTK_IS_EXPANDER(w) && !gtk_expander_get_expanded(GTK_EXPANDER(w))) {
      if (GtkWidget* title = gtk_expander_get_label_widget(GTK_EXPANDER(w))) visit(title, outside);
      return;
    }
    for (GtkWidget* child : childrenOf(w)) visit(child, outside);
  }

  bool checkOutside(GtkWidget* w, const Rect& r) {
    // GTK allocates an empty widget (nothing to show, no minimum) one pixel,
    // even at the window's edge: nothing of it shows.
    int minW = 0, minH = 0;
    gtk_widget_get_preferred_width(w, &minW, nullptr);
    gtk_widget_get_preferred_height(w, &minH, nullptr);
    if ((r.w <= 1 && minW == 0) || (r.h <= 1 && minH == 0)) return false;
    bool scrolls = false;
    GtkWidget* holder = holderOf(w, top_, scrolls);
    if (scrolls) return false;
    if (!contains(windowRect_, r)) {
      add(LayoutFaultKind::outside, w,
          "at " + str(r) + ", outside the window " + str(windowRect_));
      return true;
    }
    if (holder) {
      auto hr = rectIn(holder, top_);
      if (hr && !contains(*hr, r)) {
        add(LayoutFaultKind::outside, w,
            "at " + str(r) + ", outside its " + typeNameOf(holder) + " at " + str(*hr));
        return true;
      }
    }
    return false;
  }

  void checkLabel(GtkWidget* w) {
    GtkLabel* label = GTK_LABEL(w);
    std::string text = gtk_label_get_text(label);
    if (text.empty()) return;
    if (englishDefault(text)) {
      add(LayoutFaultKind::englishDefault, w, "shows GTK's English \"" + text + "\"");
    }
    if (gtk_label_get_angle(label) != 0.0) return;
    // A label's minimum size is what it needs to show its text whole, or,
    // when it ellipsizes or wraps, the least it can show it in: allocated
    // less, GTK draws it cut. (The widget's margins are part of its request,
    // not of its allocation.)
    int margins = gtk_widget_get_margin_start(w) + gtk_widget_get_margin_end(w);
    int vmargins = gtk_widget_get_margin_top(w) + gtk_widget_get_margin_bottom(w);
    int minW = 0, natW = 0;
    gtk_widget_get_preferred_width(w, &minW, &natW);
    int width = gtk_widget_get_allocated_width(w);
    int height = gtk_widget_get_allocated_height(w);
    std::string shortText = text;
    if (g_utf8_strlen(text.c_str(), -1) > 60) {
      gchar* head = g_utf8_substring(text.c_str(), 0, 60);
      shortText = std::string(head) + "…";
      g_free(head);
    }
    const std::string shownText = "\"" + escaped(shortText) + "\"";
    if (width < minW - margins) {
      add(LayoutFaultKind::clippedText, w,
          shownText + " allocated " + std::to_string(width) + " px wide, needs " +
              std::to_string(minW - margins));
      return;
    }
    int minH = 0, natH = 0;
    gtk_widget_get_preferred_height_for_width(w, width + margins, &minH, &natH);
    if (height < minH - vmargins) {
      add(LayoutFaultKind::clippedText, w,
          shownText + " allocated " + std::to_string(height) + " px high, needs " +
              std::to_string(minH - vmargins));
      return;
    }
  }

  void checkName(GtkWidget* w) {
    std::string name = nameOfWidget(w);
    if (name.empty()) {
      add(LayoutFaultKind::unnamed, w, "an interactive widget without an accessible name");
    } else if (hasPrivateUse(name)) {
      add(LayoutFaultKind::unnamed, w,
          "named by a private-use glyph \"" + escaped(name) + "\", not by words");
    } else if (englishDefault(name)) {
      add(LayoutFaultKind::englishDefault, w, "named by GTK's English \"" + name + "\"");
    }
  }

  void checkOverlaps() {
    for (size_t i = 0; i < controls_.size(); ++i) {
      for (size_t j = i + 1; j < controls_.size(); ++j) {
        GtkWidget* a = controls_[i].first;
        GtkWidget* b = controls_[j].first;
        if (gtk_widget_is_ancestor(a, b) || gtk_widget_is_ancestor(b, a)) continue;
        Rect both = intersect(controls_[i].second, controls_[j].second);
        if (both.empty()) continue;
        if (layerCovers(a, b)) continue;
        add(LayoutFaultKind::overlap, b,
            "covers " + pathOf(a, top_) + " (\"" + escaped(nameOfWidget(a)) + "\") over " +
                str(both));
      }
    }
  }

  GtkWidget* root_;
  GtkWidget* top_;
  Rect windowRect_;
  std::vector<std::pair<GtkWidget*, Rect>> controls_;
  std::vector<LayoutFault> faults_;
};

}  // namespace

const char* nameOf(LayoutFaultKind kind) {
  switch (kind) {
    case LayoutFaultKind::clippedText: return "text cut off";
    case LayoutFaultKind::outside: return "outside its holder";
    case LayoutFaultKind::overlap: return "overlapping controls";
    case LayoutFaultKind::unnamed: return "no accessible name";
    case LayoutFaultKind::englishDefault: return "English GTK default";
  }
  return "?";
}

std::vector<LayoutFault> layoutFaults(Gtk::Widget& root) {
  return Checker(root.gobj()).run();
}

std::string describe(const std::vector<LayoutFault>& faults) {
  std::string out;
  for (const auto& f : faults) {
    out += std::string("  ") + nameOf(f.kind) + ": " + f.path + " \"" + f.name + "\": " +
           f.detail + "\n";
  }
  return out;
}

::testing::AssertionResult layoutIsClean(Gtk::Widget& root) {
  std::vector<LayoutFault> left;
  for (auto& f : layoutFaults(root)) {
    bool excused = std::any_of(allowances().begin(), allowances().end(),
                               [&](LayoutAllowance* a) { return a->excuses(f); });
    if (!excused) left.push_back(std::move(f));
  }
  if (left.empty()) return ::testing::AssertionSuccess();
  std::string report = "layout faults of " + typeNameOf(root.gobj()) + " (" +
                       std::to_string(root.get_allocated_width()) + "x" +
                       std::to_string(root.get_allocated_height()) + "):\n" + describe(left);
  for (LayoutAllowance* a : allowances()) report += "  (excused elsewhere: " + a->reason() + ")\n";
  return ::testing::AssertionFailure() << report;
}

LayoutAllowance::LayoutAllowance(LayoutFaultKind kind, std::string part, std::string reason)
    : kind_(kind), part_(std::move(part)), reason_(std::move(reason)) {
  allowances().push_back(this);
}

LayoutAllowance::~LayoutAllowance() {
  auto& list = allowances();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool LayoutAllowance::excuses(const LayoutFault& fault) const {
  return fault.kind == kind_ && (fault.path.find(part_) != std::string::npos ||
                                 fault.name.find(part_) != std::string::npos);
}

}  // namespace testing_support
