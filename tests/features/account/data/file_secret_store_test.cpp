/*
 * Checks the file-backed secret store on its own, against a JSON file in a temporary home, and
 * then underneath the account repository with the plain-storage setting on. The store tests put
 * the file in a chosen state and mode, run an operation, and look at the result, the bytes on disk
 * and the permission bits. Where a failure is expected the task is inspected directly instead of
 * awaited. The repository tests share a fixture that stores the setting before it creates the
 * repository. Both halves hold to the same rules: owner-only mode, broken content left as it was,
 * and no password in an error.
 */
#include "src/features/account/data/file_secret_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "tests/support/file_modes.h"
#include "tests/support/log_watch.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/data/secret_store_error.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "tests/support/error_capture.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using tavrin::AccountRepository;
using tavrin::FileSecretStore;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;
using testing_support::TempHome;
namespace fs = std::filesystem;

using testing_support::modeOf;
using testing_support::Umask022;

namespace {

// A file that is not there gives an empty string, since the stream never opens, so comparing with
// non-empty text also catches a deleted file.
std::string contentOf(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of its statement, so the text is on disk before chmod
// runs. chmod is needed because a new file's mode depends on the umask and an existing file keeps
// its old one.
void putFile(const fs::path& p, const std::string& text, unsigned mode) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
  chmod(p.c_str(), mode);
}

// The pointer must not be null, as std::rethrow_exception is undefined for it; callers first
// assert that there is an error.
std::string whatOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "?";
  }
}

// The id doubles as the username; the password is handed to save separately.
tavrin::SipAccountModel fileModel(const std::string& id) {
  tavrin::SipAccount a;
  a.id = id;
  a.domain = "pbx.example.org";
  a.username = id;
  return tavrin::SipAccountModel(a, true, std::nullopt);
}

}  // namespace

TEST(FileSecretStore, ReadsKeysOfTheObjectAsText) {
  TempHome home;
  const fs::path file = home.dir("d") / "passwords.json";
  FileSecretStore store(file.string());
  EXPECT_FALSE(awaitTask(store.read("k"))) << "no file";

  // Values that are not strings come back as their JSON text, 42 as "42" and true as "true", and a
  // key the object lacks gives no value.
  putFile(file, R"({"k":"v","n":42,"b":true})", 0600);
  EXPECT_TRUE(awaitTask(store.read("k")) == std::optional<std::string>("v"));
  EXPECT_TRUE(awaitTask(store.read("n")) == std::optional<std::string>("42"));
  EXPECT_TRUE(awaitTask(store.read("b")) == std::optional<std::string>("true"));
  EXPECT_FALSE(awaitTask(store.read("x")));

  // Valid JSON of the wrong shape. Text that does not parse makes a read fail instead, as a later
  // test checks.
  putFile(file, R"(["k","v"])", 0600);
  EXPECT_FALSE(awaitTask(store.read("k"))) << "JSON that is not an object reads as empty";
}

TEST(FileSecretStore, ANewFileIsTheOwnersAloneFromItsFirstByte) {
  // Under a umask of 022 a file created with 0666 ends as 0644, so the 0600 expected below has to
  // come from the store.
  Umask022 mask;
  TempHome home;
  // Neither folder exists yet: the write has to create both before it can create the file.
  const fs::path file = home.root() / "nueva" / "carpeta" / "passwords.json";
  FileSecretStore store(file.string());
  awaitTask(store.write("sip_passwords", R"({"acc-1":"uno"})"));
  EXPECT_EQ(modeOf(file), 0600u);
  // The value is kept as one string whose inner quotes are escaped, not as a nested object.
  EXPECT_EQ(nlohmann::json::parse(contentOf(file)),
            nlohmann::json({{"sip_passwords", R"({"acc-1":"uno"})"}}));

  // The second write meets an existing file, the case where replacing it could lose the mode or
  // leave an extra entry in the folder.
  awaitTask(store.write("otra", "x"));
  EXPECT_EQ(modeOf(file), 0600u);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST(FileSecretStore, AFileLeftReadableByOthersEndsTheOwnersAlone) {
  Umask022 mask;
  TempHome home;
  const fs::path file = home.dir("d") / "passwords.json";
  putFile(file, R"({"sip_passwords":"{}"})", 0644);
  // Guards the setup: if the file were 0600 already, the check after the write would prove
  // nothing.
  ASSERT_EQ(modeOf(file), 0644u);
  FileSecretStore store(file.string());
  awaitTask(store.write("sip_passwords", R"({"acc-1":"uno"})"));
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_TRUE(awaitTask(store.read("sip_passwords")) ==
              std::optional<std::string>(R"({"acc-1":"uno"})"));
}

TEST(FileSecretStore, ReadingAFileLeftReadableByOthersEndsTheOwnersAloneAndKeepsIt) {
  Umask022 mask;
  TempHome home;
  const fs::path file = home.dir("d") / "passwords.json";
  const std::string text = R"({"sip_passwords":"{\"acc-1\":\"uno\"}"})";
  // One round has text that parses and the other text that does not; putFile sets 0644 again for
  // the second, after the first read tightened it.
  for (const char* content : {text.c_str(), "{no es JSON"}) {
    SCOPED_TRACE(content);
    putFile(file, content, 0644);
    FileSecretStore store(file.string());
    // Not awaited, because the broken text may end in a failure; the test accepts either outcome
    // and checks the file.
    auto read = store.read("sip_passwords");
    ASSERT_TRUE(read.isDone());
    if (read.isFailed()) (void)read.error();
    EXPECT_EQ(modeOf(file), 0600u) << "readable or not, the file is tightened";
    EXPECT_EQ(contentOf(file), content) << "and nothing else changes";
  }
}

TEST(FileSecretStore, RemovingTheLastKeyDeletesTheFileAndAnAbsentKeyWritesNothing) {
  TempHome home;
  const fs::path file = home.dir("d") / "passwords.json";
  FileSecretStore store(file.string());
  awaitTask(store.remove("sip_passwords"));
  EXPECT_FALSE(fs::exists(file)) << "nothing to delete, nothing written";

  awaitTask(store.write("a", "1"));
  awaitTask(store.write("b", "2"));
  // With "a" gone the object still holds "b", so the file stays. Removing "b" would leave an empty
  // object, and the file is deleted instead.
  awaitTask(store.remove("a"));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(awaitTask(store.read("a")));
  awaitTask(store.remove("b"));
  EXPECT_FALSE(fs::exists(file));
}

TEST(FileSecretStore, AFileThatCannotBeWrittenFails) {
  TempHome home;
  // A regular file sits where a folder is needed, so nothing can be created beneath it. Unlike
  // permission bits, this stops root too.
  const fs::path blocker = home.dir("d") / "not-a-folder";
  std::ofstream(blocker) << "x";
  FileSecretStore store((blocker / "passwords.json").string());
  const auto write = store.write("sip_passwords", R"({"acc-1":"secreta"})");
  ASSERT_TRUE(write.isFailed());
  const std::string message = whatOf(write.error());
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find("secreta"), std::string::npos);
}

TEST(FileSecretStore, AFileThatIsNotJsonFailsWithoutShowingItsText) {
  TempHome home;
  const fs::path file = home.dir("d") / "passwords.json";
  const std::string leaked = "secreta-filtrada";
  // The text ends inside the outer string, right after the password, so a parser message that
  // quotes what it last read would show it.
  putFile(file, "{\"sip_passwords\":\"{\\\"acc-1\\\":\\\"" + leaked + "\\\"", 0600);
  FileSecretStore store(file.string());
  // Both operations have to start from the object already on disk, so neither may take broken text
  // for an empty object and replace it.
  for (auto task : {store.write("otra", "x"), store.remove("sip_passwords")}) {
    ASSERT_TRUE(task.isFailed());
    EXPECT_TRUE(whatOf(task.error()).find(leaked) == std::string::npos);
  }
  auto read = store.read("sip_passwords");
  ASSERT_TRUE(read.isFailed());
  EXPECT_TRUE(whatOf(read.error()).find(leaked) == std::string::npos);
  EXPECT_NE(contentOf(file).find(leaked), std::string::npos) << "the file is left as it was";
}

// The repository in plain mode over the real file of the data directory.
struct PlainModeTest : ::testing::Test {
  PlainModeTest() {
    // Stored before create, so the repository finds plain mode from its first use. The keyring's
    // place is taken by a memory store, so no session bus is needed.
    awaitTask(VelkiraStorage::setJson(tavrin::kPasswordStorageKey, VelkiraJson{{"plain", true}}));
    repo = AccountRepository::create(std::make_shared<tavrin::MemorySecretStore>(),
                                     tavrin::createFileSecretStore());
  }
  fs::path file() const { return env.dataDir / "passwords.json"; }

  // Members are built in this order before the constructor body runs and destroyed in reverse, so
  // the storage environment outlives the repository.
  Umask022 mask;
  StorageTestEnv env;
  std::shared_ptr<AccountRepository> repo;
};

TEST_F(PlainModeTest, TheFileHoldsTheVaultAsOneMember) {
  ASSERT_TRUE(awaitTask(repo->save(fileModel("acc-1"), "uno")).isSuccess());
  ASSERT_TRUE(fs::exists(file()));
  EXPECT_EQ(modeOf(file()), 0600u);
  const auto stored = nlohmann::json::parse(contentOf(file()));
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_TRUE(stored["sip_passwords"].is_string());
  EXPECT_TRUE(nlohmann::json::parse(stored["sip_passwords"].get<std::string>()) ==
              nlohmann::json({{"acc-1", "uno"}}));

  // An empty password takes the entry out of the vault. acc-1 was the sole entry, so the vault's
  // key goes, and the file with it.
  ASSERT_TRUE(awaitTask(repo->save(fileModel("acc-1"), "")).isSuccess());
  EXPECT_FALSE(fs::exists(file())) << "the last password removed deletes the file";
}

TEST_F(PlainModeTest, AFileThatIsNotJsonFailsEveryWriteWithoutLeakingIt) {
  testing_support::ErrorCapture unhandled;
  testing_support::DebugCapture debug;
  const std::string leaked = "secreta-filtrada";
  // Just the outer closing brace is missing: the vault string is whole, yet the file as a whole
  // does not parse.
  putFile(file(), "{\"sip_passwords\":\"{\\\"acc-1\\\":\\\"" + leaked + "\\\"}\"", 0600);

  EXPECT_FALSE(awaitTask(repo->readPassword("acc-1"))) << "the vault loads empty";
  // The second attempt shows that a failed save does not open the way for the next one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto r = awaitTask(repo->save(fileModel("acc-1"), "nueva-clave"));
    ASSERT_TRUE(r.isError());
    const Failure& f = *r.failure();
    EXPECT_EQ(f.kind(), FailureKind::storage);
    EXPECT_EQ(f.message(), "No se pudo guardar la cuenta");
    ASSERT_TRUE(f.cause().error());
    const std::string cause = whatOf(f.cause().error());
    for (const std::string& secret : {leaked, std::string("nueva-clave")}) {
      EXPECT_TRUE(f.toString().find(secret) == std::string::npos);
      EXPECT_TRUE(cause.find(secret) == std::string::npos);
    }
  }
  StorageTestEnv::settle();
  // Gathers the diagnostic log, the debug lines and the unhandled errors. The last check below
  // asks that the log does report the bad JSON, so the missing passwords are not due to an empty
  // log.
  std::string everything = testing_support::diagnosticText();
  for (const auto& line : debug.lines) everything += line + "\n";
  for (const auto& line : unhandled.errors) everything += line + "\n";
  EXPECT_TRUE(everything.find(leaked) == std::string::npos);
  EXPECT_TRUE(everything.find("nueva-clave") == std::string::npos);
  EXPECT_NE(testing_support::diagnosticText().find("no es un JSON válido"), std::string::npos);

  // The same repository object goes on, so recovery needs no restart.
  fs::remove(file());
  EXPECT_TRUE(awaitTask(repo->save(fileModel("acc-1"), "nueva-clave")).isSuccess())
      << "writes work again once the file is gone";
}

TEST_F(PlainModeTest, AVaultInTheFileThatCannotBeReadIsNeverWrittenOverNorDeleted) {
  // The file is JSON, but the vault in it is cut short.
  const std::string content = R"({"sip_passwords":"{\"acc-1\":\"uno\",\"acc-2"})";
  putFile(file(), content, 0600);

  EXPECT_FALSE(awaitTask(repo->readPassword("acc-1"))) << "the vault loads empty";
  // Saving acc-3 from the empty vault in memory would drop the acc-1 still legible on disk, and
  // clearing acc-1 would delete the file; both have to be refused.
  EXPECT_TRUE(awaitTask(repo->save(fileModel("acc-3"), "tres")).isError());
  EXPECT_TRUE(awaitTask(repo->save(fileModel("acc-1"), "")).isError()) << "nor emptied";
  EXPECT_EQ(contentOf(file()), content);

  // Moving to the keyring takes what this run holds and leaves the file be.
  ASSERT_TRUE(awaitTask(repo->setPlainStorage(false)).isSuccess());
  StorageTestEnv::settle();
  EXPECT_EQ(contentOf(file()), content);
}
