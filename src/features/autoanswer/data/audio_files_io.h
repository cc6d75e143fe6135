#pragma once
// The audio directory, where every audio file of the program's own lives, and
// the small file operations on it.
//
//   <data dir>/audio/timbres/<ms>-<cleaned name>   imported ringtones
//   <data dir>/audio/grabaciones/<µs>.wav          greetings (newGreetingPath)
//   <data dir>/audio/mensajes/<call id>.wav        voice messages (voiceMessagePathFor)
//   <data dir>/audio/prueba-microfono.wav          the last microphone test
//
// The directory is computed again at every use (it follows XDG_DATA_HOME and
// HOME, see app_paths.h) and is not created in advance: each writer creates the
// folders it needs. File-system errors reach the caller as AudioFileError.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace tavrin {

// A file operation on the audio directory failed; the message is Spanish.
class AudioFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Audio files the program reads whole stay well below this (an hour of
// 16-bit 48 kHz stereo is 660 MB); anything larger is a wrong pick.
inline constexpr std::uint64_t kMaxAudioFileBytes = 256ull * 1024 * 1024;

std::string audioDir();
std::string ringtonesDir();        // audioDir() + "/timbres"
std::string greetingsDir();        // audioDir() + "/grabaciones"
std::string voiceMessagesDir();    // audioDir() + "/mensajes"
std::string microphoneTestPath();  // audioDir() + "/prueba-microfono.wav"

// A fresh greeting path: grabaciones/<epoch µs>.wav.
std::string newGreetingPath();
// mensajes/<callId>.wav. The call id comes from the network: one that could
// name another folder (empty, ".", "..", holding "/" or a NUL) is refused
// with AudioFileError, never turned into a path.
std::string voiceMessagePathFor(const std::string& callId);

// True when the path lies inside the audio directory once "." and ".." are
// resolved (the directory itself does not count). Symbolic links are not followed.
bool isInsideAudioDir(const std::string& path);

// The file's bytes, or none when it does not exist. Files larger than maxBytes
// are refused with AudioFileError rather than read whole.
platform::Task<std::optional<std::vector<std::uint8_t>>> readAudioFile(
    std::string path, std::uint64_t maxBytes = kMaxAudioFileBytes);
// Deletes the file when it exists; nothing when it is already gone. A path
// outside the audio directory is refused with AudioFileError: the program only
// ever deletes its own audio files.
platform::Task<void> deleteAudioFile(std::string path);
// Copies source to target, creating the target's folders; returns the target.
platform::Task<std::string> copyAudioFile(std::string source, std::string target);
// A chosen file was refused as a sound to play: it is no WAV, or the engine
// cannot play its encoding and this program cannot convert it. Nothing was
// written.
class WavNotPlayableError : public AudioFileError {
 public:
  using AudioFileError::AudioFileError;
};
inline constexpr const char* kWavNotPlayable =
    "El WAV está en un formato que no se puede reproducir: guardalo como PCM de 16 bits y "
    "probá de nuevo";

// Copies a WAV file to target (creating its folders) in a form the engine
// plays: as it is when it is 16-bit PCM, else converted to 16-bit PCM (see
// wav_to_pcm16.h). A file that is no WAV ("El archivo no es un WAV") or whose
// encoding cannot be converted (kWavNotPlayable) throws WavNotPlayableError,
// and nothing is written; other file errors throw AudioFileError. Returns the
// target.
platform::Task<std::string> copyPlayableWav(std::string source, std::string target);

// The plain files directly inside the directory, sorted by path; empty when
// the directory does not exist. Synchronous.
std::vector<std::string> listAudioFiles(const std::string& directory);
// Synchronous.
bool audioFileExists(const std::string& path);

}  // namespace tavrin
