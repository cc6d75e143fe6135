#pragma once
// Importing a WAV file chosen by the operator as a ringtone: it is checked to
// be a WAV (it must declare a playing time) and copied into the ringtones
// directory under "<ms>-<cleaned name>", converted to 16-bit PCM when the
// engine cannot play its encoding (refused with kWavNotPlayable when it cannot
// be converted either).
//
// The check reads only the head of the file, where the format and the start
// of the samples are declared, never the whole file: a wrong pick of a
// multi-gigabyte file must not stall the program. A file above
// kMaxRingtoneBytes is refused before anything is read; a ringtone is a short
// sound, and the engine would play it from the copy.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/async/task.h"

namespace tavrin {

inline constexpr std::uint64_t kMaxRingtoneBytes = 64ull * 1024 * 1024;
// How much of the file the WAV check reads: the chunks before the samples
// (format, lists, tags) lie well within it in the files people use.
inline constexpr std::size_t kWavProbeBytes = 1024 * 1024;

inline constexpr const char* kNotAWav = "El archivo no es un WAV";
inline constexpr const char* kRingtoneTooLarge =
    "El archivo pesa más de 64 MB: para timbre elegí un WAV más corto";

// The import was refused; the message is for the operator's toast.
class RingtoneImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The destination path. Fails with RingtoneImportError (kNotAWav,
// kRingtoneTooLarge, kWavNotPlayable, or a file that cannot be opened) before anything is
// copied; a failed copy reaches the caller as AudioFileError.
platform::Task<std::string> importRingtone(std::string chosenPath, std::int64_t nowMs);

}  // namespace tavrin
