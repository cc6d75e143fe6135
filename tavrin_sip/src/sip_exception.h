#pragma once
// SipException: the engine's error. The message is Spanish and shown to the
// operator as it stands; the code is a SIP status, given only by registration.
#include <exception>
#include <optional>
#include <string>

namespace tavrin {

class SipException : public std::exception {
 public:
  explicit SipException(std::string message, std::optional<int> code = std::nullopt);

  const std::string& message() const { return message_; }
  const std::optional<int>& code() const { return code_; }

  // "SipException: <message>", or "SipException(<code>): <message>" with a code.
  const std::string& toString() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string message_;
  std::optional<int> code_;
  std::string text_;
};

// A request the engine cannot take yet because an earlier one of its kind is
// still under way (a DTMF sequence still going out): the same request
// succeeds once that one is done, so the caller may offer it again.
class SipBusyException : public SipException {
 public:
  using SipException::SipException;
};

}  // namespace tavrin
