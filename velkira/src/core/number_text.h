#pragma once
// Numbers as the program writes them into CSS, texts, JSON and SIP: always
// with a "." for the decimal point and no grouping, whatever the process's
// locale. GTK sets the C library's locale from the desktop at start, and
// under a Spanish one printf's "%f" and std::to_string(double) write "1,5":
// GTK refuses such a colour in a stylesheet, and a text reads otherwise than
// written.
#include <string>

namespace velkira_text {

// value with exactly `decimals` digits after the point (rounded): 1.25, 1 -> "1.3".
std::string fixedNumber(double value, int decimals);
// The shortest text that reads back as value: 0.5 -> "0.5", 2.0 -> "2".
std::string shortestNumber(double value);

}  // namespace velkira_text
