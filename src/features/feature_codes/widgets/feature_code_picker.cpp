/*
 * Lets the operator pick a feature code in a dialog and returns the finished text, or nothing when
 * the choice is cancelled or the widget underneath has gone. pickFeatureCode() takes the codes
 * from the container and shows them in a CodesSheet; a chosen code that needs a value goes on to
 * askFeatureCodeArgument(), any other is resolved at once. installDialerFeatureCodePicker() offers
 * the same path to the dialer through a provider, with a shared slot that names the widget to show
 * over. Widget lifetimes are followed by guards attached to the widgets, because the dialogs are
 * awaited.
 */
#include "src/features/feature_codes/widgets/feature_code_picker.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <memory>

#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/dialer/presentation/dialer_view.h"
#include "src/features/dialer/presentation/number_input.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "src/features/feature_codes/presentation/feature_code_picker_model.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_search_escape.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kDialpad{0xE0BC};

// The sheet inside the dialog: the line, the search and the grouped list,
// rebuilt on every change of the search (a few dozen codes at most).
class CodesSheet : public Gtk::Box {
 public:
  CodesSheet(std::vector<FeatureCode> all, std::optional<std::string> centralId,
             FeatureCodeKind kind, std::optional<std::string> centralTitle,
             VelkiraModalRoute<FeatureCode> route, int maxHeight)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
        all_(std::move(all)),
        centralId_(std::move(centralId)),
        kind_(kind),
        route_(std::move(route)) {
    intro_.set_text(FeatureCodePickerModel::intro(centralTitle, kind));
    intro_.set_xalign(0);
    intro_.get_style_context()->add_class("dim-label");
    pack_start(intro_, false, false);
    search_.set_placeholder_text(FeatureCodePickerModel::kSearchHint);
    VelkiraAccessible::setName(search_, FeatureCodePickerModel::kSearchHint);
    // Escape with text in it clears the search; the next one closes the sheet.
    VelkiraSearchEscape::attach(search_);
    // Listens to changed, not search-changed, which GTK delays, so the list follows each
    // keystroke.
    search_.signal_changed().connect([this] { fill(); });
    pack_start(search_, false, false);
    empty_.set_text(FeatureCodePickerModel::kEmpty);
    empty_.set_line_wrap(true);
    empty_.set_xalign(0);
    // fill() alone decides whether this text is visible; the show_all() at the end of the
    // constructor must not reveal it over a filled list.
    empty_.set_no_show_all(true);
    pack_start(empty_, false, false);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The list takes its natural height up to maxHeight and scrolls beyond that, so a short list
    // leaves no blank space.
    scroller_.set_propagate_natural_height(true);
    scroller_.set_max_content_height(maxHeight);
    scroller_.add(list_);
    pack_start(scroller_, true, true);
    set_size_request(400, -1);
    fill();
    show_all();
  }

 private:
  void fill() {
    // get_children() returns a separate vector, so removing during the loop is allowed. Headings
    // and rows are created with plain new and must be deleted here; the widgets inside a row are
    // managed and go with it.
    for (Gtk::Widget* child : list_.get_children()) {
      list_.remove(*child);
      delete child;
    }
    const FeatureCodeGroups groups =
        FeatureCodePickerModel::listed(all_, centralId_, kind_, search_.get_text());
    empty_.set_visible(groups.empty());
    for (const auto& [group, codes] : groups) {
      // Glib::ustring works on UTF-8 characters, so accented letters are raised too: "código"
      // becomes "CÓDIGO".
      auto* heading = new Gtk::Label(Glib::ustring(group).uppercase());
      heading->set_xalign(0);
      heading->set_margin_top(8);
      heading->get_style_context()->add_class("dim-label");
      list_.pack_start(*heading, false, false);
      for (const FeatureCode& code : codes) {
        auto* row = new Gtk::Button();
        row->set_relief(Gtk::RELIEF_NONE);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* digits = Gtk::make_managed<Gtk::Label>(FeatureCodePickerModel::shownCode(code.code));
        digits->get_style_context()->add_class("monospace");
        // Reserves seven characters even for a shorter code, so that the names beside the codes
        // line up.
        digits->set_width_chars(7);
        digits->set_xalign(0);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* label = Gtk::make_managed<Gtk::Label>(code.label);
        label->set_xalign(0);
        texts->pack_start(*label, false, false);
        if (code.description) {
          auto* description = Gtk::make_managed<Gtk::Label>(*code.description);
          description->set_xalign(0);
          description->set_line_wrap(true);
          // Limits the natural width, so a long description wraps instead of stretching the sheet.
          description->set_max_width_chars(40);
          description->get_style_context()->add_class("dim-label");
          texts->pack_start(*description, false, false);
        }
        box->pack_start(*digits, false, false);
        box->pack_start(*texts, true, true);
        row->add(*box);
        VelkiraAccessible::setName(*row, code.label);
        // Captures copies: code refers into groups, which ends with this call, while the click
        // comes later. Popping with the code closes the dialog and makes it the result.
        row->signal_clicked().connect([route = route_, code] { route.pop(code); });
        list_.pack_start(*row, false, false);
      }
    }
    // Needed for every later search, as the constructor's show_all() reaches only the rows of the
    // first fill.
    list_.show_all();
  }

  std::vector<FeatureCode> all_;
  std::optional<std::string> centralId_;
  FeatureCodeKind kind_;
  VelkiraModalRoute<FeatureCode> route_;
  Gtk::Label intro_, empty_;
  Gtk::SearchEntry search_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
};

}  // namespace

// centralId and the lists are copied before the dialog opens, so the choice is made from the codes
// as they were then. An id that matches no central leaves the title empty.
platform::Task<std::optional<std::string>> pickFeatureCode(Gtk::Widget& context,
                                                           platform::state::Container& container,
                                                           std::optional<std::string> centralId,
                                                           FeatureCodeKind kind) {
  std::optional<std::string> centralTitle;
  if (centralId) {
    for (const Central& central : container.read(centralsProvider)) {
      if (central.id == *centralId) centralTitle = central.title();
    }
  }
  std::vector<FeatureCode> all = container.read(featureCodesProvider);
  int maxHeight = 320;
  // Half the window's height once it has one: a window 900 pixels high gives 450. Otherwise the
  // 320 above stays.
  if (auto* top = context.get_toplevel(); top && top->get_height() > 0) {
    maxHeight = top->get_height() / 2;
  }
  // The context may go while the dialog is open: its life is followed by a
  // guard that dies with it.
  auto guard = std::make_shared<int>(0);
  // Each call gets its own key. Setting data under a key already in use would destroy the guard of
  // another dialog still open over the same widget.
  static int asked = 0;
  context.set_data(Glib::Quark("tavrin-codes-guard-" + std::to_string(++asked)),
                   new std::shared_ptr<int>(guard),
                   [](void* p) { delete static_cast<std::shared_ptr<int>*>(p); });
  std::weak_ptr<int> alive = guard;
  // The widget must hold the only strong reference. Kept here, guard would live in the coroutine's
  // frame and alive could not expire during the await.
  guard.reset();
  auto picking = VelkiraModal::showDialog<FeatureCode>(
      context, FeatureCodePickerModel::title(kind), kDialpad,
      [=](const VelkiraModalRoute<FeatureCode>& route) -> Gtk::Widget* {
        return Gtk::make_managed<CodesSheet>(all, centralId, kind, centralTitle, route, maxHeight);
      },
      {{"Cancelar", std::nullopt}});
  const std::optional<FeatureCode> code = co_await picking;
  // Checked before context is used again, since the second dialog opens over it.
  if (!code || alive.expired()) co_return std::nullopt;
  if (!code->needsArgument()) co_return code->resolve();
  auto asking = askFeatureCodeArgument(context, *code);
  co_return co_await asking;
}

namespace {

// The dialer the chip's picker shows over: the latest one built on the
// container, while it lives.
struct DialerContext {
  // Valid only while alive has not expired. In a new slot alive is empty, which already counts as
  // expired.
  Gtk::Widget* widget = nullptr;
  std::weak_ptr<int> alive;
};

const platform::state::Provider<std::shared_ptr<DialerContext>> dialerContextProvider{
    "dialerCodesContextProvider",
    [](platform::state::Ref&) { return std::make_shared<DialerContext>(); }};

}  // namespace

void installDialerFeatureCodePicker(platform::state::Container& container, Gtk::Widget& context) {
  // A guard that dies with the dialer tells when it is gone.
  auto guard = std::make_shared<int>(0);
  static int installed = 0;
  context.set_data(Glib::Quark("tavrin-codes-hook-" + std::to_string(++installed)),
                   new std::shared_ptr<int>(guard),
                   [](void* p) { delete static_cast<std::shared_ptr<int>*>(p); });
  std::shared_ptr<DialerContext> slot = container.read(dialerContextProvider);
  slot->widget = &context;
  // The local guard ends with this function, leaving the copy held by the widget as the only
  // strong reference, so no reset is needed.
  slot->alive = guard;
  // The slot is updated before this return, so a picker installed by an earlier call finds the new
  // dialer through the same shared slot.
  if (container.contains(dialerFeatureCodePickerProvider)) return;
  platform::state::Container* c = &container;
  container.overrideWith(
      dialerFeatureCodePickerProvider, [c, slot](platform::state::Ref&) -> DialerFeatureCodePicker {
        // A plain lambda that returns a task, not a coroutine: its captures are read before
        // anything suspends. The container is held by raw pointer and must outlive any call. With
        // the dialer gone, the caller gets a finished task with no value.
        return [c, slot](std::optional<std::string> centralId) {
          if (slot->alive.expired()) {
            return platform::Task<std::optional<std::string>>::ready(std::nullopt);
          }
          return pickFeatureCode(*slot->widget, *c, std::move(centralId), FeatureCodeKind::dial);
        };
      });
}

// context serves only to open the dialog and is not touched after the await, so no guard is needed
// here. code is taken by value because it is read again at the end.
platform::Task<std::optional<std::string>> askFeatureCodeArgument(Gtk::Widget& context,
                                                                  FeatureCode code) {
  // The field outlives the dialog's widgets: its text is read after closing.
  auto field = std::make_shared<Gtk::Entry>();
  field->set_input_purpose(Gtk::INPUT_PURPOSE_PHONE);
  // The final false runs this handler before the default one, while the insertion can still be
  // stopped. It captures a raw pointer because a shared one, stored in the entry's own signal,
  // would keep the entry alive.
  field->signal_insert_text().connect(
      [raw = field.get()](const Glib::ustring& text, int* position) {
        const std::string kept = dialInputFormatters.format(text.raw());
        if (kept == text.raw()) return;
        // The original insertion is stopped and the filtered text inserted in its place. That
        // emits the signal again, and the text passes once the formatter leaves it unchanged. The
        // length is in bytes, and position moves past the inserted text.
        raw->signal_insert_text().emission_stop();
        raw->insert_text(kept, static_cast<int>(kept.size()), *position);
      },
      false);
  const std::string caption = code.argLabel.value_or(FeatureCodePickerModel::kValueFallback);
  VelkiraAccessible::setName(*field, caption);
  field->set_placeholder_text(caption);
  auto asking = VelkiraModal::showDialog<bool>(
      context, code.label, kDialpad,
      [field, code, caption](const VelkiraModalRoute<bool>& route) -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        if (code.description) {
          auto* description = Gtk::make_managed<Gtk::Label>(*code.description);
          description->set_xalign(0);
          description->set_line_wrap(true);
          box->pack_start(*description, false, false);
        }
        auto* label = Gtk::make_managed<Gtk::Label>(caption);
        label->set_xalign(0);
        label->get_style_context()->add_class("dim-label");
        box->pack_start(*label, false, false);
        // A widget can have only one parent, so the field leaves any earlier box before it is
        // packed into this one.
        if (field->get_parent()) field->get_parent()->remove(*field);
        box->pack_start(*field, false, false);
        // Enter in the field gives the same answer as "Usar".
        field->signal_activate().connect([route] { route.pop(true); });
        box->show_all();
        field->grab_focus();
        return box;
      },
      {{"Cancelar", false}, {"Usar", true, VelkiraButtonStyle::filled}});
  const std::optional<bool> yes = co_await asking;
  const std::string typed = field->get_text();
  if (field->get_parent()) field->get_parent()->remove(*field);
  // An empty answer counts as a refusal, like "Cancelar". The typed text is passed on either way,
  // and argumentResult() decides the outcome.
  co_return FeatureCodePickerModel::argumentResult(code, yes == true, typed);
}

}  // namespace tavrin
