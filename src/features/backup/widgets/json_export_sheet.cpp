#include "src/features/backup/widgets/json_export_sheet.h"

#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/textview.h>

#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/backup/widgets/json_text_style.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_sheet.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kExportSheetIcon{0xE2C6};  // file upload

platform::Task<void> saveFrom(Gtk::Button* button, std::weak_ptr<int> alive,
                              std::shared_ptr<BackupFlows> flows, BackupExport file) {
  auto saving = flows->save(std::move(file));
  const std::optional<BackupToast> toast = co_await saving;
  if (alive.expired() || !toast) co_return;
  VelkiraToast::show(*button, toast->message, toast->error ? ToastType::error : ToastType::success);
}

}  // namespace

platform::Task<void> JsonExportSheet::show(Gtk::Widget& context, std::shared_ptr<BackupFlows> flows,
                                           BackupExport file) {
  auto closed = VelkiraModal::showBottomSheet<bool>(
      context,
      [flows, file](const VelkiraModalRoute<bool>&) -> Gtk::Widget* {
        auto* view = Gtk::manage(new Gtk::TextView());
        view->get_buffer()->set_text(file.json);
        view->set_editable(false);
        view->set_cursor_visible(false);
        view->set_wrap_mode(Gtk::WRAP_CHAR);
        view->set_hexpand(true);
        applyJsonTextStyle(*view);

        auto* copy = Gtk::manage(new Gtk::Button(backup_texts::kCopy));
        auto* save = Gtk::manage(new Gtk::Button(backup_texts::kSaveFile));
        // The theme's buttons, as on every other screen (not GTK's stock grey).
        applyButtonStyle(*copy, VelkiraButtonStyle::outlined);
        applyButtonStyle(*save, VelkiraButtonStyle::filled);
        // Expires with the sheet's widgets, so a late save answer finds them gone.
        auto alive = std::make_shared<int>(0);
        // The copy button's handler owns it: it goes when the sheet's widgets go.
        copy->signal_clicked().connect([copy, json = file.json, alive] {
          Gtk::Clipboard::get()->set_text(json);
          VelkiraToast::show(*copy, backup_texts::kCopied, ToastType::success);
        });
        save->signal_clicked().connect([save, flows, file, weak = std::weak_ptr<int>(alive)] {
          platform::detach(saveFrom(save, weak, flows, file));
        });
        auto* sheet = Gtk::manage(new VelkiraModalSheet(backup_texts::kExportTitle, file.summary,
                                                        kExportSheetIcon, view, {copy, save}));
        return sheet;
      },
      kMaxHeightFraction);
  co_await closed;
}

}  // namespace tavrin
