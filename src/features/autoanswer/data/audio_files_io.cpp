#include "src/features/autoanswer/data/audio_files_io.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "src/app_paths.h"
#include "src/features/autoanswer/domain/wav_to_pcm16.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

std::int64_t epochMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] void fail(const std::string& what, const std::string& path,
                       const std::error_code& ec) {
  throw AudioFileError(what + " " + path + ": " + ec.message());
}

}  // namespace

std::string audioDir() {
  return appDataDir() + "/audio";
}
std::string ringtonesDir() {
  return audioDir() + "/timbres";
}
std::string greetingsDir() {
  return audioDir() + "/grabaciones";
}
std::string voiceMessagesDir() {
  return audioDir() + "/mensajes";
}
std::string microphoneTestPath() {
  return audioDir() + "/prueba-microfono.wav";
}

std::string newGreetingPath() {
  return greetingsDir() + "/" + std::to_string(epochMicros()) + ".wav";
}

std::string voiceMessagePathFor(const std::string& callId) {
  if (callId.empty() || callId == "." || callId == ".." ||
      callId.find_first_of(std::string("/\0", 2)) != std::string::npos) {
    throw AudioFileError("El identificador de llamada no sirve como nombre de archivo: " + callId);
  }
  return voiceMessagesDir() + "/" + callId + ".wav";
}

bool isInsideAudioDir(const std::string& path) {
  if (path.empty()) return false;
  const fs::path dir = fs::path(audioDir()).lexically_normal();
  const fs::path target = fs::absolute(fs::path(path)).lexically_normal();
  auto d = dir.begin();
  auto t = target.begin();
  for (; d != dir.end(); ++d, ++t) {
    if (d->empty()) continue;  // the trailing "" of a path ending in "/"
    if (t == target.end() || *d != *t) return false;
  }
  return t != target.end() && !t->empty();
}

platform::Task<std::optional<std::vector<std::uint8_t>>> readAudioFile(std::string path,
                                                                       std::uint64_t maxBytes) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (!fs::exists(status)) co_return std::nullopt;
  if (!fs::is_regular_file(status)) {
    throw AudioFileError("No es un archivo de audio: " + path);
  }
  const std::uint64_t size = fs::file_size(path, ec);
  if (ec) fail("No se pudo leer", path, ec);
  if (size > maxBytes) {
    throw AudioFileError("El archivo es demasiado grande para leerlo (" +
                         std::to_string(size / (1024 * 1024)) + " MB): " + path);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AudioFileError("No se pudo abrir " + path);
  std::vector<std::uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw AudioFileError("No se pudo leer " + path);
  co_return bytes;
}

platform::Task<void> deleteAudioFile(std::string path) {
  if (!isInsideAudioDir(path)) {
    throw AudioFileError("No se borra un archivo fuera de la carpeta de audio: " + path);
  }
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) fail("No se pudo borrar", path, ec);
  co_return;
}

platform::Task<std::string> copyAudioFile(std::string source, std::string target) {
  std::error_code ec;
  const fs::path parent = fs::path(target).parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) fail("No se pudo crear la carpeta", parent.string(), ec);
  }
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) fail("No se pudo copiar", source, ec);
  co_return target;
}

platform::Task<std::string> copyPlayableWav(std::string source, std::string target) {
  // The head tells the encoding; only a file to convert is read whole.
  constexpr std::size_t kHeadBytes = 1024 * 1024;
  std::vector<std::uint8_t> head(kHeadBytes);
  {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw AudioFileError("No se pudo abrir " + source);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
  }
  switch (wavEncoding(head)) {
    case WavEncoding::playable: {
      auto copy = copyAudioFile(std::move(source), std::move(target));
      co_return co_await copy;
    }
    case WavEncoding::notWav:
      throw WavNotPlayableError("El archivo no es un WAV");
    case WavEncoding::unsupported:
      throw WavNotPlayableError(kWavNotPlayable);
    case WavEncoding::convertible:
      break;
  }
  auto reading = readAudioFile(source);
  const std::optional<std::vector<std::uint8_t>> bytes = co_await reading;
  if (!bytes) throw AudioFileError("No se pudo abrir " + source);
  const std::optional<std::vector<std::uint8_t>> converted = wavToPcm16(*bytes);
  if (!converted) throw WavNotPlayableError(kWavNotPlayable);
  std::error_code ec;
  const fs::path parent = fs::path(target).parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) fail("No se pudo crear la carpeta", parent.string(), ec);
  }
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(converted->data()),
              static_cast<std::streamsize>(converted->size()));
    out.close();
    if (!out) {
      fs::remove(target, ec);
      throw AudioFileError("No se pudo escribir " + target);
    }
  }
  co_return target;
}

std::vector<std::string> listAudioFiles(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool audioFileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace tavrin
