// The password vault against its model, over many random sequences of what
// an operator and a desktop do: saves with and without a password, removals,
// moves between the keyring and the file, answers to the plain-file offer, a
// keyring that stops answering, answers again or refuses writes, restarts, and
// a second data folder over the same keyring.
//
// The model is the one the repository's header states: per data folder, the
// passwords the operator has set (`set`) and the store that holds them
// (`where`). An operation that reports success changes them as asked; one
// that fails changes nothing. After every step the test checks that the
// stores hold exactly `set` where the next start looks for it, in every
// folder, and that the running program reads the same.
//
// The seeds are a fixed list, so a failure repeats: its message names the
// seed and every step that led to it. TAVRIN_VAULT_MODEL_SEEDS=n runs n
// sequences instead of the usual number (more for a longer search);
// TAVRIN_VAULT_MODEL_ONLY_KEYRING=1 leaves out the moves to the file and the
// second folder, to corner a fault of the keyring alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/data/secret_store_error.h"
#include "src/features/account/data/secret_store_file_io.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"

namespace {

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

// The desktop's keyring, one for every data folder: items by (folder, key),
// the folder empty for the items kept without one. It can stop answering
// (every operation fails) or refuse writes (reads still answer).
struct VaultModelKeyring {
  std::map<std::pair<std::string, std::string>, std::string> items;
  bool silent = false;
  bool refusesWrites = false;
};

class VaultModelKeyringView : public SecretStore {
 public:
  VaultModelKeyringView(std::shared_ptr<VaultModelKeyring> keyring, std::string folder)
      : keyring_(std::move(keyring)), folder_(std::move(folder)) {}

  platform::Task<std::optional<std::string>> read(std::string key) override {
    if (keyring_->silent) return refused<std::optional<std::string>>();
    auto it = keyring_->items.find({folder_, key});
    return platform::Task<std::optional<std::string>>::ready(
        it == keyring_->items.end() ? std::nullopt : std::optional<std::string>(it->second));
  }
  platform::Task<void> write(std::string key, std::string value) override {
    if (keyring_->silent || keyring_->refusesWrites) return refused<void>();
    keyring_->items[{folder_, key}] = std::move(value);
    return platform::Task<void>::ready();
  }
  platform::Task<void> remove(std::string key) override {
    if (keyring_->silent || keyring_->refusesWrites) return refused<void>();
    keyring_->items.erase({folder_, key});
    return platform::Task<void>::ready();
  }
  std::shared_ptr<SecretStore> scopedTo(const std::string& folder) const override {
    return std::make_shared<VaultModelKeyringView>(keyring_, folder);
  }

 private:
  template <typename T>
  static platform::Task<T> refused() {
    return platform::Task<T>::failed(
        std::make_exception_ptr(SecretStoreError("el llavero no responde")));
  }
  std::shared_ptr<VaultModelKeyring> keyring_;
  std::string folder_;
};

using Passwords = std::map<std::string, std::string>;

// One data folder as the model sees it, and its files that outlive a run.
struct VaultModelFolder {
  std::string name;
  std::filesystem::path dir;
  std::shared_ptr<MemorySecretStore> file = std::make_shared<MemorySecretStore>();
  Passwords set;
  bool inFile = false;
  bool centralMade = false;
};

const std::vector<std::string> kVaultModelLines = {"l1", "l2", "l3"};

Passwords vaultModelDecode(const std::optional<std::string>& text) {
  Passwords out;
  if (text) decodeSecretMap(*text, out);
  return out;
}

std::string vaultModelText(const Passwords& passwords) {
  std::string out = "{";
  for (const auto& [id, pw] : passwords) out += (out.size() > 1 ? ", " : "") + id + ":" + pw;
  return out + "}";
}

class VaultModelRun {
 public:
  explicit VaultModelRun(unsigned seed) : random_(seed) {
    folders_[0].name = "A";
    folders_[0].dir = env_.dataDir;
    folders_[1].name = "B";
    folders_[1].dir = env_.home.root() / "otra-carpeta";
    std::filesystem::create_directories(folders_[1].dir);
  }
  ~VaultModelRun() { stop(); }

  // An install of today's main: two lines in folder A, their passwords in the
  // one keyring item every folder used to share.
  void seedOlderInstall() {
    keyring_->items[{"", kVaultKey}] = R"({"l1":"antes-1","l2":"antes-2"})";
    start(0);
    for (const std::string id : {"l1", "l2"}) {
      awaitTask(SipAccountModel(testing_support::line(id), false, "pbx-1").save());
    }
    folders_[0].set = {{"l1", "antes-1"}, {"l2", "antes-2"}};
    restart();
    // Its first start after the update reads the vault (as registering does).
    (void)awaitTask(container_->read(accountRepositoryProvider)->readPassword("l1"));
    log_ += "older install in A: l1, l2 in the shared item\n";
  }

  // One random step; false once a check failed (the message is in failure()).
  bool step() {
    int choice = std::uniform_int_distribution<int>(0, 99)(random_);
    if (onlyKeyring_) {
      // No moves, no "Guardar sin cifrar", no second folder.
      if (choice >= 40 && choice < 52) choice -= 40;
      if (choice >= 52 && choice < 62) choice = 53;
      if (choice >= 95) choice = 90;
    }
    const std::string id = kVaultModelLines[std::uniform_int_distribution<std::size_t>(
        0, kVaultModelLines.size() - 1)(random_)];
    if (choice < 22) {
      save(id, "pw-" + std::to_string(++counter_));
    } else if (choice < 27) {
      save(id, std::string());
    } else if (choice < 32) {
      save(id, std::nullopt);
    } else if (choice < 40) {
      remove(id);
    } else if (choice < 46) {
      moveVault(true);
    } else if (choice < 52) {
      moveVault(false);
    } else if (choice < 62) {
      answerOffer(choice % 2 == 0);
    } else if (choice < 70) {
      desktop("the keyring stops answering", true, false);
    } else if (choice < 80) {
      desktop("the keyring answers", false, false);
    } else if (choice < 85) {
      desktop("the keyring refuses writes", false, true);
    } else if (choice < 95) {
      log_ += "restart\n";
      restart();
    } else {
      log_ += "the other data folder\n";
      start(1 - current_);
    }
    return check();
  }

  const std::string& failure() const { return failure_; }
  const std::string& log() const { return log_; }
  int successes() const { return successes_; }

 private:
  VaultModelFolder& here() { return folders_[current_]; }

  void start(int folder) {
    stop();
    current_ = folder;
    getVelkiraDatabaseFactory().setDatabasesPath(here().dir.string());
    env_.restart();
    container_ = std::make_unique<platform::state::Container>();
    testing_support::useEngine(*container_, std::make_shared<testing_support::FakeSipEngine>());
    auto keyring = std::make_shared<VaultModelKeyringView>(keyring_, "");
    auto file = here().file;
    const std::string dir = here().dir.string();
    container_->overrideWith(accountRepositoryProvider, [keyring, file, dir](
                                                              platform::state::Ref&) {
      return AccountRepository::create(keyring, file, readPasswordStorageMode,
                                       writePasswordStorageMode, dir);
    });
    CentralsNotifier& centrals = container_->notifier(centralsProvider);
    awaitTask(centrals.firstLoad());
    if (!here().centralMade) {
      Central c;
      c.id = "pbx-1";
      c.domain = "pbx";
      awaitTask(centrals.save(c));
      here().centralMade = true;
    }
    awaitTask(accounts().bootstrap());
    offer_.reset();
  }
  void restart() { start(current_); }
  void stop() {
    if (!container_) return;
    settle();
    container_->dispose();
    container_.reset();
    platform::drainMicrotasks();
  }
  void settle() {
    StorageTestEnv::settle();
    platform::drainMicrotasks();
  }

  AccountsNotifier& accounts() { return container_->notifier(accountsProvider); }

  void save(const std::string& id, std::optional<std::string> password) {
    log_ += "save " + id + (password ? " with \"" + *password + "\"" : " without a password");
    SipAccount account = testing_support::line(id);
    const Result<void> r =
        awaitTask(accounts().save(account, std::string("pbx-1"), password, false));
    settle();
    if (r.isSuccess()) {
      ++successes_;
      log_ += ": saved\n";
      if (password && password->empty()) here().set.erase(id);
      if (password && !password->empty()) here().set[id] = *password;
      offer_.reset();
      return;
    }
    log_ += ": " + r.failure()->message() + "\n";
    // The edit screen offers the file after the keyring's refusal.
    if (r.failure()->kind() == FailureKind::keychain && password) {
      offer_ = std::make_pair(id, *password);
    }
  }

  void remove(const std::string& id) {
    log_ += "remove " + id;
    const Result<void> r = awaitTask(accounts().remove(id));
    settle();
    log_ += r.isSuccess() ? ": removed\n" : ": " + r.failure()->message() + "\n";
    if (r.isSuccess()) {
      ++successes_;
      here().set.erase(id);
    }
  }

  bool moveVault(bool toFile) {
    log_ += toFile ? "move to the file" : "move to the keyring";
    const Result<void> r =
        awaitTask(container_->notifier(plainPasswordStorageProvider).set(toFile));
    settle();
    log_ += r.isSuccess() ? ": moved\n" : ": " + r.failure()->message() + "\n";
    if (r.isSuccess()) {
      ++successes_;
      here().inFile = toFile;
    }
    return r.isSuccess();
  }

  // "Guardar sin cifrar" moves to the file and saves again; "Cancelar" keeps
  // what was there. Without an open offer this is a plain move to the file
  // (the switch's own offer) or nothing.
  void answerOffer(bool yes) {
    log_ += yes ? "offer answered \"Guardar sin cifrar\"\n" : "offer answered \"Cancelar\"\n";
    std::optional<std::pair<std::string, std::string>> open = std::move(offer_);
    offer_.reset();
    if (!yes) return;
    if (moveVault(true) && open) save(open->first, open->second);
  }

  void desktop(const char* what, bool silent, bool refusesWrites) {
    log_ += std::string(what) + "\n";
    keyring_->silent = silent;
    keyring_->refusesWrites = refusesWrites;
  }

  // What the next start of a folder reads: its mode's store; in the keyring
  // its own item, else the shared one it would take over.
  Passwords storedFor(const VaultModelFolder& folder) const {
    if (folder.inFile) return vaultModelDecode(awaitTask(folder.file->read(kVaultKey)));
    auto own = keyring_->items.find({folder.dir.string(), kVaultKey});
    if (own != keyring_->items.end()) return vaultModelDecode(own->second);
    auto shared = keyring_->items.find({"", kVaultKey});
    return shared == keyring_->items.end() ? Passwords{} : vaultModelDecode(shared->second);
  }

  bool fail(const std::string& what) {
    failure_ = what;
    return false;
  }

  bool check() {
    settle();
    for (const VaultModelFolder& folder : folders_) {
      if (onlyKeyring_ && &folder != &here()) continue;  // the second folder is left out
      const Passwords stored = storedFor(folder);
      if (stored != folder.set) {
        return fail("folder " + folder.name + ": a start would read " + vaultModelText(stored) +
                    " where the operator set " + vaultModelText(folder.set) + " (in the " +
                    (folder.inFile ? "file" : "keyring") + ")");
      }
    }
    if (awaitTask(readPasswordStorageMode()) != here().inFile) {
      return fail("folder " + here().name + ": the stored mode is not where the vault is");
    }
    // The running program reads the same, wherever its store answers.
    auto repository = container_->read(accountRepositoryProvider);
    if (!here().inFile && keyring_->silent) return true;
    if (!awaitTask(repository->vaultReadable())) {
      return fail("folder " + here().name + ": the vault reads as unreadable with its store up");
    }
    for (const std::string& id : kVaultModelLines) {
      const std::optional<std::string> read = awaitTask(repository->readPassword(id));
      auto it = here().set.find(id);
      const std::optional<std::string> expected =
          it == here().set.end() ? std::nullopt : std::optional<std::string>(it->second);
      if (read != expected) {
        return fail("folder " + here().name + ": the program reads " + id + " as " +
                    read.value_or("(none)") + ", the operator set " +
                    expected.value_or("(none)"));
      }
    }
    return true;
  }

  StorageTestEnv env_;
  std::mt19937 random_;
  const bool onlyKeyring_ = std::getenv("TAVRIN_VAULT_MODEL_ONLY_KEYRING") != nullptr;
  std::shared_ptr<VaultModelKeyring> keyring_ = std::make_shared<VaultModelKeyring>();
  VaultModelFolder folders_[2];
  int current_ = 0;
  std::unique_ptr<platform::state::Container> container_;
  std::optional<std::pair<std::string, std::string>> offer_;
  int counter_ = 0;
  int successes_ = 0;
  std::string log_;
  std::string failure_;
};

int vaultModelSequences() {
  if (const char* n = std::getenv("TAVRIN_VAULT_MODEL_SEEDS")) return std::max(1, std::atoi(n));
  return 300;
}

// The sequences' data folders in memory where the system has a memory file
// system: what is measured is the vault, not the disk's flushes.
struct VaultModelTempInMemory {
  VaultModelTempInMemory() {
    if (const char* old = std::getenv("TMPDIR")) previous = old;
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 1);
  }
  ~VaultModelTempInMemory() {
    if (previous) {
      setenv("TMPDIR", previous->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  std::optional<std::string> previous;
};

TEST(PasswordVaultModel, NoSequenceLosesOrChangesAPasswordTheOperatorDidNotChange) {
  VaultModelTempInMemory inMemory;
  constexpr int kSteps = 24;
  const int sequences = vaultModelSequences();
  int successes = 0;
  for (int seed = 1; seed <= sequences; ++seed) {
    VaultModelRun run(static_cast<unsigned>(seed));
    run.seedOlderInstall();
    bool ok = true;
    for (int i = 0; i < kSteps && ok; ++i) ok = run.step();
    ASSERT_TRUE(ok) << "seed " << seed << ": " << run.failure() << "\nsteps:\n" << run.log();
    successes += run.successes();
  }
  // The sequences must do something: a vault that refused everything would
  // keep every password too.
  EXPECT_GT(successes, sequences * 4);
}

}  // namespace
