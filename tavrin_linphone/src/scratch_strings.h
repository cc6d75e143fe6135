#pragma once
// Text handed to the library for one operation (or one step of it): each call
// makes a NUL-terminated UTF-8 copy that lives until this object goes, and all
// of them are freed together, whether the operation succeeded or threw. The
// library copies whatever text it keeps beyond the call.
//
//   ScratchStrings text;
//   lp.linphone_core_find_auth_info(core, nullptr, text(user), text(domain));
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class ScratchStrings {
 public:
  ScratchStrings() = default;
  ScratchStrings(const ScratchStrings&) = delete;
  ScratchStrings& operator=(const ScratchStrings&) = delete;

  // A copy of text, valid for this object's lifetime. Text is cut at an
  // embedded NUL, as any C string would be.
  const char* operator()(std::string_view text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    copies_.push_back(std::move(copy));
    return copies_.back().get();
  }

  // A copy of the text, or null when there is none.
  const char* orNull(const std::optional<std::string>& text) {
    return text ? (*this)(*text) : nullptr;
  }

  std::size_t size() const { return copies_.size(); }

 private:
  std::vector<std::unique_ptr<char[]>> copies_;
};

}  // namespace tavrin
