#pragma once
// Reading and writing the plain secret file: one JSON object from key to text.
//
// The file is only ever replaced whole and atomically: the new content goes to
// a temporary file created with mode 0600 in the same directory, is flushed to
// disk and renamed over the old file. So the file is never readable by others,
// not even for a moment, an earlier file with looser permissions ends up 0600,
// and a crash leaves either the old or the new content, never a torn file.
//
// Errors are SecretStoreError with fixed wording: a file that is not JSON is
// reported without quoting any of it.
#include <map>
#include <string>

namespace tavrin {

using SecretMap = std::map<std::string, std::string>;

// Reading takes group and others' permissions off the file (an older version
// left it 0644), then goes on whether or not that was allowed.
//
// No file: the empty map. A JSON object: every member as text (a text stays
// as it is, any other value becomes its JSON text, so 1234 reads as "1234").
// Any other JSON value: the empty map. Unreadable or not JSON: throws.
SecretMap readSecretFile(const std::string& path);

// An empty map deletes the file (nothing when there is none). Otherwise
// creates the missing parent directories and replaces the file as described
// above. Throws on any failure.
void writeSecretFile(const std::string& path, const SecretMap& entries);

// The JSON text of a map of texts; throws SecretStoreError (naming nothing of
// the content) when a text is not valid UTF-8.
std::string secretMapJsonText(const SecretMap& entries);

// A JSON object of texts decoded into a map as readSecretFile does; none when
// text is not JSON. Never throws and never reports any of the text.
bool decodeSecretMap(const std::string& text, SecretMap& out);

}  // namespace tavrin
