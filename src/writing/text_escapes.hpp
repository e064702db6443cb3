// Text made safe for the formats the tool writes, whatever bytes a path or a
// name holds: tab-separated fields, XML text and valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Whether `text` is valid UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isValidUtf8(std::string_view text);

// `text` with every byte that is not part of a valid UTF-8 sequence replaced
// by U+FFFD.
std::string validUtf8(std::string_view text);

// `text` as a page shows it, so that texts that differ look different: valid
// UTF-8 as it is; in a text that is not, each byte outside a valid sequence
// written as \xNN (two hexadecimal digits) and each backslash as \\.
std::string shownUtf8(std::string_view text);

// A field of tab-separated text: backslash, tab, line feed, carriage return
// and NUL written as \\, \t, \n, \r and \0, so that a field never splits a row
// and the original text can be restored (as the library reads the names of
// natives.tsv, which qv train writes with it).
std::string tsvField(std::string_view text);

// Character data or an attribute value of an XML document: markup characters
// escaped, valid UTF-8, and characters XML 1.0 does not allow left out.
std::string xmlText(std::string_view text);

// The bytes of `text` as lower-case hexadecimal digits, two a byte.
std::string hexBytes(std::string_view text);

}  // namespace qv
