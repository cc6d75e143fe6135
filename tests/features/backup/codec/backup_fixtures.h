#pragma once
// What the backup tests share: a fixed clock in a fixed zone (so exported
// times and made ids are the same on every machine), one small configuration
// with something of every kind in it, and a file chooser that answers itself.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/async/manual_clock.h"
#include "src/features/backup/data/backup_file_chooser.h"
#include "src/features/backup/domain/backup_data.h"
#include "src/features/backup/presentation/backup_flows.h"

namespace tavrin {

inline void PrintTo(const BackupToast& toast, std::ostream* os) {
  *os << (toast.error ? "error toast \"" : "success toast \"") << toast.message << "\"";
}

}  // namespace tavrin

namespace testing_support {

// 2026-03-05T14:07:09.045 UTC, which reads 11:07:09.045 three hours west.
inline constexpr std::int64_t kBackupInstantMicros = 1772719629045000;

class FixedBackupClock {
 public:
  FixedBackupClock()
      : clock_(platform::TimePoint(std::chrono::microseconds(kBackupInstantMicros))) {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "<-03>3", 1);
    tzset();
  }
  ~FixedBackupClock() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  FixedBackupClock(const FixedBackupClock&) = delete;
  FixedBackupClock& operator=(const FixedBackupClock&) = delete;

 private:
  platform::ManualClock clock_;
  std::optional<std::string> saved_;
};

inline tavrin::Central backupCentral(std::string id, std::string domain,
                                     std::optional<std::string> name = std::nullopt) {
  tavrin::Central c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.domain = std::move(domain);
  return c;
}

inline tavrin::SipAccount backupLine(std::string id, std::string user, std::string domain) {
  tavrin::SipAccount a;
  a.id = std::move(id);
  a.username = std::move(user);
  a.domain = std::move(domain);
  return a;
}

// Two centrals, three accounts (two with passwords), three contacts (one
// with a built-in ringtone, one with a file of its own) and two codes.
inline tavrin::BackupData sampleBackup() {
  using namespace tavrin;
  BackupData data;
  Central main = backupCentral("pbx-1", "pbx.example.com", "Central Córdoba");
  main.port = 5080;
  main.transport = SipTransport::tcp;
  Central ws = backupCentral("pbx-2", "ws.example.com");
  ws.transport = SipTransport::wss;
  ws.wsUrl = "wss://ws.example.com/ws";
  data.centrals = std::vector<Central>{main, ws};

  SipAccount reception = backupLine("acc-1", "201", "pbx.example.com");
  reception.port = 5080;
  reception.transport = SipTransport::tcp;
  reception.label = "Recepción";
  reception.tags = {"frente", "día"};
  reception.authUsername = "auth201";
  reception.displayName = "Recepción Ñandú";
  SipAccount sales = backupLine("acc-2", "202", "pbx.example.com");
  sales.codecs = {"opus"};
  SipAccount spare = backupLine("acc-3", "203", "ws.example.com");
  spare.transport = SipTransport::wss;
  spare.wsUrl = "wss://ws.example.com/ws";
  // Made a second apart, in this order: the program lists accounts oldest
  // first, and three made in the same microsecond would have no order at all.
  const auto made = [](int second) {
    return VelkiraDateTime::fromMillisecondsSinceEpoch(1'765'000'000'000 + second * 1000);
  };
  data.accounts = std::vector<AccountBackup>{
      {SipAccountModel(reception, true, "pbx-1", made(0)), "clave-201"},
      {SipAccountModel(sales, false, "pbx-1", made(1)), "s3cr\"to/202"},
      {SipAccountModel(spare, true, "pbx-2", made(2)), std::nullopt},
  };

  data.contacts = std::vector<Contact>{
      Contact("ct-1", "Ana Gómez", "1001", "acc-1", "llamar después de las 15",
              "builtin:oldphone-mono.wav"),
      Contact("ct-2", "Bruno", "sip:bruno@pbx.example.com", std::nullopt, std::nullopt,
              "/home/op/timbres/bruno.wav"),
      Contact("ct-3", "Carla", "1003"),
  };

  FeatureCode pickup;
  pickup.id = "pickup";
  pickup.label = "Capturar";
  pickup.code = "*8{}";
  pickup.group = "Llamadas";
  pickup.argLabel = "Interno";
  pickup.centralId = "pbx-1";
  FeatureCode record;
  record.id = "custom-1";
  record.label = "Grabar";
  record.code = "*31";
  record.kind = FeatureCodeKind::inCall;
  record.description = "A demanda";
  record.hidden = true;
  data.featureCodes = std::vector<FeatureCode>{pickup, record};
  return data;
}

// Answers every dialog with the path it holds (none: the operator cancels)
// and remembers the name it was offered.
class AnsweringChooser : public tavrin::BackupFileChooser {
 public:
  platform::Task<std::optional<std::string>> savePath(std::string suggestedName) override {
    offered = suggestedName;
    return platform::Task<std::optional<std::string>>::ready(path);
  }
  platform::Task<std::optional<std::string>> openPath() override {
    if (holdOpen) return opening.task();
    return platform::Task<std::optional<std::string>>::ready(path);
  }
  // The open dialog answers only when the test completes `opening`.
  void holdNextOpen() {
    holdOpen = true;
    opening = {};
  }
  void answerOpen() {
    holdOpen = false;
    opening.complete(path);
  }
  std::optional<std::string> path;
  std::string offered;
  bool holdOpen = false;
  platform::Completer<std::optional<std::string>> opening;
};

}  // namespace testing_support
