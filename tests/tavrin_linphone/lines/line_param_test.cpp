// The Contact parameter that names a line: what survives of the id.
#include <gtest/gtest.h>

#include <string>

#include "tavrin_linphone/src/line_param.h"

TEST(LineParam, KeepsTheSafeCharactersAndReplacesEveryOtherCodeUnit) {
  struct Case {
    std::string id;
    std::string value;
  } cases[] = {
      {"linea-1_A.b", "linea-1_A.b"},
      {"", ""},
      {"a b;c=d", "a_b_c_d"},
      // One "_" per UTF-16 code unit: two-, three- and four-byte characters.
      {"l\xC3\xADnea", "l_nea"},  // í
      {"\xE2\x82\xAC"
       "1",
       "_1"},                        // €
      {"x\xF0\x9F\x93\x9E", "x__"},  // a character outside the BMP
      // Bytes that are no UTF-8 count one each.
      {"a\xFF"
       "b",
       "a_b"},
      {"a\xC3", "a_"},
      {"\xF0\x9F"
       "z",
       "__z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(tavrin::lineParamValue(c.id), c.value);
  }
}

TEST(LineParam, AnInviteNamesItsLineInItsRequestUriOnly) {
  struct Case {
    const char* datagram;
    const char* line;
  } cases[] = {
      {"INVITE sip:ana@127.0.0.1:5060;zline=ana;transport=udp SIP/2.0\r\n", "ana"},
      {"INVITE sip:ana@127.0.0.1;zline=central-b SIP/2.0\r\n", "central-b"},
      {"INVITE <sip:ana@h;zline=x>;y SIP/2.0\r\n", "x"},
      {"INVITE sip:ana@127.0.0.1 SIP/2.0\r\nTo: <sip:ana@h;zline=ana>\r\n", ""},
      {"OPTIONS sip:ana@127.0.0.1;zline=ana SIP/2.0\r\n", ""},
      {"SIP/2.0 200 OK\r\nContact: <sip:ana@h;zline=ana>\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datagram);
    EXPECT_EQ(tavrin::invitedLineParam(c.datagram), c.line);
  }
}
