// The take-over of the keyring item older versions shared between data
// folders, by line, on the vault alone: a folder copies its own lines'
// passwords into its own item and never removes anything from the shared
// one, which another folder holding the same lines may still need.
#include "src/features/account/data/password_vault.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "src/features/account/data/memory_secret_store.h"
#include "tests/support/run_loop.h"

namespace {

using tavrin::PasswordVault;
using tavrin::SecretStore;
using testing_support::awaitTask;

// Items by (folder, key) in one map; the folder empty for the shared ones.
struct TakeOverKeyring : SecretStore {
  TakeOverKeyring(std::shared_ptr<std::map<std::pair<std::string, std::string>, std::string>> items,
                  std::string folder)
      : items(std::move(items)), folder(std::move(folder)) {}
  platform::Task<std::optional<std::string>> read(std::string key) override {
    auto it = items->find({folder, key});
    return platform::Task<std::optional<std::string>>::ready(
        it == items->end() ? std::nullopt : std::optional<std::string>(it->second));
  }
  platform::Task<void> write(std::string key, std::string value) override {
    (*items)[{folder, key}] = std::move(value);
    return platform::Task<void>::ready();
  }
  platform::Task<void> remove(std::string key) override {
    items->erase({folder, key});
    return platform::Task<void>::ready();
  }
  std::shared_ptr<SecretStore> scopedTo(const std::string& f) const override {
    return std::make_shared<TakeOverKeyring>(items, f);
  }
  std::shared_ptr<std::map<std::pair<std::string, std::string>, std::string>> items;
  std::string folder;
};

// A vault of the data folder over the keyring's items, knowing the folder's
// lines. Its plain file and the setting that keeps the passwords there are
// given, else an empty file and the keyring chosen.
std::shared_ptr<PasswordVault> takeOverVault(
    std::shared_ptr<std::map<std::pair<std::string, std::string>, std::string>> items,
    const std::string& folder, std::set<std::string> lines,
    std::shared_ptr<SecretStore> file = std::make_shared<tavrin::MemorySecretStore>(),
    bool* plain = nullptr) {
  PasswordVault::Options options;
  options.dataFolder = folder;
  options.lineIds = [lines = std::move(lines)] {
    return platform::Task<std::optional<std::set<std::string>>>::ready(lines);
  };
  return PasswordVault::create(
      std::make_shared<TakeOverKeyring>(std::move(items), ""), std::move(file),
      [plain] { return platform::Task<bool>::ready(plain && *plain); },
      [plain](bool p) {
        if (plain) *plain = p;
        return platform::Task<void>::ready();
      },
      std::move(options));
}

}  // namespace

TEST(PasswordVaultTakeOver, AFolderTakesOnlyItsOwnLinesFromTheSharedItem) {
  const std::string folder = "/datos/tavrin";
  struct Case {
    const char* name;
    std::optional<std::string> shared;
    std::optional<std::string> own;
    std::set<std::string> lines;
    std::optional<std::string> sharedAfter;
    std::map<std::string, std::optional<std::string>> reads;
  } cases[] = {
      {"no lines: nothing taken, nothing changed",
       R"({"a":"1","b":"2"})",
       std::nullopt,
       {},
       R"({"a":"1","b":"2"})",
       {{"a", std::nullopt}}},
      {"one of two lines: copied, the shared item as it was",
       R"({"a":"1","b":"2"})",
       std::nullopt,
       {"a"},
       R"({"a":"1","b":"2"})",
       {{"a", "1"}, {"b", std::nullopt}}},
      {"every line: copied, the shared item as it was",
       R"({"a":"1","b":"2"})",
       std::nullopt,
       {"a", "b"},
       R"({"a":"1","b":"2"})",
       {{"a", "1"}, {"b", "2"}}},
      {"its own item wins",
       R"({"a":"viejo","b":"2"})",
       R"({"a":"nuevo"})",
       {"a"},
       R"({"a":"viejo","b":"2"})",
       {{"a", "nuevo"}}},
      {"a line without a shared password",
       R"({"b":"2"})",
       std::nullopt,
       {"c"},
       R"({"b":"2"})",
       {{"c", std::nullopt}}},
      {"a shared item that cannot be decoded is left as it is",
       R"({"a":"1)",
       std::nullopt,
       {"a"},
       R"({"a":"1)",
       {{"a", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto items = std::make_shared<std::map<std::pair<std::string, std::string>, std::string>>();
    if (c.shared) (*items)[{"", tavrin::kVaultKey}] = *c.shared;
    if (c.own) (*items)[{folder, tavrin::kVaultKey}] = *c.own;
    auto vault = takeOverVault(items, folder + "/", c.lines);
    EXPECT_TRUE(awaitTask(vault->readable()));
    for (const auto& [id, expected] : c.reads)
      EXPECT_EQ(awaitTask(vault->read(id)), expected) << id;
    auto shared = items->find({"", tavrin::kVaultKey});
    const std::optional<std::string> after =
        shared == items->end() ? std::nullopt : std::optional<std::string>(shared->second);
    if (c.sharedAfter && after && c.sharedAfter->front() == '{' && c.sharedAfter->back() == '}') {
      EXPECT_EQ(nlohmann::json::parse(*after, nullptr, false),
                nlohmann::json::parse(*c.sharedAfter, nullptr, false));
    } else {
      EXPECT_EQ(after, c.sharedAfter);
    }
    if (c.lines.empty()) {
      EXPECT_FALSE(items->count({folder, tavrin::kVaultKey})) << "no item of its own either";
      EXPECT_FALSE(items->count({folder, tavrin::kSharedTakenKey})) << "nor a mark";
    } else {
      EXPECT_TRUE(items->count({folder, tavrin::kSharedTakenKey}))
          << "marked as taken over: the shared item is not read for its lines again";
    }
  }
}

// Two folders holding the same lines (a trial restored from the install's
// own backup) over an older install's shared item, the trial started first:
// each reads the lines' passwords, and what one clears stays cleared in it
// without taking anything from the other.
TEST(PasswordVaultTakeOver, TwoFoldersWithTheSameLinesBothKeepTheirPasswords) {
  auto items = std::make_shared<std::map<std::pair<std::string, std::string>, std::string>>();
  (*items)[{"", tavrin::kVaultKey}] = R"({"a":"1","b":"2"})";
  const auto open = [&](const std::string& folder) {
    return takeOverVault(items, folder, {"a", "b"});
  };
  const auto row = [] { return platform::Task<void>::ready(); };
  {
    auto trial = open("/datos/prueba");
    EXPECT_EQ(awaitTask(trial->read("a")), std::optional<std::string>("1"));
    ASSERT_TRUE(awaitTask(trial->put("a", "", row)).isSuccess());
    ASSERT_TRUE(awaitTask(trial->forget("b", row)).isSuccess());
  }
  {
    auto again = open("/datos/prueba");
    EXPECT_EQ(awaitTask(again->read("a")), std::nullopt) << "cleared stays cleared";
    EXPECT_EQ(awaitTask(again->read("b")), std::nullopt);
  }
  auto install = open("/datos/tavrin");
  EXPECT_EQ(awaitTask(install->read("a")), std::optional<std::string>("1"));
  EXPECT_EQ(awaitTask(install->read("b")), std::optional<std::string>("2"));
}

// A folder kept in the file (it never read the keyring), over an older
// install's shared item: the operator clears a line's password, then moves
// the passwords to the keyring. The next start must not bring the cleared
// password back from the shared item.
TEST(PasswordVaultTakeOver, AMoveFromTheFileMarksTheFolderSoAClearedPasswordStaysCleared) {
  const std::string folder = "/datos/tavrin";
  auto items = std::make_shared<std::map<std::pair<std::string, std::string>, std::string>>();
  (*items)[{"", tavrin::kVaultKey}] = R"({"a":"viejo","b":"2"})";
  auto file = std::make_shared<tavrin::MemorySecretStore>();
  (void)file->write(tavrin::kVaultKey, R"({"a":"1","b":"2"})");
  bool plain = true;
  const auto open = [&] { return takeOverVault(items, folder, {"a", "b"}, file, &plain); };
  const auto row = [] { return platform::Task<void>::ready(); };
  {
    auto vault = open();
    ASSERT_TRUE(awaitTask(vault->put("a", "", row)).isSuccess());
    ASSERT_TRUE(awaitTask(vault->move(false)).isSuccess());
    testing_support::runFor(0);
    EXPECT_TRUE(items->count({folder, tavrin::kSharedTakenKey})) << "marked as taken over";
  }
  auto again = open();
  EXPECT_EQ(awaitTask(again->read("a")), std::nullopt) << "cleared, and it stays cleared";
  EXPECT_EQ(awaitTask(again->read("b")), std::optional<std::string>("2"));
}
