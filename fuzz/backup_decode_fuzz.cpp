// Feeds arbitrary bytes to the backup reader: it must either return a value or
// refuse the text with BackupFormatException, never crash, leak or let another
// exception out. A value it returns must encode without failing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/features/backup/domain/backup_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const tavrin::BackupData decoded = tavrin::BackupCodec::decode(text);
    (void)decoded.isEmpty();
    (void)decoded.hasPasswords();
    (void)tavrin::BackupCodec::encode(decoded);
  } catch (const tavrin::BackupFormatException&) {
  }
  return 0;
}
