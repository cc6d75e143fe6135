#pragma once
// BackupFileChooser over the file-chooser plug-in's channel
// "tavrin/file_chooser" ("getSavePath", "openFile").
#include <functional>
#include <memory>

#include "platform/channel/binary_messenger.h"
#include "platform/plugins/file_chooser_client.h"
#include "src/features/backup/data/backup_file_chooser.h"

namespace tavrin {

class ChannelBackupFileChooser : public BackupFileChooser {
 public:
  static constexpr const char* kChannelName = platform::kFileChooserChannel;
  // Where the plug-in listens, asked at every call (nullptr: nowhere).
  using MessengerSource = std::function<std::shared_ptr<platform::BinaryMessenger>()>;

  explicit ChannelBackupFileChooser(MessengerSource messenger);

  platform::Task<std::optional<std::string>> savePath(std::string suggestedName) override;
  platform::Task<std::optional<std::string>> openPath() override;

 private:
  MessengerSource messenger_;
};

}  // namespace tavrin
