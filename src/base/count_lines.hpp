// Line and field reading shared by the count files. These files are tens of
// megabytes of fixed-width integers read at every run, so this is a hot path:
// the file streams through one small buffer that stays in cache (much cheaper
// than mapping it or reading it whole into fresh memory), and a line is
// classified 32 (or 16) bytes at a time into bit masks of digits and blanks,
// which tell in a few word operations whether every field is a plain
// right-aligned integer; such fields are converted eight at a time. Any other
// field is read on its own, and a line with a field that is not a plain
// integer takes the plain scan, with the exact meaning of a "%10d" scan at
// each field's offset.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/vector_width.hpp"
#include "qv/error.hpp"

namespace qv {

class CountLineReader {
 public:
  // Throws TableError("Unable to open input file: <name>") when the file
  // cannot be opened or is not a regular file (a FIFO, a directory).
  explicit CountLineReader(std::string fileName);
  // Reads a file already open as `fd` from where it stands, closing it when
  // done (also when construction fails); `fileName` names it in messages.
  // `onRead`, when given, sees every byte read from the file, in order, as
  // it is read: a digest of exactly what was parsed.
  CountLineReader(int fd, std::string fileName, std::function<void(const char*, std::size_t)> onRead = {});
  ~CountLineReader();
  CountLineReader(const CountLineReader&) = delete;
  CountLineReader& operator=(const CountLineReader&) = delete;

  // Advances to the next line, read as a 2000-byte fgets buffer would take
  // it: at most 1999 characters, ending after a newline. Throws when the
  // file has no more lines.
  void next();
  // Advances past a line whose content does not matter; the end of the file
  // is no error here, only a later next() would be.
  void skip();

  // Advances to the next line and reads its first `fields` fields of ten
  // characters into `values`, each as countPlain() reads it. `width` chooses
  // the vector instructions of the fast path; the values are the same.
  void readCounts(std::size_t fields, std::int32_t* values, VectorWidth width = VectorWidth::Widest);

  // The integer of a "%10d" scan at `offset` of the current line: white space
  // skipped (past the field if need be), then a signed decimal of at most ten
  // characters. Throws when there is no integer, it is negative or it does
  // not fit 32 bits. `fieldNumber` only names the field in messages.
  std::int32_t countPlain(std::size_t offset, int fieldNumber);

  [[noreturn]] void fail(const std::string& what) const;
  const std::string& fileName() const { return fileName_; }
  // Reads the rest of the file, past what the layout needs, for `onRead`.
  void readToEnd();

 private:
  // Makes at least `bytes` unread bytes available, or all that remain.
  void fill(std::size_t bytes);

  std::string fileName_;
  int fd_ = -1;
  std::function<void(const char*, std::size_t)> onRead_;
  bool atEnd_ = false;
  // Unread bytes are buffer_[position_, size_); spare bytes after the data
  // let a sixteen-byte read run past it without leaving the buffer.
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t size_ = 0;
  std::string_view line_;  // the current piece, cut at its first NUL once checked
  bool nulChecked_ = false;
  long lineNumber_ = 0;  // from 1; a piece of an over-long line counts as a line
};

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
// Columns 2 to 9 of the field at p as a number, blanks as zeros: right when
// the field is blanks then at most eight digits.
inline std::int32_t eightColumns(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p + 2, 8);
  v &= 0x0F0F0F0F0F0F0F0FULL;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
  return static_cast<std::int32_t>(v);
}

// readDigitsField on sixteen bytes at once: p[0] to p[15] must be readable.
// The ten columns are classed as blank or digit in one compare each; a
// number of up to eight digits (the first two columns blank) is then
// converted eight columns at a time by multiplication, blanks counting as
// leading zeros. Longer numbers take readDigitsField.
inline bool readDigitsField16(const char* p, std::int32_t& value) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
  const __m128i isBlank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
  const unsigned digitBits = static_cast<unsigned>(_mm_movemask_epi8(isDigit)) & 0x7FFu;
  const unsigned blankBits = static_cast<unsigned>(_mm_movemask_epi8(isBlank)) & 0x3FFu;
  // Digits must fill the columns after the leading blanks, and the column
  // after the field must not continue the number.
  const unsigned leadingBlanks = static_cast<unsigned>(std::countr_one(blankBits));
  if (leadingBlanks < 2) return readDigitsField(p, value);
  if (leadingBlanks == 10 || digitBits != (0x3FFu & ~((1u << leadingBlanks) - 1))) return false;
  value = eightColumns(p);
  return true;
}
#endif

}  // namespace qv
