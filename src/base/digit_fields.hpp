// Fixed-width decimal fields decoded many at a time: the fields of a count
// file are ten characters wide, nearly all blanks then digits, so a whole
// line is classified 32 (or 16) bytes at a time into bit masks of digits and
// blanks, which tell in a few word operations whether every field is such a
// plain right-aligned integer; those are converted eight at a time. Anything
// else is declined, for the line reader's plain scan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vector_width.hpp"

namespace qv {

// Nearly every field of a count file is blanks followed by digits up to its
// last column, with a character after it that is not a digit. Reads such a
// field at p (p[0] to p[10] must be readable) and returns true; returns false
// for anything else (signs, blank fields, numbers running into the next field,
// a newline or NUL among the ten characters, values beyond 32 bits).
inline bool readDigitsField(const char* p, std::int32_t& value) {
  if (p[10] >= '0' && p[10] <= '9') return false;
  std::size_t i = 0;
  while (i < 10 && p[i] == ' ') ++i;
  if (i == 10) return false;
  std::uint64_t v = 0;
  for (; i < 10; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    if (digit > 9) return false;
    v = v * 10 + digit;
  }
  if (v > 2147483647u) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// Bytes after the data that a line reading may load (and never look at).
inline constexpr std::size_t kLineSlack = 64;

// Reads fields 0 .. fields-1 (ten characters each) of the text at `line` and
// returns true when every one is a field that readDigitsField takes, with the
// values it gives; returns false otherwise, with `values` unspecified.
// line[0] .. line[10 * fields + kLineSlack - 1] must be readable; at most 199
// fields.
bool readDigitsLine(const char* line, std::size_t fields, std::int32_t* values,
                    VectorWidth width = VectorWidth::Widest);

#ifdef __SSE2__
// readDigitsField on sixteen bytes at once, with the vector instructions
// every x86-64 has: p[0] to p[15] must be readable; the same answers.
bool readDigitsField16(const char* p, std::int32_t& value);
#endif

}  // namespace qv
