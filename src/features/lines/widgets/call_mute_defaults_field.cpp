#include "src/features/lines/widgets/call_mute_defaults_field.h"

#include <gtkmm/separator.h>
#include <pangomm/attrlist.h>

#include <utility>

#include "src/features/lines/data/call_mute_defaults_notifier.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kMicOff{0xE02B};
constexpr VelkiraIcon kSpeakerOff{0xE04F};

struct RowText {
  VelkiraIcon icon;
  const char* title;
  const char* detail;
  const char* name;  // the switch's accessible name: the title alone is there twice
};

constexpr RowText kRows[4] = {
    {kMicOff, "Micrófono silenciado", "por si atienden en un mal momento",
     "Micrófono silenciado al llamar"},
    {kSpeakerOff, "Parlante silenciado", "sin el tono de llamada mientras suena",
     "Parlante silenciado al llamar"},
    {kMicOff, "Micrófono silenciado", "no te escuchan hasta activarlo",
     "Micrófono silenciado al atender"},
    {kSpeakerOff, "Parlante silenciado", "no escuchás hasta activarlo",
     "Parlante silenciado al atender"},
};

bool flag(const CallMuteDefaults& d, int which) {
  switch (which) {
    case 0:
      return d.micOutgoing;
    case 1:
      return d.speakerOutgoing;
    case 2:
      return d.micIncoming;
    default:
      return d.speakerIncoming;
  }
}

CallMuteDefaults withFlag(const CallMuteDefaults& d, int which, bool on) {
  CallMuteDefaults::Changes changes;
  switch (which) {
    case 0:
      changes.micOutgoing = on;
      break;
    case 1:
      changes.speakerOutgoing = on;
      break;
    case 2:
      changes.micIncoming = on;
      break;
    default:
      changes.speakerIncoming = on;
      break;
  }
  return d.copyWith(changes);
}

Gtk::Label* heading(const char* text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->get_style_context()->add_class("dim-label");
  Pango::AttrList attrs;
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
  attrs.insert(weight);
  auto scale = Pango::Attribute::create_attr_scale(0.86);
  attrs.insert(scale);
  label->set_attributes(attrs);
  return label;
}

}  // namespace

CallMuteDefaultsField::CallMuteDefaultsField(platform::state::Container& container,
                                             std::string lineId, Write write)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      lineId_(std::move(lineId)),
      write_(write),
      scope_(container) {
  for (int group = 0; group < 2; ++group) {
    auto* title = heading(group == 0 ? "AL LLAMAR" : "AL ATENDER");
    if (group == 1) title->set_margin_top(6);
    pack_start(*title, false, false);
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    for (int i = group * 2; i < group * 2 + 2; ++i) {
      if (i % 2 == 1) {
        rows->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), false,
                         false);
      }
      Row& row = rows_[static_cast<std::size_t>(i)];
      row.detail = kRows[i].detail;
      auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
      line->pack_start(*Gtk::make_managed<VelkiraIconView>(kRows[i].icon, 20), false, false);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      auto* name = Gtk::make_managed<Gtk::Label>(kRows[i].title);
      name->set_xalign(0);
      row.subtitle.set_xalign(0);
      row.subtitle.set_line_wrap(true);
      row.subtitle.get_style_context()->add_class("dim-label");
      texts->pack_start(*name, false, false);
      texts->pack_start(row.subtitle, false, false);
      line->pack_start(*texts, true, true);
      row.toggle.set_valign(Gtk::ALIGN_CENTER);
      VelkiraAccessible::setName(row.toggle, kRows[i].name);
      line->pack_end(row.toggle, false, false);
      rows->pack_start(*line, false, false);
      row.toggle.property_active().signal_changed().connect([this, i] {
        if (!applying_) changed(i);
      });
    }
    pack_start(*Gtk::make_managed<VelkiraCard>(rows, std::nullopt, VelkiraEdgeInsets::all(12)),
               false, false);
  }
  auto* note = Gtk::make_managed<Gtk::Label>("En cada llamada se activan con sus botones.");
  note->set_xalign(0);
  note->get_style_context()->add_class("dim-label");
  pack_start(*note, false, false);

  scope_.watch(callMuteDefaultsProvider, [this](const auto&) {
    if (!pending_) show(current());
  });
}

CallMuteDefaults CallMuteDefaultsField::current() const {
  if (pending_) return *pending_;
  return scope_.container().notifier(callMuteDefaultsProvider).of(lineId_);
}

void CallMuteDefaultsField::show(const CallMuteDefaults& defaults) {
  applying_ = true;
  for (int i = 0; i < 4; ++i) {
    Row& row = rows_[static_cast<std::size_t>(i)];
    const bool on = flag(defaults, i);
    row.toggle.set_active(on);
    row.subtitle.set_text(std::string(on ? "Sí" : "No") + " · " + row.detail);
  }
  applying_ = false;
}

void CallMuteDefaultsField::changed(int which) {
  const bool on = rows_[static_cast<std::size_t>(which)].toggle.get_active();
  CallMuteDefaults next = withFlag(current(), which, on);
  if (write_ == Write::deferred) {
    pending_ = next;
    show(next);
    return;
  }
  show(next);
  platform::detach(
      scope_.container().notifier(callMuteDefaultsProvider).set(lineId_, std::move(next)));
}

platform::Task<void> CallMuteDefaultsField::commit() {
  if (!pending_) co_return;
  auto set = scope_.container().notifier(callMuteDefaultsProvider).set(lineId_, *pending_);
  co_await set;
}

}  // namespace tavrin
