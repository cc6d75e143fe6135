// The password vault against its model, over many random sequences of what
// an operator and a desktop do: saves with and without a password, removals,
// moves between the keyring and the file, answers to the plain-file offer,
// exports, a keyring that stops answering, answers again, refuses writes or
// dies in the middle of a save, a desktop with no keyring service at all, a
// keyring that appears on the bus only after the program started, one that
// hangs (on the bus, never answering) and then answers,
// account rows that cannot be written, restarts, and a second data folder
// over the same keyring (started before or after the older install, under
// several spellings of its path; in some sequences holding the same lines as
// the install, as a trial restored from its backup does).
//
// The vault is driven alone, over fakes: the keyring of the desktop, each
// folder's file and stored mode, and each folder's account rows.
//
// The model is the one password_vault.h states: per data folder, the
// passwords the operator has set (`set`) and the store that holds them
// (`where`). An operation that reports success changes them as asked; one
// that fails changes nothing. After every step the test checks, in every
// folder, that the stores hold exactly `set` where the next start looks for
// it, and that the running program reads the same; and that what each
// result said was true: a failure told as a keyring that refused, that does
// not answer or that is not there, only when it did, was not or is not; a
// folder that keeps passwords in the keyring is never told there is none.
// And every line whose password is in the keyring registers, with it, once
// the keyring answers (after it appears late, or stops hanging), with
// nobody asking: the lines are registered as the program's accounts do it,
// at start and as the keyring's state lets waiting lines go.
//
// The seeds are a fixed list, so a failure repeats: its message names the
// seed and every step that led to it. TAVRIN_VAULT_MODEL_SEEDS=n runs n
// sequences instead of the usual number (more for a longer search).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/data/password_vault.h"
#include "src/features/account/data/secret_store_error.h"
#include "src/features/account/data/secret_store_file_io.h"
#include "tests/support/run_loop.h"

namespace {

using namespace tavrin;
using testing_support::awaitTask;

// The desktop's keyring, one for every data folder: items by (folder, key),
// the folder empty for the items kept without one.
struct VaultModelKeyring {
  enum class State { up, silent, absent, refusesWrites, hanging };
  std::map<std::pair<std::string, std::string>, std::string> items;
  State state = State::up;
  // It goes away right after its next write of a vault.
  bool diesAfterNextWrite = false;
  // Its owner on the bus (none while absent; a new one each time it comes).
  int ownerGeneration = 1;
  std::vector<std::pair<std::string, platform::Completer<std::string>>> ownerWatchers;
  // Reads asked while it hangs, answered when it answers.
  std::vector<std::pair<std::pair<std::string, std::string>,
                        platform::Completer<std::optional<std::string>>>>
      hungReads;

  std::string owner() const {
    return state == State::absent ? std::string() : ":1." + std::to_string(ownerGeneration);
  }
  void set(State next) {
    if (next == State::absent && state != State::absent) ++ownerGeneration;
    state = next;
    std::vector<std::pair<std::string, platform::Completer<std::string>>> still;
    for (auto& [unlike, done] : ownerWatchers) {
      if (unlike != owner()) {
        done.complete(owner());
      } else {
        still.emplace_back(unlike, done);
      }
    }
    ownerWatchers = std::move(still);
    if (next == State::hanging) return;
    auto hung = std::move(hungReads);
    hungReads.clear();
    for (auto& [where, done] : hung) {
      if (state == State::up || state == State::refusesWrites) {
        auto it = items.find(where);
        done.complete(it == items.end() ? std::nullopt : std::optional<std::string>(it->second));
      } else {
        done.completeError(std::make_exception_ptr(
            SecretStoreError("el llavero no responde", SecretStoreReach::notAnswering)));
      }
    }
  }
};

class VaultModelKeyringView : public SecretStore {
 public:
  VaultModelKeyringView(std::shared_ptr<VaultModelKeyring> keyring, std::string folder)
      : keyring_(std::move(keyring)), folder_(std::move(folder)) {}

  platform::Task<std::optional<std::string>> read(std::string key) override {
    if (keyring_->state == VaultModelKeyring::State::hanging) {
      platform::Completer<std::optional<std::string>> done;
      keyring_->hungReads.emplace_back(std::make_pair(folder_, key), done);
      return done.task();
    }
    if (down()) return failed<std::optional<std::string>>();
    auto it = keyring_->items.find({folder_, key});
    return platform::Task<std::optional<std::string>>::ready(
        it == keyring_->items.end() ? std::nullopt : std::optional<std::string>(it->second));
  }
  platform::Task<void> write(std::string key, std::string value) override {
    if (down() || keyring_->state == VaultModelKeyring::State::refusesWrites) return failed<void>();
    keyring_->items[{folder_, key}] = std::move(value);
    wrote();
    return platform::Task<void>::ready();
  }
  platform::Task<void> remove(std::string key) override {
    if (down() || keyring_->state == VaultModelKeyring::State::refusesWrites) return failed<void>();
    keyring_->items.erase({folder_, key});
    wrote();
    return platform::Task<void>::ready();
  }
  std::shared_ptr<SecretStore> scopedTo(const std::string& folder) const override {
    return std::make_shared<VaultModelKeyringView>(keyring_, folder);
  }
  platform::Task<std::string> serviceOwnerOtherThan(std::string owner) override {
    if (keyring_->owner() != owner) return platform::Task<std::string>::ready(keyring_->owner());
    platform::Completer<std::string> done;
    keyring_->ownerWatchers.emplace_back(owner, done);
    return done.task();
  }

 private:
  bool down() const {
    return keyring_->state == VaultModelKeyring::State::silent ||
           keyring_->state == VaultModelKeyring::State::absent ||
           keyring_->state == VaultModelKeyring::State::hanging;
  }
  void wrote() {
    if (!keyring_->diesAfterNextWrite) return;
    keyring_->diesAfterNextWrite = false;
    keyring_->state = VaultModelKeyring::State::silent;
  }
  template <typename T>
  platform::Task<T> failed() const {
    switch (keyring_->state) {
      case VaultModelKeyring::State::silent:
      case VaultModelKeyring::State::hanging:
        return platform::Task<T>::failed(std::make_exception_ptr(
            SecretStoreError("el llavero no responde", SecretStoreReach::notAnswering)));
      case VaultModelKeyring::State::absent:
        return platform::Task<T>::failed(
            std::make_exception_ptr(SecretStoreError("no hay llavero", SecretStoreReach::absent)));
      default:
        return platform::Task<T>::failed(
            std::make_exception_ptr(SecretStoreError("el llavero no deja guardar")));
    }
  }
  std::shared_ptr<VaultModelKeyring> keyring_;
  std::string folder_;
};

using Passwords = std::map<std::string, std::string>;

// One data folder: what outlives a run (its file, its stored mode, its
// account rows) and the model's `set` and `where`.
struct VaultModelFolder {
  std::string name;
  std::string dir;  // canonical
  std::vector<std::string> spellings;
  std::vector<std::string> lines;  // the ids its operator works with
  std::shared_ptr<MemorySecretStore> file = std::make_shared<MemorySecretStore>();
  bool storedPlain = false;
  // Its record of the lines it keeps in the keyring.
  std::set<std::string> kept;
  std::set<std::string> rows;
  Passwords set;
  bool inFile = false;
  std::set<std::string> orphans;
};

// The lines registering as the program's accounts register them: each at
// start with its saved password; one whose password the keyring's state says
// is not at hand (it waits for the keyring, or there seems to be none) waits,
// and registers as soon as that state no longer says so. Nobody asks the
// keyring for them.
class VaultModelLines : public std::enable_shared_from_this<VaultModelLines> {
 public:
  explicit VaultModelLines(std::shared_ptr<PasswordVault> vault) : vault_(std::move(vault)) {}

  void start(const std::set<std::string>& rows) {
    std::weak_ptr<VaultModelLines> weak = weak_from_this();
    vault_->onKeyringState([weak] {
      if (auto self = weak.lock()) self->keyringChanged();
    });
    for (const auto& id : rows) platform::detach(registerLine(weak, vault_, id));
  }

  std::map<std::string, std::string> registered;
  std::set<std::string> waiting;

 private:
  static platform::Task<void> registerLine(std::weak_ptr<VaultModelLines> weak,
                                           std::shared_ptr<PasswordVault> vault, std::string id) {
    auto reading = vault->read(id);
    const std::optional<std::string> password = co_await reading;
    auto self = weak.lock();
    if (!self) co_return;
    if (password && !password->empty()) {
      self->registered[id] = *password;
    } else if (lineKeyringWait(vault->keyringState(), id) != LineKeyringWait::none) {
      self->waiting.insert(id);
    }
  }
  void keyringChanged() {
    const KeyringState& state = vault_->keyringState();
    if (!state.vaultKnown) return;
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (lineKeyringWait(state, *it) != LineKeyringWait::none) {
        ++it;
        continue;
      }
      platform::detach(registerLine(weak_from_this(), vault_, *it));
      it = waiting.erase(it);
    }
  }

  std::shared_ptr<PasswordVault> vault_;
};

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
    folders_[0].dir = "/vault-model/install";
    folders_[0].spellings = {"/vault-model/install", "/vault-model/install/",
                             "/vault-model//install", "/vault-model/./install"};
    folders_[0].lines = {"l1", "l2", "l3"};
    folders_[1].name = "B";
    folders_[1].dir = "/vault-model/trial";
    folders_[1].spellings = {"/vault-model/trial", "/vault-model/trial/"};
    // Lines made on another install have ids of their own; a trial restored
    // from the install's backup (without its passwords) has the same ones.
    sharedLines_ = std::uniform_int_distribution<int>(0, 1)(random_) == 1;
    folders_[1].lines = sharedLines_ ? std::vector<std::string>{"l1", "l2", "m1"}
                                     : std::vector<std::string>{"m1", "m2"};
  }
  ~VaultModelRun() { stop(); }

  // An install of an older version: two lines in folder A, their passwords
  // in the one keyring item every folder used to share. Either A starts
  // first after the update, or a new, empty folder B does.
  bool seedOlderInstall() {
    keyring_->items[{"", kVaultKey}] = R"({"l1":"antes-1","l2":"antes-2"})";
    folders_[0].rows = {"l1", "l2"};
    folders_[0].set = {{"l1", "antes-1"}, {"l2", "antes-2"}};
    if (sharedLines_) {
      // Its lines' passwords are those of the shared item, as for A.
      folders_[1].rows = folders_[0].rows;
      folders_[1].set = folders_[0].set;
    }
    const int first = std::uniform_int_distribution<int>(0, 1)(random_);
    log_ += std::string("older install in A (l1, l2 in the shared item); ") +
            (sharedLines_ ? "B, restored from its backup, holds l1 and l2 too; " : "") +
            (first == 0 ? "A" : "the new folder B") + " starts first\n";
    start(first);
    // Its first start reads the vault (as registering and health do).
    (void)awaitTask(vault_->readable());
    return check();
  }

  // One random step; false once a check failed (the message is in failure()).
  bool step() {
    const int choice = std::uniform_int_distribution<int>(0, 99)(random_);
    const auto& lines = here().lines;
    const std::string id =
        lines[std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random_)];
    bool ok = true;
    if (choice < 22) {
      ok = save(id, "pw-" + std::to_string(++counter_));
    } else if (choice < 27) {
      ok = save(id, std::string());
    } else if (choice < 34) {
      ok = remove(id);
    } else if (choice < 40) {
      ok = moveVault(true);
    } else if (choice < 45) {
      ok = moveVault(false);
    } else if (choice < 53) {
      ok = answerOffer(choice % 2 == 0);
    } else if (choice < 58) {
      ok = exportPasswords();
    } else if (choice < 64) {
      desktop("the keyring stops answering", VaultModelKeyring::State::silent);
    } else if (choice < 73) {
      desktop("the keyring answers", VaultModelKeyring::State::up);
    } else if (choice < 77) {
      desktop("the keyring refuses writes", VaultModelKeyring::State::refusesWrites);
    } else if (choice < 82) {
      desktop("the session has no keyring service at all", VaultModelKeyring::State::absent);
    } else if (choice < 85) {
      ok = saveWhileTheKeyringDies(id, "pw-" + std::to_string(++counter_));
    } else if (choice < 88) {
      refuseRows_ = !refuseRows_;
      log_ += refuseRows_ ? "the account rows cannot be written\n"
                          : "the account rows can be written\n";
    } else if (choice < 90) {
      log_ += "restart\n";
      restart();
    } else if (choice < 93) {
      ok = keyringAppearsLater();
    } else if (choice < 96) {
      ok = keyringHangsThenAnswers();
    } else {
      log_ += "the other data folder\n";
      start(1 - current_);
    }
    return ok && check();
  }

  const std::string& failure() const { return failure_; }
  const std::string& log() const { return log_; }
  int successes() const { return successes_; }

 private:
  VaultModelFolder& here() { return folders_[current_]; }

  void start(int folder) {
    stop();
    current_ = folder;
    VaultModelFolder* f = &folders_[folder];
    const std::string spelling = f->spellings[std::uniform_int_distribution<std::size_t>(
        0, f->spellings.size() - 1)(random_)];
    log_ += "  (" + f->name + " started as " + spelling + ")\n";
    PasswordVault::Options options;
    options.dataFolder = spelling;
    options.lineIds = [f]() {
      return platform::Task<std::optional<std::set<std::string>>>::ready(f->rows);
    };
    options.readKept = [f]() { return platform::Task<std::set<std::string>>::ready(f->kept); };
    options.writeKept = [f](std::set<std::string> ids) {
      f->kept = std::move(ids);
      return platform::Task<void>::ready();
    };
    vault_ = PasswordVault::create(
        std::make_shared<VaultModelKeyringView>(keyring_, ""), f->file,
        [f] { return platform::Task<bool>::ready(f->storedPlain); },
        [f](bool plain) {
          f->storedPlain = plain;
          return platform::Task<void>::ready();
        },
        std::move(options));
    offer_.reset();
    lines_ = std::make_shared<VaultModelLines>(vault_);
    lines_->start(f->rows);
  }
  void restart() { start(current_); }
  void stop() {
    if (!vault_) return;
    platform::drainMicrotasks();
    testing_support::runFor(0);
    lines_.reset();
    vault_.reset();
  }

  // The program starts while the keyring is not on the bus, which comes a
  // moment later: the lines say they wait (not that there is no keyring),
  // and every one whose password is kept registers with it by itself.
  bool keyringAppearsLater() {
    log_ += "the program starts before the keyring, which comes a moment later\n";
    // The program before it is gone (a process that has ended asks nothing).
    stop();
    keyring_->set(VaultModelKeyring::State::absent);
    restart();
    (void)awaitTask(vault_->readable());
    testing_support::runFor(0);
    if (!here().inFile) {
      for (const std::string& id : here().rows) {
        if (!ownItemHolds(here(), id)) continue;
        const LineKeyringWait wait = lineKeyringWait(vault_->keyringState(), id);
        if (wait != LineKeyringWait::keyringStopped) {
          return fail(id + ", kept in the keyring, is told \"" + lineKeyringTexts(wait).note +
                      "\" while the keyring is not running yet");
        }
      }
    }
    keyring_->set(VaultModelKeyring::State::up);
    return everyKeptLineRegisters("the keyring came");
  }

  // The program starts while the keyring is on the bus and does not answer;
  // then it answers.
  bool keyringHangsThenAnswers() {
    log_ += "the program starts while the keyring hangs; then it answers\n";
    stop();
    keyring_->set(VaultModelKeyring::State::hanging);
    restart();
    testing_support::runFor(0);
    keyring_->set(VaultModelKeyring::State::up);
    return everyKeptLineRegisters("the keyring answered");
  }

  bool everyKeptLineRegisters(const char* when) {
    Passwords expected;
    for (const auto& [id, pw] : here().set) {
      if (here().rows.count(id)) expected[id] = pw;
    }
    const auto allThere = [&] {
      for (const auto& [id, pw] : expected) {
        auto it = lines_->registered.find(id);
        if (it == lines_->registered.end() || it->second != pw) return false;
      }
      return true;
    };
    testing_support::runUntil(allThere, 2000);
    for (const auto& [id, pw] : expected) {
      auto it = lines_->registered.find(id);
      if (it == lines_->registered.end()) {
        const KeyringState& k = vault_->keyringState();
        return fail(std::string(when) + ": " + id + " did not register by itself (" +
                    (lines_->waiting.count(id) ? "still waiting" : "not waiting") +
                    "; the keyring's state: reach " + std::to_string(static_cast<int>(k.reach)) +
                    (k.vaultKnown ? ", vault known" : ", vault not known") +
                    (k.copyWaiting ? ", a copy to take in" : "") + ")");
      }
      if (it->second != pw) {
        return fail(std::string(when) + ": " + id + " registered with " + it->second +
                    " where the operator set " + pw);
      }
    }
    log_ += "  every line kept registered\n";
    return true;
  }

  bool ownItemHolds(const VaultModelFolder& folder, const std::string& id) const {
    auto own = keyring_->items.find({folder.dir, kVaultKey});
    return own != keyring_->items.end() && vaultModelDecode(own->second).count(id) > 0;
  }

  PasswordVault::RowWrite rowWrite(const std::string& id, bool keep) {
    VaultModelFolder* f = &here();
    const bool* refuse = &refuseRows_;
    return [f, id, keep, refuse]() -> platform::Task<void> {
      if (*refuse) {
        return platform::Task<void>::failed(
            std::make_exception_ptr(std::runtime_error("la base no deja escribir")));
      }
      if (keep) {
        f->rows.insert(id);
      } else {
        f->rows.erase(id);
      }
      return platform::Task<void>::ready();
    };
  }

  // What a failure said: the keyring refused, did not answer, is not there.
  enum class Told { refused, silent, stopped, absent, other };
  static Told toldBy(const Failure& f) {
    const std::string& m = f.message();
    for (VaultOperation op :
         {VaultOperation::save, VaultOperation::removal, VaultOperation::switchToKeyring}) {
      if (m == keyringRefusal(op, KeyringReach::silent)) return Told::silent;
      if (m == keyringRefusal(op, KeyringReach::stopped)) return Told::stopped;
      if (m == keyringRefusal(op, KeyringReach::absent)) return Told::absent;
      if (m == keyringRefusal(op, KeyringReach::refusing)) return Told::refused;
    }
    if (m == kKeyringWriteRefused || m == kKeyringSwitchRefused) return Told::refused;
    return Told::other;
  }

  // A failure tells the truth about the keyring as it is now.
  bool toldTruly(const Failure& f) {
    const Told told = toldBy(f);
    const auto state = keyring_->state;
    if (told == Told::silent && state != VaultModelKeyring::State::silent) {
      return fail("told \"" + f.message() + "\" with the keyring " + stateName());
    }
    if ((told == Told::absent || told == Told::stopped) &&
        state != VaultModelKeyring::State::absent) {
      return fail("told \"" + f.message() + "\" with the keyring " + stateName());
    }
    // Only a folder that keeps nothing in the keyring is told there is none.
    if (told == Told::absent) {
      for (const std::string& id : here().rows) {
        if (ownItemHolds(here(), id)) {
          return fail("told \"" + f.message() + "\" though the keyring keeps " + id +
                      "'s password");
        }
      }
    }
    if (told == Told::refused && state != VaultModelKeyring::State::refusesWrites) {
      return fail("told \"" + f.message() + "\" with the keyring " + stateName());
    }
    return true;
  }

  std::string stateName() const {
    switch (keyring_->state) {
      case VaultModelKeyring::State::up:
        return "up";
      case VaultModelKeyring::State::silent:
        return "not answering";
      case VaultModelKeyring::State::absent:
        return "absent";
      case VaultModelKeyring::State::refusesWrites:
        return "refusing writes";
      case VaultModelKeyring::State::hanging:
        return "hanging";
    }
    return "?";
  }

  bool save(const std::string& id, std::string password) {
    log_ +=
        "save " + id + (password.empty() ? " clearing its password" : " with \"" + password + "\"");
    const Result<void> r = awaitTask(vault_->put(id, password, rowWrite(id, true)));
    if (r.isSuccess()) {
      ++successes_;
      log_ += ": saved\n";
      if (password.empty()) {
        here().set.erase(id);
      } else {
        here().set[id] = password;
      }
      offer_.reset();
      return true;
    }
    log_ += ": " + r.failure()->message() + "\n";
    // The edit screen offers the file after the keyring's failure.
    if (r.failure()->kind() == FailureKind::keychain) offer_ = std::make_pair(id, password);
    return toldTruly(*r.failure());
  }

  // The row cannot be written and the keyring goes away right after taking
  // the new password, so that it cannot be put back either.
  bool saveWhileTheKeyringDies(const std::string& id, std::string password) {
    if (here().inFile || keyring_->state != VaultModelKeyring::State::up) return true;
    log_ += "save " + id + " with \"" + password +
            "\"; the row cannot be written and the keyring "
            "dies after the password's write";
    keyring_->diesAfterNextWrite = true;
    const bool refused = refuseRows_;
    refuseRows_ = true;
    const Result<void> r = awaitTask(vault_->put(id, password, rowWrite(id, true)));
    refuseRows_ = refused;
    keyring_->diesAfterNextWrite = false;
    if (r.isSuccess()) return fail("a save whose row was not written reported success");
    log_ += ": " + r.failure()->message() + "\n";
    // Nobody can know which password the keyring holds now: the program must
    // read what it holds once it answers, not what memory had. (A new line's
    // password stays there without its line, unseen.)
    here().set.clear();
    for (const auto& [stored, pw] : storedFor(here())) {
      if (here().rows.count(stored)) {
        here().set[stored] = pw;
      } else {
        here().orphans.insert(stored);
      }
    }
    return true;
  }

  bool remove(const std::string& id) {
    log_ += "remove " + id;
    const Result<void> r = awaitTask(vault_->forget(id, rowWrite(id, false)));
    log_ += r.isSuccess() ? ": removed\n" : ": " + r.failure()->message() + "\n";
    if (r.isSuccess()) {
      ++successes_;
      here().set.erase(id);
      return true;
    }
    return toldTruly(*r.failure());
  }

  bool moveVault(bool toFile, bool* moved = nullptr) {
    log_ += toFile ? "move to the file" : "move to the keyring";
    const Result<void> r = awaitTask(vault_->move(toFile));
    log_ += r.isSuccess() ? ": moved\n" : ": " + r.failure()->message() + "\n";
    if (moved) *moved = r.isSuccess();
    if (r.isSuccess()) {
      ++successes_;
      here().inFile = toFile;
      return true;
    }
    // The file is always there to be chosen: it cannot be refused.
    if (toFile) return fail("the move to the file was refused: " + r.failure()->message());
    return toldTruly(*r.failure());
  }

  // "Guardar sin cifrar" moves to the file and saves again; "Cancelar" keeps
  // what was there. Without an open offer this is the switch's own offer.
  bool answerOffer(bool yes) {
    log_ += yes ? "offer answered \"Guardar sin cifrar\"\n" : "offer answered \"Cancelar\"\n";
    std::optional<std::pair<std::string, std::string>> open = std::move(offer_);
    offer_.reset();
    if (!yes) return true;
    bool moved = false;
    if (!moveVault(true, &moved)) return false;
    if (!moved || !open) return true;
    if (!save(open->first, open->second)) return false;
    // In the file, with rows that can be written, the save goes through.
    if (!refuseRows_ && here().set.count(open->first) == 0 && !open->second.empty()) {
      return fail("after \"Guardar sin cifrar\" the save of " + open->first + " still failed");
    }
    return true;
  }

  // A backup reads every line's password: each one it gets is the one set;
  // one it does not get is missing only while the vault says it cannot read.
  bool exportPasswords() {
    log_ += "export with passwords";
    const bool readable = awaitTask(vault_->readable());
    int with = 0;
    for (const std::string& id : here().lines) {
      if (unseenOrphan(id)) continue;
      const std::optional<std::string> read = awaitTask(vault_->read(id));
      auto it = here().set.find(id);
      if (read) {
        ++with;
        if (it == here().set.end() || it->second != *read) {
          return fail("the export got " + *read + " for " + id + " where the operator set " +
                      (it == here().set.end() ? std::string("none") : it->second));
        }
      } else if (it != here().set.end() && readable && !copyPending()) {
        return fail("the export got no password for " + id +
                    " while the vault said it could read them");
      }
    }
    log_ += ": " + std::to_string(with) +
            (readable ? " passwords\n" : " passwords, vault unreadable\n");
    return true;
  }

  bool unseenOrphan(const std::string& id) {
    return here().orphans.count(id) && !here().rows.count(id) && !here().set.count(id);
  }

  bool copyPending() { return here().file->entries().count(kKeyringCopyKey) > 0; }

  void desktop(const char* what, VaultModelKeyring::State state) {
    log_ += std::string(what) + "\n";
    keyring_->set(state);
  }

  // What the next start of a folder reads, once its stores answer: in the
  // file, the file's vault and the passwords of a copy still in the keyring
  // for lines that have none in the file (and were not cleared since); in the
  // keyring, its own item and, for its lines that item lacks, the shared one
  // until its own is marked as taken over.
  Passwords storedFor(const VaultModelFolder& folder) const {
    Passwords keyringHas;
    if (auto own = keyring_->items.find({folder.dir, kVaultKey}); own != keyring_->items.end()) {
      keyringHas = vaultModelDecode(own->second);
    }
    const bool takenOver = keyring_->items.count({folder.dir, kSharedTakenKey}) > 0;
    if (auto shared = keyring_->items.find({"", kVaultKey});
        !takenOver && shared != keyring_->items.end()) {
      for (const auto& [id, pw] : vaultModelDecode(shared->second)) {
        if (folder.rows.count(id) && !keyringHas.count(id)) keyringHas[id] = pw;
      }
    }
    if (!folder.inFile) return keyringHas;
    Passwords inFile = vaultModelDecode(awaitTask(folder.file->read(kVaultKey)));
    const std::optional<std::string> marker = awaitTask(folder.file->read(kKeyringCopyKey));
    if (!marker) return inFile;
    const std::set<std::string> cleared = idList(*marker);
    for (const auto& [id, pw] : keyringHas) {
      if (folder.rows.count(id) && !inFile.count(id) && !cleared.count(id)) inFile[id] = pw;
    }
    return inFile;
  }

  static std::set<std::string> idList(const std::string& text) {
    // A JSON list of texts, read without a JSON library: ["a","b"].
    std::set<std::string> ids;
    std::size_t at = 0;
    while ((at = text.find('"', at)) != std::string::npos) {
      const std::size_t end = text.find('"', at + 1);
      if (end == std::string::npos) break;
      ids.insert(text.substr(at + 1, end - at - 1));
      at = end + 1;
    }
    return ids;
  }

  bool fail(const std::string& what) {
    failure_ = what;
    return false;
  }

  bool check() {
    for (const VaultModelFolder& folder : folders_) {
      Passwords stored = storedFor(folder);
      // A password left without its line by a save that failed twice.
      std::erase_if(stored, [&](const auto& entry) {
        return folder.orphans.count(entry.first) && !folder.rows.count(entry.first) &&
               !folder.set.count(entry.first);
      });
      if (stored != folder.set) {
        return fail("folder " + folder.name + ": a start would read " + vaultModelText(stored) +
                    " where the operator set " + vaultModelText(folder.set) + " (in the " +
                    (folder.inFile ? "file" : "keyring") + ")");
      }
      if (folder.storedPlain != folder.inFile) {
        return fail("folder " + folder.name + ": the stored mode is not where the vault is");
      }
    }
    // The running program reads the same, wherever its store answers.
    const bool keyringDown = keyring_->state == VaultModelKeyring::State::silent ||
                             keyring_->state == VaultModelKeyring::State::absent;
    if (!here().inFile && keyringDown) return true;
    // The watcher's next question to the keyring (it takes a copy in).
    awaitTask(vault_->askKeyring());
    if (!awaitTask(vault_->readable())) {
      return fail("folder " + here().name + ": the vault reads as unreadable with its store up");
    }
    if (here().inFile && keyringDown && copyPending()) return true;
    for (const std::string& id : here().lines) {
      if (unseenOrphan(id)) continue;
      const std::optional<std::string> read = awaitTask(vault_->read(id));
      auto it = here().set.find(id);
      const std::optional<std::string> expected =
          it == here().set.end() ? std::nullopt : std::optional<std::string>(it->second);
      if (read != expected) {
        return fail("folder " + here().name + ": the program reads " + id + " as " +
                    read.value_or("(none)") + ", the operator set " + expected.value_or("(none)"));
      }
    }
    return true;
  }

  std::mt19937 random_;
  std::shared_ptr<VaultModelKeyring> keyring_ = std::make_shared<VaultModelKeyring>();
  VaultModelFolder folders_[2];
  int current_ = 0;
  bool refuseRows_ = false;
  bool sharedLines_ = false;
  std::shared_ptr<PasswordVault> vault_;
  std::shared_ptr<VaultModelLines> lines_;
  std::optional<std::pair<std::string, std::string>> offer_;
  int counter_ = 0;
  int successes_ = 0;
  std::string log_;
  std::string failure_;
};

int vaultModelSequences() {
  if (const char* n = std::getenv("TAVRIN_VAULT_MODEL_SEEDS")) return std::max(1, std::atoi(n));
  return 2000;
}

TEST(PasswordVaultModel, NoSequenceLosesOrChangesAPasswordTheOperatorDidNotChange) {
  constexpr int kSteps = 30;
  const int sequences = vaultModelSequences();
  int successes = 0;
  for (int seed = 1; seed <= sequences; ++seed) {
    VaultModelRun run(static_cast<unsigned>(seed));
    bool ok = run.seedOlderInstall();
    for (int i = 0; i < kSteps && ok; ++i) ok = run.step();
    ASSERT_TRUE(ok) << "seed " << seed << ": " << run.failure() << "\nsteps:\n" << run.log();
    successes += run.successes();
  }
  // The sequences must do something: a vault that refused everything would
  // keep every password too.
  EXPECT_GT(successes, sequences * 4);
}

}  // namespace
