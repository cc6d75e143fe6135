#pragma once
// Masking saved passwords out of text that leaves the program (the diagnostic
// report, the engine's log inside it).
//
// A password does not only appear as typed: a JSON writer escapes its quotes,
// backslashes, control and non-ASCII characters (\" \\ \/ \n \u00e9), and a
// SIP or URI writer percent-encodes what a header may not carry (%40, %3b,
// upper or lower case hex). Each occurrence of a secret is matched character
// by character, every character in any of those forms (mixed forms too), and
// replaced whole by kRedactionMask.
#include <string>
#include <vector>

namespace tavrin {

inline constexpr const char* kRedactionMask = "********";

// Secrets of 3 characters or fewer are left alone (they would mask ordinary
// words); every other distinct secret is masked, the longest first (equal
// lengths in list order) so that a password holding another one is masked
// whole and no piece of it stays readable.
std::string redactSecrets(const std::string& text, const std::vector<std::string>& secrets);

// The digest values of every Authorization, Proxy-Authorization,
// WWW-Authenticate and Proxy-Authenticate line (response, nonce, cnonce)
// replaced by kRedactionMask: with them a weak password can be guessed
// offline. Header names in any case; quoted or bare values.
std::string redactDigestCredentials(const std::string& text);

}  // namespace tavrin
