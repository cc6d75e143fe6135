#pragma once
// What makes one UDP datagram unfit for the SIP library.
//
// Over UDP a datagram is one whole message (RFC 3261, 18.3), but liblinphone
// 5.1's SIP stack (belle-sip) reads the datagrams of each peer address as one
// continuous stream: a message it could not finish stays in that peer's
// channel and swallows the peer's next datagrams. A header block that never
// ends, a NUL byte before the end of the headers (the stack looks for that
// end with a C string search), or a Content-Length larger than the body that
// came leaves the channel waiting for bytes that will never come, and every
// request and answer the peer sends afterwards (its calls, its answers to the
// line's refreshes) is lost into it for a minute or more. An empty datagram
// is read as the peer closing the channel. None of these can be a message.
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Why the datagram cannot be read as one message (a short Spanish phrase for
// the diagnostic log), or nothing when it is fine: a keep-alive of blank
// lines, or a header block ending in a blank line, with no NUL byte in it and
// whose Content-Length is at most the bytes that follow. Bytes after the
// declared body are left to the library, which discards them.
std::optional<std::string> sipDatagramFault(std::string_view datagram);

}  // namespace tavrin
