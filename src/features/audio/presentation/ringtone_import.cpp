#include "src/features/audio/presentation/ringtone_import.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "src/features/audio/domain/ringtone.h"
#include "src/features/audio/domain/wav_reader.h"
#include "src/features/autoanswer/data/audio_files_io.h"

namespace tavrin {

namespace fs = std::filesystem;

platform::Task<std::string> importRingtone(std::string chosenPath, std::int64_t nowMs) {
  std::error_code ec;
  if (!fs::is_regular_file(chosenPath, ec)) {
    throw RingtoneImportError("No se pudo abrir el archivo " + chosenPath);
  }
  const std::uint64_t size = fs::file_size(chosenPath, ec);
  if (ec) throw RingtoneImportError("No se pudo abrir el archivo " + chosenPath);
  if (size > kMaxRingtoneBytes) throw RingtoneImportError(kRingtoneTooLarge);

  std::ifstream in(chosenPath, std::ios::binary);
  if (!in) throw RingtoneImportError("No se pudo abrir el archivo " + chosenPath);
  std::vector<std::uint8_t> head(std::min<std::uint64_t>(size, kWavProbeBytes));
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  // The duration comes from the declared sizes, so the head answers as the
  // whole file would.
  if (!wavDuration(head)) throw RingtoneImportError(kNotAWav);

  const std::string target = ringtonesDir() + "/" + importedRingtoneFileName(nowMs, chosenPath);
  // The engine plays 16-bit PCM only: another encoding is stored converted,
  // or refused when it cannot be converted, never taken to ring as silence.
  std::optional<std::string> refused;
  std::string stored;
  try {
    auto copy = copyPlayableWav(chosenPath, target);
    stored = co_await copy;
  } catch (const WavNotPlayableError& e) {
    refused = e.what();
  }
  if (refused) throw RingtoneImportError(*refused);
  co_return stored;
}

}  // namespace tavrin
