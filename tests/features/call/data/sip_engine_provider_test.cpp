/*
 * Checks who owns the engine a container hands out and how long it lives, then the permissions of
 * the folders it works in. A probe engine whose dispose stays pending until the test completes it
 * lets the test look at the time between the container's end and the engine's. The folder test
 * needs no engine: it prepares the same two folders twice in a temporary home, first with nothing
 * there and then with files left readable to others.
 */
#include "src/features/call/data/sip_engine_provider.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/async/broadcast.h"
#include "src/app_paths.h"
#include "tests/support/error_capture.h"
#include "tests/support/file_modes.h"
#include "tests/velkira/storage/temp_home.h"

using namespace tavrin;
using platform::Task;

using testing_support::modeOf;
using testing_support::Umask022;

namespace {

// Only dispose does anything: it counts, and finishes when the test says so.
class DisposeProbeEngine : public SipEngine {
 public:
  int disposeCalls = 0;
  // Public so that a test decides when dispose ends, and whether it ends well or with an error.
  platform::Completer<void> disposed;

  platform::Stream<AccountRegistration> registrationChanges() const override {
    return registrations_.stream();
  }
  platform::Stream<SipCall> callUpdates() const override { return calls_.stream(); }
  OrderedMap<RegistrationState> registrations() const override { return {}; }
  std::vector<SipCall> activeCalls() const override { return {}; }
  Task<void> registerAccount(SipAccount, std::string) override { return Task<void>::ready(); }
  Task<void> unregister(std::string) override { return Task<void>::ready(); }
  Task<SipCall> call(std::string, std::string) override { return Task<SipCall>::ready(SipCall{}); }
  Task<void> answer(std::string, std::optional<std::string>) override {
    return Task<void>::ready();
  }
  Task<void> hangup(std::string, bool) override { return Task<void>::ready(); }
  Task<void> setHold(std::string, bool) override { return Task<void>::ready(); }
  Task<void> setMute(std::string, bool) override { return Task<void>::ready(); }
  Task<void> setSpeakerMuted(std::string, bool) override { return Task<void>::ready(); }
  Task<void> sendDtmf(std::string, std::string) override { return Task<void>::ready(); }
  Task<void> blindTransfer(std::string, std::string) override { return Task<void>::ready(); }
  Task<void> startRecording(std::string) override { return Task<void>::ready(); }
  Task<void> stopRecording(std::string) override { return Task<void>::ready(); }
  Task<void> playToCall(std::string, std::string) override { return Task<void>::ready(); }
  Task<void> playLocal(std::string, std::optional<std::string>) override {
    return Task<void>::ready();
  }
  Task<void> stopLocalPlayback() override { return Task<void>::ready(); }
  Task<void> startMicRecording(std::string, std::optional<std::string>) override {
    return Task<void>::ready();
  }
  Task<std::chrono::milliseconds> stopMicRecording() override {
    return Task<std::chrono::milliseconds>::ready(std::chrono::milliseconds(0));
  }
  double micRecordingLevel() override { return 0; }
  Task<std::vector<AudioDevice>> audioDevices(bool) override {
    return Task<std::vector<AudioDevice>>::ready(std::vector<AudioDevice>{});
  }
  Task<std::vector<std::string>> builtInRingtones() override {
    return Task<std::vector<std::string>>::ready(std::vector<std::string>{});
  }
  Task<std::optional<std::string>> ringtoneFile(std::string) override {
    return Task<std::optional<std::string>>::ready(std::optional<std::string>{});
  }
  Task<void> playKeyTone(std::string) override { return Task<void>::ready(); }
  Task<void> setAudioRoutes(OrderedMap<AudioRoute>) override { return Task<void>::ready(); }
  Task<void> setContactRingtones(OrderedMap<std::string>) override { return Task<void>::ready(); }
  Task<void> setCallAudioSettings(CallAudioSettings) override { return Task<void>::ready(); }
  // A plain function, not a coroutine: the count goes up during the call itself, while the
  // returned task stays pending until disposed is completed. That is how a test can see a dispose
  // that has begun but not finished.
  Task<void> dispose() override {
    ++disposeCalls;
    return disposed.task();
  }

 private:
  platform::Broadcast<AccountRegistration> registrations_;
  platform::Broadcast<SipCall> calls_;
};

}  // namespace

TEST(SipEngineProvider, OneEngineForTheRunDisposedWithTheContainerWithoutWaiting) {
  auto probe = std::make_shared<DisposeProbeEngine>();
  // Watches the engine without owning it, so expired() turns true exactly when the last shared_ptr
  // is gone.
  std::weak_ptr<DisposeProbeEngine> alive = probe;
  {
    platform::state::Container container;
    // The lambda keeps its own shared_ptr to the probe. It and the container are scoped to this
    // block, so neither may still hold the engine when the checks after the block run.
    container.overrideWith(sipEngineProvider, [engine = probe](platform::state::Ref& ref) {
      return ownSipEngine(ref, engine);
    });
    const std::shared_ptr<SipEngine> first = container.read(sipEngineProvider);
    EXPECT_EQ(first.get(), probe.get());
    EXPECT_EQ(container.read(sipEngineProvider).get(), first.get());
    // Reading the provider, even twice, must not start a dispose; the count moves from 0 to 1 only
    // with the container's own.
    EXPECT_EQ(probe->disposeCalls, 0);

    container.dispose();  // returns although the engine's dispose has not finished
    EXPECT_EQ(probe->disposeCalls, 1);
  }
  // Copied out first, because after the reset the test has no pointer left through which to reach
  // the completer.
  auto completer = probe->disposed;
  probe.reset();
  // The unfinished dispose keeps the engine alive; it goes once dispose is done.
  EXPECT_FALSE(alive.expired());
  // Nothing is drained between this and the next check, so the last reference has to be dropped
  // while complete() runs.
  completer.complete();
  EXPECT_TRUE(alive.expired());
}

TEST(SipEngineProvider, AFailedDisposeGoesToTheErrorLogNotToTheCaller) {
  // In place before the container exists, so that it is listening by the time the dispose fails.
  testing_support::ErrorCapture errors;
  auto probe = std::make_shared<DisposeProbeEngine>();
  {
    platform::state::Container container;
    container.overrideWith(sipEngineProvider, [engine = probe](platform::state::Ref& ref) {
      return ownSipEngine(ref, engine);
    });
    (void)container.read(sipEngineProvider);
    container.dispose();
  }
  // The container is already gone when the error comes, so no caller is left to receive it and the
  // log is the one place it can show. The test still holds probe here, which is why the completer
  // needs no copy.
  probe->disposed.completeError(SipException("se cayó"));
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_NE(errors.errors[0].find("SipException: se cayó"), std::string::npos) << errors.errors[0];
}

namespace {

// Reads the file byte for byte, line ends included, so that a comparison is exact. A file that
// cannot be opened gives an empty string.
std::string contentOf(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The engine's log holds every REGISTER's Authorization header: before the
// library opens anything, its folders are the owner's alone and so is the log.
TEST(SipEngineProvider, TheEnginesFoldersAndTheFilesInThemAreTheOwnersAlone) {
  // Under a umask of 022 a plain new folder gets 0755 and a plain new file 0644, so the 0700 and
  // 0600 expected below have to come from prepareEngineFolders itself.
  Umask022 mask;
  // Set up before the two paths are asked for, so that they are worked out with the temporary home
  // in place.
  testing_support::TempHome home;
  namespace fs = std::filesystem;
  const fs::path data = fs::path(tavrin::appDataDir()) / "linphone";
  const fs::path logs = tavrin::sessionLogDir();

  // First run: nothing there yet.
  tavrin::prepareEngineFolders(data.string(), logs.string());
  EXPECT_EQ(modeOf(data), 0700u);
  EXPECT_EQ(modeOf(logs), 0700u);
  EXPECT_EQ(modeOf(logs / kEngineLogFileName), 0600u) << "in place before the library opens it";

  // What an older version left: open folders and files.
  for (const fs::path& dir : {data, logs}) ::chmod(dir.c_str(), 0755);
  std::ofstream(data / "linphonerc") << "[sip]\n";
  std::ofstream(data / "linphone.db") << "db";
  // Opened for appending, since the first run already created the log. Each of these streams is a
  // temporary that closes at the end of its statement, so the text is on disk before the second
  // run.
  std::ofstream(logs / kEngineLogFileName, std::ios::app) << "Authorization: Digest ...\n";
  // Modes are set outright: writing to a file that exists leaves its mode alone, so the log would
  // otherwise still be 0600 from the first run and prove nothing.
  for (const char* f : {"linphonerc", "linphone.db"}) ::chmod((data / f).c_str(), 0644);
  ::chmod((logs / kEngineLogFileName).c_str(), 0644);

  // The second run finds everything in place, so it has to tighten what exists: 0755 to 0700 for
  // the folders and 0644 to 0600 for the files.
  tavrin::prepareEngineFolders(data.string(), logs.string());
  EXPECT_EQ(modeOf(data), 0700u);
  EXPECT_EQ(modeOf(logs), 0700u);
  for (const fs::path& f : {data / "linphonerc", data / "linphone.db", logs / kEngineLogFileName}) {
    EXPECT_EQ(modeOf(f), 0600u) << f;
  }
  // Equality covers both runs: the first left the log empty, and the second changed its mode
  // without cutting off what had been written.
  EXPECT_EQ(contentOf(logs / kEngineLogFileName), "Authorization: Digest ...\n")
      << "the library appends to it";
}
