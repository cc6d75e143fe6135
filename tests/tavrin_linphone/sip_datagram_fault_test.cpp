// Which UDP datagrams the engine keeps away from the SIP library.
#include "tavrin_linphone/src/sip_datagram_fault.h"

#include <gtest/gtest.h>

#include <string>

using tavrin::sipDatagramFault;

namespace {

const std::string kHead =
    "INVITE sip:alice@127.0.0.1:5062;zline=acc-1 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK-1\r\n"
    "From: \"Central\" <sip:central@127.0.0.1>;tag=1\r\n"
    "To: <sip:alice@127.0.0.1>\r\n"
    "Call-ID: 1@127.0.0.1\r\n"
    "CSeq: 1 INVITE\r\n";

std::string message(const std::string& headers, const std::string& body) {
  return kHead + headers + "\r\n" + body;
}

}  // namespace

TEST(SipDatagramFault, AWholeMessageOrAKeepAlivePassesAndWhatCanBeNoMessageIsNamed) {
  const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\n";
  struct Case {
    const char* name;
    std::string datagram;
    std::optional<std::string> fault;
  } cases[] = {
      {"a request with its body",
       message("Content-Length: " + std::to_string(sdp.size()) + "\r\n", sdp), std::nullopt},
      {"a response without a body",
       "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:5062\r\nContent-Length: 0\r\n\r\n",
       std::nullopt},
      {"no Content-Length", message("", ""), std::nullopt},
      {"blank lines before the start line", "\r\n\r\n" + message("l: 0\r\n", ""), std::nullopt},
      {"bytes after the declared body", message("Content-Length: 2\r\n", "abcd"), std::nullopt},
      {"a NUL byte and binary in the body",
       message("Content-Length: 4\r\n", std::string("\x00\xff\x01\r", 4)), std::nullopt},
      {"a Latin-1 display name", message("X-Nombre: P\xe9rez\r\n", ""), std::nullopt},
      {"a keep-alive", "\r\n\r\n", std::nullopt},
      {"a one-line keep-alive", "\r\n", std::nullopt},

      {"an empty datagram", "", "un datagrama vacío"},
      {"a Content-Length larger than the body", message("Content-Length: 20000\r\n", "corto"),
       "declara 20000 bytes de cuerpo y trae 5"},
      {"the compact form, larger than the body", message("l:  6\r\n", "corto"),
       "declara 6 bytes de cuerpo y trae 5"},
      {"a second Content-Length, larger", message("Content-Length: 0\r\ncontent-length: 9\r\n", ""),
       "declara 9 bytes de cuerpo y trae 0"},
      {"a Content-Length that is no number", message("Content-Length: 12abc\r\n", ""),
       "un Content-Length ilegible"},
      {"a NUL byte in a header", message(std::string("X-Relleno: a") + '\0' + "b\r\n", ""),
       "un byte NUL en los encabezados"},
      {"a NUL byte in the start line", std::string("OPTIONS sip:a") + '\0' + " SIP/2.0\r\n\r\n",
       "un byte NUL en los encabezados"},
      {"headers cut before their blank line", kHead + "Content-Length: 0\r\n",
       "los encabezados no terminan en una línea en blanco"},
      {"text without a line end", "hola", "los encabezados no terminan en una línea en blanco"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sipDatagramFault(c.datagram), c.fault);
  }
}
