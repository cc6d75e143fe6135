/*
 * Shows the address book in a tree view whose model holds only row numbers; the cells look their
 * texts up in directory_ as they are drawn. A change of the contacts or accounts goes through
 * retake, which builds a new directory beside the shown one, then take, which swaps it in, and
 * refilter, which gives the view a model of the rows that pass the search. Typing goes straight to
 * refilter. The model, shown_ and shownRows_ all describe one directory_, so they have to be
 * replaced together. Clicks and keys lead back from a view path to a directory row, and by its id
 * to the contact itself.
 */
#include "src/features/contacts/widgets/contacts_screen.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/cellareabox.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/tooltip.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/theme/velkira_fonts.h"
#include "velkira/src/ui/theme/velkira_stylesheet.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_cell_activation.h"
#include "velkira/src/ui/widgets/velkira_row_numbers_model.h"
#include "velkira/src/ui/widgets/velkira_search_escape.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kPersonAdd{0xE7FE};
constexpr VelkiraIcon kDialpad{0xE0BC};

// A row: 8 above and below a 40 px avatar, 16 to the sides, 12 between the
// avatar and the texts; the icon button at the end is 40 px wide.
constexpr int kRowHeight = 56;
constexpr int kInset = 16;
constexpr int kAvatar = 40;
// 16 + 40 + 12 = 68 px.
constexpr int kAvatarColumn = kInset + kAvatar + 12;
constexpr int kButton = 40;
// The inset at the row's end belongs to this column (40 + 16 = 56 px), so a click there counts as
// one on the button.
constexpr int kToDialerColumn = kButton + kInset;
constexpr double kIconSize = 22;

// Rows made per step of the main loop: a few milliseconds' work.
constexpr std::size_t kRowsPerStep = 4000;

void installStyle() {
  static bool installed = false;
  installStylesheetOnce(installed,
                        "treeview.tavrin-contacts { -GtkTreeView-vertical-separator: 0;"
                        " -GtkTreeView-horizontal-separator: 0; -GtkTreeView-grid-line-width: 1;"
                        " background-color: transparent; }"
                        "treeview.tavrin-contacts:selected { background-color: transparent; }"
                        "treeview.tavrin-contacts.view:hover { background-color: transparent; }");
}

Gdk::RGBA themeColor(Gtk::Widget& widget, const char* name, const char* fallback) {
  Gdk::RGBA c;
  // The lookup fails when the theme in use does not define the name; the fallback then keeps the
  // avatar readable.
  if (!widget.get_style_context()->lookup_color(name, c)) c.set(fallback);
  return c;
}

// A cell of one width and the row's height, whatever it shows.
template <typename Base, int Width>
class FixedSizeCell : public Base {
 protected:
  void get_preferred_width_vfunc(Gtk::Widget&, int& minimum, int& natural) const override {
    minimum = natural = Width;
  }
  void get_preferred_height_vfunc(Gtk::Widget&, int& minimum, int& natural) const override {
    minimum = natural = kRowHeight;
  }
  // GTK may ask for the height at a given width as well, and a text cell would answer from its
  // text; the same answer here keeps the rows equal.
  void get_preferred_height_for_width_vfunc(Gtk::Widget&, int, int& minimum,
                                            int& natural) const override {
    minimum = natural = kRowHeight;
  }
};

// The round avatar with the name's initial; drawn only, so it has no name
// of its own.
class AvatarRenderer : public FixedSizeCell<Gtk::CellRenderer, kAvatarColumn> {
 public:
  // The type id gives the class a GType of its own, which gtkmm needs for the overridden vfuncs to
  // be called.
  AvatarRenderer() : Glib::ObjectBase(typeid(AvatarRenderer)) {}
  // One renderer draws the avatars of all rows: the column's cell data function puts the row's
  // initial here before it is drawn.
  std::string initial;

 protected:
  void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                    const Gdk::Rectangle&, const Gdk::Rectangle& cell,
                    Gtk::CellRendererState) override {
    // The centre lies 16 + 20 = 36 px from the cell's left edge, which leaves the 12 px gap to the
    // texts on the right.
    const double cx = cell.get_x() + kInset + kAvatar / 2.0;
    const double cy = cell.get_y() + cell.get_height() / 2.0;
    const Gdk::RGBA fill = themeColor(widget, "velkira_primary_container", "#d1e4ff");
    const Gdk::RGBA ink = themeColor(widget, "velkira_on_primary_container", "#001d36");
    cr->save();
    cr->arc(cx, cy, kAvatar / 2.0, 0, 2 * M_PI);
    cr->set_source_rgba(fill.get_red(), fill.get_green(), fill.get_blue(), fill.get_alpha());
    cr->fill();
    auto layout = widget.create_pango_layout(initial);
    Pango::AttrList attrs;
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
    attrs.insert(weight);
    layout->set_attributes(attrs);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    // Whole pixels keep the letter sharp; half of an odd width would blur it.
    cr->move_to(std::round(cx - w / 2.0), std::round(cy - h / 2.0));
    cr->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), ink.get_alpha());
    layout->show_in_cairo_context(cr);
    cr->restore();
  }
};

// The icon button at a row's end. A text cell whose text is its name
// ("Llevar al teclado"), which assistive technology reads, while what is
// drawn is the dial pad's glyph.
class ToDialerRenderer : public FixedSizeCell<Gtk::CellRendererText, kToDialerColumn> {
 public:
  ToDialerRenderer() : Glib::ObjectBase(typeid(ToDialerRenderer)) {
    property_text() = ContactsScreenModel::kToDialer;
  }

 protected:
  void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                    const Gdk::Rectangle&, const Gdk::Rectangle& cell,
                    Gtk::CellRendererState) override {
    auto layout = widget.create_pango_layout(kDialpad.text());
    Pango::FontDescription font;
    font.set_family(VelkiraFonts::kSymbolsRounded);
    // An absolute size is in Pango units and does not follow the font resolution: 22 * 1024 =
    // 22528 for 22 px.
    font.set_absolute_size(kIconSize * PANGO_SCALE);
    layout->set_font_description(font);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    // Centred in the 40 px of the button, not in the 56 px of the column.
    const double cx = cell.get_x() + kButton / 2.0;
    const double cy = cell.get_y() + cell.get_height() / 2.0;
    const Gdk::RGBA ink = widget.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    cr->save();
    cr->move_to(std::round(cx - w / 2.0), std::round(cy - h / 2.0));
    cr->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), ink.get_alpha());
    layout->show_in_cairo_context(cr);
    cr->restore();
  }
};

// The name and the line below it: text cells of the list's own class, so
// that their accessibles can be the list's (see the constructor).
class RowTextRenderer : public Gtk::CellRendererText {
 public:
  RowTextRenderer() : Glib::ObjectBase(typeid(RowTextRenderer)), Gtk::CellRendererText() {}
};

}  // namespace

// One cell of each kind serves every row. The cell data functions write a row's values into it
// just before use, so what it holds at other times belongs to no particular row.
struct ContactsScreen::Renderers {
  AvatarRenderer avatar;
  RowTextRenderer name, subtitle;
  ToDialerRenderer toDialer;
};

ContactsScreen::ContactsScreen(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      directory_(std::make_shared<const ContactsDirectory>()),
      addIcon_(kPersonAdd, 20),
      renderers_(std::make_unique<Renderers>()),
      scope_(container) {
  installStyle();
  search_.set_placeholder_text(ContactsScreenModel::kSearchHint);
  VelkiraAccessible::setName(search_, ContactsScreenModel::kSearchHint);
  search_.set_hexpand(true);
  VelkiraSearchEscape::attach(search_);
  addLabel_.set_text(ContactsScreenModel::kAdd);
  addBox_.pack_start(addIcon_, false, false);
  addBox_.pack_start(addLabel_, false, false);
  add_.add(addBox_);
  VelkiraAccessible::setName(add_, ContactsScreenModel::kAdd);
  add_.signal_clicked().connect([this] { openEditor(std::nullopt); });
  filters_ =
      std::make_unique<CollapsibleFilters>(search_, nullptr, std::vector<Gtk::Widget*>{&add_}, 0);
  // The block brings its own inset (16 to the sides, 8 above).
  filters_->set_margin_bottom(8);
  pack_start(*filters_, false, false);

  empty_.set_margin_top(48);
  empty_.get_style_context()->add_class("dim-label");
  // refilter decides whether this label shows; show_all at the end of the constructor must not.
  empty_.set_no_show_all(true);
  pack_start(empty_, false, false);

  // The list: one height for every row lets the view place any row without
  // measuring the others.
  Renderers& r = *renderers_;
  view_.get_style_context()->add_class("tavrin-contacts");
  view_.set_headers_visible(false);
  view_.set_enable_search(false);  // the search block is the search
  view_.set_activate_on_single_click(true);
  view_.set_grid_lines(Gtk::TREE_VIEW_GRID_LINES_HORIZONTAL);
  view_.get_selection()->set_mode(Gtk::SELECTION_NONE);
  VelkiraAccessible::setName(view_, ContactsScreenModel::kTitle);
  // Assistive technology's default action on a cell does what a click there
  // does (the toolkit's first action would expand the row).
  for (Gtk::CellRenderer* each :
       std::initializer_list<Gtk::CellRenderer*>{&r.avatar, &r.name, &r.subtitle, &r.toDialer}) {
    VelkiraCellActivation::activateFirst(*each);
  }

  auto* avatarColumn = Gtk::make_managed<Gtk::TreeViewColumn>();
  avatarColumn->pack_start(r.avatar, false);
  avatarColumn->set_cell_data_func(
      r.avatar, [this](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
        // The value in the model is a row of directory_, not a place in the view. A number outside
        // the directory gives a blank cell.
        const auto i = rowAt(it);
        renderers_->avatar.initial = i ? directory_->rows()[*i].avatar : "";
      });
  avatarColumn->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  avatarColumn->set_fixed_width(kAvatarColumn);
  view_.append_column(*avatarColumn);

  // Name above, number (and line) below, meeting at the row's middle.
  auto area = Gtk::CellAreaBox::create();
  area->set_orientation(Gtk::ORIENTATION_VERTICAL);
  r.name.property_ellipsize() = Pango::ELLIPSIZE_END;
  r.name.property_weight() = Pango::WEIGHT_SEMIBOLD;
  r.name.property_yalign() = 1.0;
  r.name.set_padding(0, 0);
  r.subtitle.property_ellipsize() = Pango::ELLIPSIZE_END;
  r.subtitle.property_yalign() = 0.0;
  r.subtitle.set_padding(0, 1);
  area->pack_start(r.name, true, true, false);
  area->pack_start(r.subtitle, true, true, false);
  // A column takes its cell area only when it is made, and the default one sets cells side by
  // side; hence the vertical area is passed in here. Managed, the column belongs to the view once
  // appended.
  contactColumn_ =
      Gtk::manage(Glib::wrap(gtk_tree_view_column_new_with_area(GTK_CELL_AREA(area->gobj()))));
  contactColumn_->set_cell_data_func(
      r.name, [this](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
        const auto i = rowAt(it);
        renderers_->name.property_text() = i ? directory_->rows()[*i].name : "";
      });
  contactColumn_->set_cell_data_func(
      r.subtitle, [this](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
        const auto i = rowAt(it);
        renderers_->subtitle.property_text() = i ? directory_->rows()[*i].subtitle : "";
      });
  contactColumn_->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  contactColumn_->set_fixed_width(120);
  // 120 px is the least; the column takes what the other two leave, so a view 400 px wide gives it
  // 400 - 68 - 56 = 276.
  contactColumn_->set_expand(true);
  view_.append_column(*contactColumn_);

  toDialerColumn_ = Gtk::make_managed<Gtk::TreeViewColumn>();
  toDialerColumn_->pack_start(r.toDialer, false);
  toDialerColumn_->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  toDialerColumn_->set_fixed_width(kToDialerColumn);
  view_.append_column(*toDialerColumn_);
  // GTK requires fixed sizing of every column in this mode, so it is turned on after the three
  // columns are in.
  view_.set_fixed_height_mode(true);

  view_.signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column) {
        activated(path, column);
      });
  // The false connects onKey ahead of the tree view's own key handling, which would otherwise take
  // the arrows first.
  view_.signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e); }, false);
  view_.set_has_tooltip(true);
  view_.signal_query_tooltip().connect(
      [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        return onTooltip(x, y, keyboard, tooltip);
      });
  view_.signal_style_updated().connect([this] {
    // The number below the name in the dim text colour.
    Gdk::RGBA dim = view_.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    // The dim colour is derived from the theme's text colour, so it is worked out again at each
    // style change.
    dim.set_alpha(dim.get_alpha() * 0.7);
    renderers_->subtitle.property_foreground_rgba() = dim;
  });

  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(view_);
  scroller_.set_vexpand(true);
  pack_start(scroller_, true, true);

  show_all();
  search_.signal_changed().connect([this] { refilter(); });
  // Watched last, because retake can run through to refilter, which uses the filters, the empty
  // text, the scroller and the view. The accounts matter too, since a row's subtitle can name its
  // line.
  scope_.watch(contactsProvider, [this](const auto&) { retake(); });
  scope_.watch(accountsProvider, [this](const auto&) { retake(); });
}

ContactsScreen::~ContactsScreen() {
  // The idle handler holds this and must not run after the screen is gone. Without a model the
  // view has no rows left whose cells could ask for directory_ or renderers_ during destruction.
  buildStep_.disconnect();
  view_.unset_model();
}

// The contacts (or the lines they name) changed: the rows are made anew from
// them. A short directory is made at once; a long one a part per idle step
// of the main loop, read afresh from the provider at each step (a change of
// the contacts in between comes here first and starts over).
void ContactsScreen::retake() {
  platform::state::Container& c = scope_.container();
  // A build still under way is dropped first; otherwise two idle handlers would both advance
  // built_ over the same new directory.
  buildStep_.disconnect();
  building_ = std::make_shared<ContactsDirectory>(c.read(accountsProvider));
  built_ = 0;
  // Up to 4000 contacts, none included, fit in one step, so the result of buildStep is of no use
  // here. With 10000 the idle handler runs three times, ending at 4000, 8000 and 10000, while the
  // list goes on showing the old directory.
  if (c.read(contactsProvider).size() <= kRowsPerStep) {
    buildStep();
    return;
  }
  buildStep_ = Glib::signal_idle().connect([this] { return buildStep(); });
}

// Adds the next part and tells the main loop whether to call again: true keeps the idle handler,
// false ends it. built_ is both the count of rows made and the start of the next part.
bool ContactsScreen::buildStep() {
  const std::vector<Contact>& contacts = scope_.container().read(contactsProvider);
  const std::size_t to = std::min(contacts.size(), built_ + kRowsPerStep);
  building_->add(contacts, built_, to);
  built_ = to;
  if (built_ < contacts.size()) return true;
  take();
  return false;
}

// Every row of the new directory made: the list takes it in one step.
void ContactsScreen::take() {
  directory_ = std::move(building_);
  building_.reset();
  buildStep_.disconnect();
  query_.clear();
  // With the model gone, refilter cannot take its early way out. An unchanged search would
  // otherwise keep a model that counts the rows of the old directory.
  view_.unset_model();
  refilter();
}

// The search changed (or the rows did): which rows pass, and a model of
// them swapped in whole.
void ContactsScreen::refilter() {
  const std::string query = ContactsDirectory::queryOf(search_.get_text());
  // Typing that leaves the query as it was, such as a blank after "ana", keeps the model in place.
  // The first run has no model yet and goes on even with an empty search.
  if (query == query_ && view_.get_model()) return;
  query_ = query;
  shown_ = ContactsScreenModel::search(*directory_, search_.get_text());
  filters_->setActiveCount(shown_.activeFilters);
  empty_.set_text(shown_.emptyText);
  empty_.set_visible(shown_.count == 0);
  scroller_.set_visible(shown_.count != 0);
  // Taken off before shownRows_ changes, so the view never holds a model that disagrees with it.
  view_.unset_model();
  if (shown_.activeFilters == 0) {
    // No filter means that every row passes: the model just counts from 0, and a null shownRows_
    // says that shown row i is directory row i.
    shownRows_.reset();
    view_.set_model(VelkiraRowNumbersModel::counting(static_cast<int>(directory_->size())));
  } else {
    auto rows = std::make_shared<std::vector<int>>();
    rows->reserve(shown_.count);
    for (std::size_t i = 0; i < shown_.shown.size(); ++i) {
      // Rows passing as yes, no, yes give the list 0, 2, so the second shown row is directory row
      // 2.
      if (shown_.shown[i]) rows->push_back(static_cast<int>(i));
    }
    // The screen and the model share one list. This copy of the pointer has to come before the
    // move below, which empties rows.
    shownRows_ = rows;
    view_.set_model(VelkiraRowNumbersModel::of(std::move(rows)));
  }
}

std::size_t ContactsScreen::shownRows() const {
  return shown_.count;
}

// Turns a place among the shown rows into a directory row. With the list 0, 2, shownRow(1) gives
// directory row 2 and shownRow(2) throws.
const ContactRow& ContactsScreen::shownRow(std::size_t i) const {
  if (i < shown_.count) {
    return directory_->rows()[shownRows_ ? static_cast<std::size_t>((*shownRows_)[i]) : i];
  }
  throw std::out_of_range("ContactsScreen: no shown row " + std::to_string(i));
}

std::optional<std::size_t> ContactsScreen::rowAt(const Gtk::TreeModel::iterator& it) const {
  if (!it) return std::nullopt;
  const int i = (*it)[columns_.index];
  if (i < 0 || static_cast<std::size_t>(i) >= directory_->size()) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// Searches the provider's present contacts, not directory_, which can be older while a long list
// is being rebuilt. None means that the contact has gone since its row was made.
std::optional<Contact> ContactsScreen::contactOf(const std::string& id) const {
  for (const Contact& each : scope_.container().read(contactsProvider)) {
    if (each.id() == id) return each;
  }
  return std::nullopt;
}

void ContactsScreen::activated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column) {
  auto model = view_.get_model();
  if (!model) return;
  // The path counts places in the filtered view; only the number stored in the model leads to the
  // right directory row.
  const auto i = rowAt(model->get_iter(path));
  if (!i) return;
  const std::string id = directory_->rows()[*i].id;
  if (column == toDialerColumn_) {
    // A contact removed in the meantime makes the click do nothing.
    if (std::optional<Contact> contact = contactOf(id)) {
      ContactsScreenModel::toDialer(scope_.container(), *contact);
    }
    return;
  }
  // The avatar and the texts both lead here.
  openEditor(id);
}

bool ContactsScreen::onKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Right && event->keyval != GDK_KEY_Left &&
      event->keyval != GDK_KEY_KP_Right && event->keyval != GDK_KEY_KP_Left)
    return false;
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  view_.get_cursor(path, column);
  // Without a cursor row there is nothing to move along, and the key goes on to the view.
  if (path.empty()) return false;
  const bool right = event->keyval == GDK_KEY_Right || event->keyval == GDK_KEY_KP_Right;
  // Right puts the cursor on the dialer button and Left on the texts, so activating from the
  // keyboard reaches the same two actions as a click. The false starts no editing.
  view_.set_cursor(path, right ? *toDialerColumn_ : *contactColumn_, false);
  return true;
}

bool ContactsScreen::onTooltip(int x, int y, bool keyboard,
                               const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  if (keyboard) {
    view_.get_cursor(path, column);
  } else {
    int bx = 0, by = 0, cellX = 0, cellY = 0;
    // The pointer comes in widget coordinates, while get_path_at_pos expects those of the window
    // the rows are drawn in.
    view_.convert_widget_to_bin_window_coords(x, y, bx, by);
    if (!view_.get_path_at_pos(bx, by, path, column, cellX, cellY)) return false;
  }
  if (path.empty() || column != toDialerColumn_) return false;
  tooltip->set_text(ContactsScreenModel::kToDialer);
  // Ties the tooltip to this cell's area, so that moving to another row's button asks anew and
  // places it there.
  view_.set_tooltip_cell(tooltip, &path, column, nullptr);
  return true;
}

void ContactsScreen::openEditor(const std::optional<std::string>& id) {
  platform::state::Container& c = scope_.container();
  std::optional<Contact> contact;
  if (id) {
    contact = contactOf(*id);
    // An id whose contact is gone opens nothing; going on would show the form for a new contact,
    // which is what no id means.
    if (!contact) return;
  }
  openSubscreen(*this, std::make_shared<ContactEditScreen>(c, contact));
}

}  // namespace tavrin
