// Saved passwords never leave the program readable, in any form a writer of
// the engine's log or of our own log lines may have given them.
#include "src/features/diagnostics/data/secret_redaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavrin::redactSecrets;

namespace {

// Each row is one whole call: the text goes in with all its secrets at once, so overlaps between
// passwords are tested as well as single matches.
struct RedactionCase {
  // Becomes the test's name suffix, so it has to be unique in the list and hold just ASCII
  // letters, digits or underscores, as gtest requires.
  const char* name;
  std::string text;
  // Order must not change the result: the two LongerFirst rows list the same pair both ways round.
  // Masking "secreto" before "secreto123" would leave "********123".
  std::vector<std::string> secrets;
  std::string expected;
};

class Redaction : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(Redaction, MasksEveryFormOfEverySecretAndNothingElse) {
  // The whole string is compared, so a mask that swallows a neighbouring character fails just as a
  // surviving password does.
  EXPECT_EQ(redactSecrets(GetParam().text, GetParam().secrets), GetParam().expected);
}

// The mask is eight asterisks whatever the password's length, so "abcdabcd" with secret "abcd"
// becomes sixteen. Passwords under four characters stay, and characters are counted, not bytes:
// "ñañ" is five bytes in UTF-8 but three characters. Encoded forms may mix with plain ones inside
// one match, as in "p%40ss%3Bw%3bx" for "p@ss;w;x", with hex digits in either case. LookalikesStay
// holds the opposite limit: an escaped text that decodes to something other than the secret is
// left as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, Redaction,
    ::testing::Values(
        RedactionCase{"ThreeCharactersStay", "clave abc en abc", {"abc"}, "clave abc en abc"},
        RedactionCase{"ThreeMultibyteCharactersStay", "ñañ y ñañ", {"ñañ"}, "ñañ y ñañ"},
        RedactionCase{"FourCharactersGoEverywhere",
                      "abcd|xabcdx|abcdabcd",
                      {"abcd"},
                      "********|x********x|****************"},
        RedactionCase{"LongerFirstWhenListedAfter",
                      "pw=secreto123 y secreto",
                      {"secreto", "secreto123"},
                      "pw=******** y ********"},
        RedactionCase{"LongerFirstWhenListedBefore",
                      "pw=secreto123 y secreto",
                      {"secreto123", "secreto"},
                      "pw=******** y ********"},
        RedactionCase{"InnerPasswordAtTheEndOfTheOuter",
                      "x9secreto | secreto",
                      {"secreto", "x9secreto"},
                      "******** | ********"},
        RedactionCase{"ShortSecretsDoNotBreakOthers", "ab abcdef", {"ab", "abcdef"}, "ab ********"},
        RedactionCase{"JsonEscapedQuoteAndBackslash",
                      R"({"password":"pa\"ss\\wd"} y pa"ss\wd)",
                      {R"(pa"ss\wd)"},
                      R"({"password":"********"} y ********)"},
        RedactionCase{"JsonUnicodeEscapes",
                      R"("contrase\u00f1a" "contrase\u00F1a" "contraseña")",
                      {"contraseña"},
                      R"("********" "********" "********")"},
        RedactionCase{"JsonControlAndSlashEscapes",
                      "\"a\\/b\\tc\\nd\" a/b\tc\nd",
                      {"a/b\tc\nd"},
                      "\"********\" ********"},
        RedactionCase{"JsonSurrogatePair", R"("clave\ud83d\ude00")", {"clave😀"}, R"("********")"},
        RedactionCase{"UriEscapedEitherCase",
                      "sip:u:p%40ss%3Bw%3bx@host;pw=p%40ss;w;x",
                      {"p@ss;w;x"},
                      "sip:u:********@host;pw=********"},
        RedactionCase{"UriEscapedEveryByteAndUtf8",
                      "%70%61%73%73 ma%C3%B1ana",
                      {"pass", "mañana"},
                      "******** ********"},
        RedactionCase{"PercentInsideThePassword",
                      "100%seguro 100%25seguro",
                      {"100%seguro"},
                      "******** ********"},
        RedactionCase{"LookalikesStay",
                      R"(secret0 secre\u0074o s%65creta)",
                      {"secreto2"},
                      R"(secret0 secre\u0074o s%65creta)"},
        RedactionCase{"RepeatedSecretsOnce", "abcd", {"abcd", "abcd"}, "********"},
        RedactionCase{"NoSecrets", "nada que ocultar", {}, "nada que ocultar"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
