#pragma once
// The Contact URI parameter that names a line. A registration puts
// ";zline=<value>" into its Contact, so an incoming call carries the value back
// in its request URI and the engine can tell which line was called. Pure, so it
// can be tested without a library.
#include <string>
#include <string_view>

namespace tavrin {

// The value for a line: the id with every character outside A-Z, a-z, 0-9,
// "-", "_" and "." replaced by "_", one "_" per UTF-16 code unit (so a
// character outside the BMP gives two).
std::string lineParamValue(std::string_view accountId);

// The line value an INVITE names in its request URI (";zline=<value>"), or ""
// when the datagram is no INVITE or its request URI names no line.
std::string invitedLineParam(std::string_view datagram);

}  // namespace tavrin
