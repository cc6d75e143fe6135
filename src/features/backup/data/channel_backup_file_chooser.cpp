/*
 * Answers the backup's two path questions by forwarding them to the platform's file chooser
 * functions over a messenger. The messenger is looked up through the stored source at each call,
 * so a chooser built before the application binding exists can still work later. An empty source
 * and a missing binding both end as a null messenger.
 */
#include "src/features/backup/data/channel_backup_file_chooser.h"

#include <utility>

#include "platform/view/app_binding.h"

namespace tavrin {
namespace {

const platform::FileTypeGroup kJson{"JSON", {"json"}, {"application/json"}};
const platform::FileChooserTexts kTexts{"no hay selector de archivos",
                                        "el selector de archivos no dio una ruta"};

}  // namespace

ChannelBackupFileChooser::ChannelBackupFileChooser(MessengerSource messenger)
    : messenger_(std::move(messenger)) {}

platform::Task<std::optional<std::string>> ChannelBackupFileChooser::savePath(
    std::string suggestedName) {
  // Calling an empty std::function would throw std::bad_function_call, hence the test first.
  return platform::chooseSavePath(messenger_ ? messenger_() : nullptr, std::move(suggestedName),
                                  kJson, kTexts);
}

platform::Task<std::optional<std::string>> ChannelBackupFileChooser::openPath() {
  return platform::chooseOpenPath(messenger_ ? messenger_() : nullptr, kJson, kTexts);
}

std::shared_ptr<BackupFileChooser> BackupFileChooser::platform() {
  return std::make_shared<ChannelBackupFileChooser>(
      []() -> std::shared_ptr<platform::BinaryMessenger> {
        auto* binding = platform::AppBinding::instance();
        return binding ? binding->messenger() : nullptr;
      });
}

}  // namespace tavrin
