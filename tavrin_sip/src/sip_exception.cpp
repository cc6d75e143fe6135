#include "tavrin_sip/src/sip_exception.h"

#include <utility>

namespace tavrin {

SipException::SipException(std::string message, std::optional<int> code)
    : message_(std::move(message)), code_(code) {
  text_ = code_ ? "SipException(" + std::to_string(*code_) + "): " + message_
                : "SipException: " + message_;
}

}  // namespace tavrin
