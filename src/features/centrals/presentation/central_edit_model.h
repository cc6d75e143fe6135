#pragma once
// What the central screens decide, without widgets: the form of one central
// (its texts, checks and the central it builds), the save that pushes the new
// connection data to the central's accounts, the delete that is refused while
// accounts use the central, the list rows and the central filter chip.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/centrals/domain/central.h"

namespace tavrin {

inline constexpr const char* kInvalidPort = "Puerto inválido";

struct CentralForm {
  std::string name;
  std::string host;
  std::string port;
  std::string wsUrl;
  SipTransport transport = SipTransport::udp;
  bool operator==(const CentralForm&) const = default;
};

struct CentralFormErrors {
  std::optional<std::string> host{}, port{}, wsUrl{};
  bool any() const { return host || port || wsUrl; }
  bool operator==(const CentralFormErrors&) const = default;
};

// "1 cuenta", "2 cuentas".
std::string accountCount(int count);

class CentralEditModel {
 public:
  static constexpr const char* kNewTitle = "Nueva central";
  static constexpr const char* kEditTitle = "Editar central";

  // none: a new central (its id is fixed now).
  explicit CentralEditModel(std::optional<Central> central);

  bool editing() const { return editing_; }
  const Central& base() const { return base_; }
  std::string title() const { return editing_ ? kEditTitle : kNewTitle; }

  CentralForm form;

  CentralFormErrors validate() const;
  Central build() const;

  // Saves the built central and, when editing, hands its data to its
  // accounts; gives the saved central and the toast text.
  static platform::Task<std::pair<Central, std::string>> save(platform::state::Container& container,
                                                              Central central, bool editing);
  // The error toast when the central still has accounts, else none.
  static std::optional<std::string> deleteRefusal(const Central& central,
                                                  const std::map<std::string, int>& counts);
  static std::string deleteQuestion(const Central& central);
  // Deletes the central with its feature codes and its audio and ringtone entries.
  static platform::Task<void> remove(platform::state::Container& container, std::string id);

 private:
  Central base_;
  bool editing_;
};

struct CentralRowView {
  std::string id;
  std::string title;
  std::string subtitle;  // "pbx:5060 · UDP · 2 cuentas"
  bool operator==(const CentralRowView&) const = default;
};
std::vector<CentralRowView> centralRows(const std::vector<Central>& centrals,
                                        const std::map<std::string, int>& counts);

struct CentralFilterEntry {
  std::optional<std::string> id;  // none: every central
  std::string text;
  bool current = false;
  bool operator==(const CentralFilterEntry&) const = default;
};
struct CentralFilterView {
  bool visible = false;
  std::string label;  // "Central: todas"
  bool clearable = false;
  std::vector<CentralFilterEntry> entries;
  bool operator==(const CentralFilterView&) const = default;
};
CentralFilterView centralFilterView(const std::vector<Central>& centrals,
                                    const std::optional<std::string>& filter,
                                    const std::map<std::string, int>& counts);

}  // namespace tavrin
