// A list's cells whose default action is "activate": on a renderer of the
// list's own class (a text one, one that only draws, and two texts sharing
// a column), a cell's first action is "activate" and working it activates
// its own row and column; "expand or contract" and "edit" stay behind it.
// The toolkit's own text renderer is refused and its cells keep the
// toolkit's order.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/widgets/velkira_cell_activation.h"

namespace {

using testing_support::ensureUi;

class OwnText : public Gtk::CellRendererText {
 public:
  OwnText() : Glib::ObjectBase(typeid(OwnText)), Gtk::CellRendererText() {}
};

class OwnDrawn : public Gtk::CellRenderer {
 public:
  OwnDrawn() : Glib::ObjectBase(typeid(OwnDrawn)), Gtk::CellRenderer() {}
};

std::vector<std::string> actionsOf(AtkObject* cell) {
  std::vector<std::string> out;
  if (!ATK_IS_ACTION(cell)) return out;
  AtkAction* action = ATK_ACTION(cell);
  for (int i = 0; i < atk_action_get_n_actions(action); ++i) {
    const char* name = atk_action_get_name(action, i);
    out.push_back(name ? name : "");
  }
  return out;
}

struct Activation {
  int row = -1;
  int column = -1;
};

// A list of three names in four columns: a text renderer of its own, a
// drawn one, two texts of its own sharing a column, and the toolkit's text.
struct List {
  List() {
    record.add(text);
    store = Gtk::ListStore::create(record);
    for (const char* each : {"Ana", "Beto", "Carla"}) (*store->append())[text] = each;
    view.set_model(store);
    auto column = [&](std::vector<Gtk::CellRenderer*> cells) {
      auto* c = Gtk::make_managed<Gtk::TreeViewColumn>();
      for (Gtk::CellRenderer* cell : cells) {
        c->pack_start(*cell, true);
        if (auto* t = dynamic_cast<Gtk::CellRendererText*>(cell)) {
          c->add_attribute(t->property_text(), text);
        }
      }
      view.append_column(*c);
    };
    column({&ownText});
    column({&ownDrawn});
    column({&pairFirst, &pairSecond});
    column({&stockText});
    view.set_headers_visible(false);
    view.signal_row_activated().connect(
        [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column) {
          activations.push_back({path[0], indexOf(column)});
        });
    window.show(view);
    window.settle();
  }
  int indexOf(Gtk::TreeViewColumn* column) {
    for (int i = 0; i < static_cast<int>(view.get_columns().size()); ++i) {
      if (view.get_column(i) == column) return i;
    }
    return -1;
  }
  // The accessible of the cell at row and column (in a column of two
  // renderers: its child of that place).
  AtkObject* cellAt(int row, int column, int inColumn = -1) {
    AtkObject* tree = gtk_widget_get_accessible(GTK_WIDGET(view.gobj()));
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(tree), row, column);
    if (!cell) return nullptr;
    g_object_unref(cell);  // the tree keeps it
    if (inColumn < 0) return cell;
    AtkObject* child = atk_object_ref_accessible_child(cell, inColumn);
    if (child) g_object_unref(child);
    return child;
  }

  Gtk::TreeModelColumnRecord record;
  Gtk::TreeModelColumn<Glib::ustring> text;
  Glib::RefPtr<Gtk::ListStore> store;
  OwnText ownText, pairFirst, pairSecond;
  OwnDrawn ownDrawn;
  Gtk::CellRendererText stockText;
  Gtk::TreeView view;
  testing_support::UiWindow window{640, 480};
  std::vector<Activation> activations;
};

class CellActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    list = std::make_unique<List>();
  }
  std::unique_ptr<List> list;
};

TEST_F(CellActivationTest, AnOwnRenderersCellsActivateByTheirDefaultAction) {
  for (Gtk::CellRenderer* each : std::initializer_list<Gtk::CellRenderer*>{
           &list->ownText, &list->ownDrawn, &list->pairFirst, &list->pairSecond}) {
    EXPECT_TRUE(VelkiraCellActivation::activateFirst(*each));
  }
  struct Case {
    const char* what;
    int row, column, inColumn;
  };
  const Case cases[] = {
      {"a text cell", 1, 0, -1},
      {"a drawn cell", 2, 1, -1},
      {"the first of two texts in a column", 0, 2, 0},
      {"the second of two texts in a column", 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AtkObject* cell = list->cellAt(c.row, c.column, c.inColumn);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(actionsOf(cell),
              (std::vector<std::string>{"activate", "expand or contract", "edit"}));
    list->activations.clear();
    ASSERT_TRUE(atk_action_do_action(ATK_ACTION(cell), 0));
    list->window.settle();
    ASSERT_EQ(list->activations.size(), 1u);
    EXPECT_EQ(list->activations[0].row, c.row);
    EXPECT_EQ(list->activations[0].column, c.column);
    // The others still do theirs: a flat list's row has nothing to expand.
    list->activations.clear();
    atk_action_do_action(ATK_ACTION(cell), 1);
    list->window.settle();
    EXPECT_TRUE(list->activations.empty());
  }
  // The cells of the column of the toolkit's own renderer are left alone.
  AtkObject* stock = list->cellAt(1, 3);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(actionsOf(stock), (std::vector<std::string>{"expand or contract", "edit", "activate"}));
}

TEST_F(CellActivationTest, TheToolkitsOwnRendererIsRefused) {
  EXPECT_FALSE(VelkiraCellActivation::activateFirst(list->stockText));
  AtkObject* stock = list->cellAt(0, 3);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(actionsOf(stock), (std::vector<std::string>{"expand or contract", "edit", "activate"}));
}

}  // namespace
