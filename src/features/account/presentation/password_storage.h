#pragma once
// Where the password vault lives, as state for the screens: true while it is
// the plain file, false while it is the system keyring.
//
// The holder starts false and takes the stored mode once the repository has
// read it; set() moves the vault and, when that succeeds, takes the new mode.
#include <memory>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "src/features/account/data/account_repository.h"
#include "velkira/src/core/result.h"

namespace tavrin {

class PlainPasswordStorageNotifier : public platform::state::Notifier<bool> {
 public:
  explicit PlainPasswordStorageNotifier(std::shared_ptr<AccountRepository> repository);

  // A holder that has asked the repository for the mode.
  static std::shared_ptr<PlainPasswordStorageNotifier> create(
      std::shared_ptr<AccountRepository> repository);

  // AccountRepository::setPlainStorage; on success (and while the holder is
  // alive) the state becomes plain. The result is returned unchanged.
  platform::Task<Result<void>> set(bool plain);

 private:
  static platform::Task<void> loadMode(std::weak_ptr<PlainPasswordStorageNotifier> weak,
                                       std::shared_ptr<AccountRepository> repository);
  static platform::Task<Result<void>> apply(std::weak_ptr<PlainPasswordStorageNotifier> weak,
                                            std::shared_ptr<AccountRepository> repository,
                                            bool plain);

  std::shared_ptr<AccountRepository> repository_;
};

inline const platform::state::NotifierProvider<PlainPasswordStorageNotifier>
    plainPasswordStorageProvider{
        "plainPasswordStorageProvider", [](platform::state::Ref& ref) {
          return PlainPasswordStorageNotifier::create(ref.read(accountRepositoryProvider));
        }};

}  // namespace tavrin
