#pragma once
// FeatureCode: a key sequence for one of the PBX's own services (queues,
// voicemail, forwarding, pick-up, ...). A dial code is placed as a call on a
// line; an in-call code is sent as DTMF tones into the call in progress. "{}"
// in the code marks where the value the operator types goes.
//
// There is one general list (centralId none), pre-filled with the built-in
// codes, and each central may override a general code (an entry of its own
// with the same id), hide one (the same, with hidden set) or add its own. The
// identity of an entry is the pair (id, centralId).
//
// JSON form, keys in this order: "id", "label", "code", "kind" ("dial" or
// "inCall"), "group"; then "description", "argLabel" and "centralId" only when
// set; then "hidden": true only when hidden. The reader takes an absent or
// unknown kind (of any JSON type) as dial, an absent or null group as "Otros"
// and an absent or null hidden as false; any other value of the wrong JSON type
// throws nlohmann::json::type_error.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velkira/src/config/config_json.h"

namespace tavrin {

enum class FeatureCodeKind { dial, inCall };

const char* nameOf(FeatureCodeKind kind);  // "dial", "inCall"
std::optional<FeatureCodeKind> featureCodeKindNamed(std::string_view name);

// How a resolved entry relates to the general list.
enum class FeatureCodeOrigin { general, overridden, hidden, centralOnly };

const char* nameOf(FeatureCodeOrigin origin);  // "general", ...

inline constexpr const char* kDefaultFeatureCodeGroup = "Otros";

struct FeatureCode {
  std::string id{};
  std::string label{};
  std::string code{};
  FeatureCodeKind kind = FeatureCodeKind::dial;
  std::string group = kDefaultFeatureCodeGroup;
  std::optional<std::string> description{};
  std::optional<std::string> argLabel{};
  std::optional<std::string> centralId{};
  // Only meaningful on a central's entry: that central lacks the general code.
  bool hidden = false;

  // The code holds "{}".
  bool needsArgument() const;
  // The code with every "{}" replaced by the argument without surrounding
  // white space.
  std::string resolve(const std::string& argument = "") const;

  VelkiraJson toJson() const;
  static FeatureCode fromJson(const VelkiraJson& json);

  bool operator==(const FeatureCode&) const = default;
};

// One entry of a level's list: the code in effect, how it got there, and the
// general code it stands for (only for overridden and hidden entries).
struct ResolvedFeatureCode {
  FeatureCode code;
  FeatureCodeOrigin origin = FeatureCodeOrigin::general;
  std::optional<FeatureCode> base{};

  bool operator==(const ResolvedFeatureCode&) const = default;
};

// The general list of a new installation and after a reset: 28 codes, no
// central, none hidden.
const std::vector<FeatureCode>& builtInFeatureCodes();

// The entries of the general level (centralId none) or of one central, from
// the list of all entries. For a central: the general codes in order, each as
// general, overridden or hidden, then the central's own codes (central-only).
std::vector<ResolvedFeatureCode> resolveFeatureCodes(const std::vector<FeatureCode>& all,
                                                     const std::optional<std::string>& centralId);

// The codes a line of that central can use: the resolved codes without the
// hidden ones, in resolved order.
std::vector<FeatureCode> featureCodesFor(const std::vector<FeatureCode>& all,
                                         const std::optional<std::string>& centralId);

// Groups in the order of their first appearance, codes in list order.
using FeatureCodeGroups = std::vector<std::pair<std::string, std::vector<FeatureCode>>>;
FeatureCodeGroups groupFeatureCodes(const std::vector<FeatureCode>& codes);

}  // namespace tavrin
