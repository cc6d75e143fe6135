#include "src/features/backup/widgets/backup_section.h"

#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "src/features/account/presentation/account_edit_model.h"
#include "src/features/account/widgets/plain_password_warning.h"
#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/backup/widgets/backup_export_dialog_body.h"
#include "src/features/backup/widgets/backup_import_dialog_body.h"
#include "src/features/backup/widgets/json_export_sheet.h"
#include "src/features/backup/widgets/json_import_sheet.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kExportIcon{0xE2C6};  // file upload
constexpr VelkiraIcon kImportIcon{0xE2C4};  // file download

void fillTile(Gtk::Button& tile, const char* title, const char* subtitle) {
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->set_xalign(0);
  auto* subtitleLabel = Gtk::manage(new Gtk::Label(subtitle));
  subtitleLabel->set_xalign(0);
  subtitleLabel->set_line_wrap(true);
  subtitleLabel->get_style_context()->add_class("dim-label");
  texts->pack_start(*titleLabel, false, false);
  texts->pack_start(*subtitleLabel, false, false);
  tile.add(*texts);
  tile.set_relief(Gtk::RELIEF_NONE);
  VelkiraAccessible::setName(tile, title);
}

// "Cancelar" and the flow's own action.
std::vector<VelkiraDialogAction<bool>> actions(const char* go) {
  std::vector<VelkiraDialogAction<bool>> out;
  out.push_back({backup_texts::kCancel, false, VelkiraButtonStyle::text});
  out.push_back({go, true, VelkiraButtonStyle::filled});
  return out;
}

}  // namespace

BackupSection::BackupSection(platform::state::Container& container)
    : flows_(std::make_shared<BackupFlows>(container)),
      tiles_(Gtk::ORIENTATION_VERTICAL, 4),
      scope_(container) {
  fillTile(export_, backup_texts::kExportTitle, backup_texts::kExportSubtitle);
  fillTile(import_, backup_texts::kImportTitle, backup_texts::kImportSubtitle);
  tiles_.pack_start(export_, false, false);
  tiles_.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
  tiles_.pack_start(import_, false, false);
  setChild(&tiles_);
  export_.signal_clicked().connect([this] { platform::detach(runExport(scope_.token())); });
  import_.signal_clicked().connect([this] { platform::detach(runImport(scope_.token())); });
}

void BackupSection::toast(const BackupToast& t) {
  VelkiraToast::show(*this, t.message, t.error ? ToastType::error : ToastType::success);
}

platform::Task<void> BackupSection::runExport(VelkiraAliveToken alive) {
  auto flows = flows_;
  auto choice = std::make_shared<BackupExportChoice>(flows->exportChoice());
  // Every argument is made before the wait, none in the awaited expression:
  // GCC 12 destroys such temporaries of a suspended coroutine twice.
  auto dialog = VelkiraModal::showDialog<bool>(
      *this, backup_texts::kExportTitle, kExportIcon,
      [choice](const VelkiraModalRoute<bool>&) -> Gtk::Widget* {
        return Gtk::manage(new BackupExportDialogBody(choice));
      },
      actions(backup_texts::kExportAction));
  const std::optional<bool> go = co_await dialog;
  if (alive.expired() || go != true) co_return;
  auto building = flows->buildExport(*choice);
  auto built = co_await building;
  if (alive.expired()) co_return;
  if (const auto* refused = std::get_if<BackupToast>(&built)) {
    toast(*refused);
    co_return;
  }
  auto sheet = JsonExportSheet::show(*this, flows, std::get<BackupExport>(std::move(built)));
  co_await sheet;
}

platform::Task<void> BackupSection::runImport(VelkiraAliveToken alive) {
  auto flows = flows_;
  // An opened file was decoded while it was read: the validator takes that.
  auto validator = std::make_shared<BackupImportValidator>(
      [flows](std::string_view text) { return flows->decode(text); });
  auto sheet = JsonImportSheet::show(*this, flows,
                                     [validator](const std::string& t) { return (*validator)(t); });
  const std::optional<std::string> text = co_await sheet;
  flows->forgetOpenedFile();
  // The validator's last accepted text is the one the sheet closed with.
  if (!text || !validator->data() || alive.expired()) co_return;
  const BackupData data = *validator->data();
  auto choice = std::make_shared<BackupImportChoice>(data);
  std::string warning;
  if (choice->offersPasswords()) {
    auto where = flows->importPasswordsWarning();
    warning = co_await where;
  }
  if (alive.expired()) co_return;
  auto dialog = VelkiraModal::showDialog<bool>(
      *this, backup_texts::kImportTitle, kImportIcon,
      [choice, warning](const VelkiraModalRoute<bool>&) -> Gtk::Widget* {
        return Gtk::manage(new BackupImportDialogBody(choice, warning));
      },
      actions(backup_texts::kImportAction));
  const std::optional<bool> go = co_await dialog;
  if (alive.expired() || go != true) co_return;
  auto restored = flows->restore(data, *choice);
  BackupToast result = co_await restored;
  if (alive.expired()) co_return;
  if (result.keyringRefused) {
    // Without a keyring the passwords can only go to the owner-only file;
    // the operator decides, and the restore runs again over what it left.
    std::optional<std::string> reason(kKeyringRefusedReason);
    auto offer = offerPlainPasswordStorage(*this, scope_.container(), alive, std::move(reason));
    const bool switched = co_await offer;
    if (alive.expired()) co_return;
    if (switched) {
      auto again = flows->restore(data, *choice);
      result = co_await again;
      if (alive.expired()) co_return;
    }
  }
  toast(result);
}

}  // namespace tavrin
