// Line and field reading shared by the count files. These files are tens of
// megabytes of fixed-width integers read at every run, so this is a hot path:
// the file is mapped, not copied, and a line of well-formed fields is parsed
// a word at a time in the same pass that finds its end. Every other line
// takes the plain scan, with the exact meaning of a "%10d" scan at each
// field's offset.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

// A count file that cannot be read as its layout says; what() is the
// one-line message for the user.
class CountFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CountLineReader {
 public:
  // Throws CountFileError("Unable to open input file: <name>") when the file
  // cannot be opened.
  explicit CountLineReader(std::string fileName);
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

  // Line number of the current line, from 1 (a piece of an over-long line
  // counts as a line).
  long lineNumber() const { return lineNumber_; }

  // Advances to the next line and reads its first `fields` fields of ten
  // characters into `values`, each as countPlain() reads it.
  void readCounts(std::size_t fields, std::int32_t* values);

  // The integer of a "%10d" scan at `offset` of the current line: white space
  // skipped (past the field if need be), then a signed decimal of at most ten
  // characters. Throws when there is no integer, it is negative or it does
  // not fit 32 bits. `fieldNumber` only names the field in messages.
  std::int32_t countPlain(std::size_t offset, int fieldNumber);

  [[noreturn]] void fail(const std::string& what) const;

 private:
  std::string fileName_;
  // The file's bytes: mapped when it is a regular file, else read into copy_.
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapped_ = nullptr;
  std::string copy_;
  std::size_t position_ = 0;
  std::string_view line_;  // the current piece, cut at its first NUL once checked
  bool nulChecked_ = false;
  long lineNumber_ = 0;
};

// Nearly every field of a count file is blanks followed by digits up to its
// last column, with a character after it that is not a digit. Reads such a
// field at p (p[0] to p[10] must be readable) and returns true; returns false
// for anything else (signs, blank fields, numbers running into the next field,
// a newline or NUL among the ten characters, values beyond 32 bits).
inline bool readDigitsField(const char* p, std::int32_t& value) {
  if (p[10] >= '0' && p[10] <= '9') return false;
  std::uint64_t head;
  std::memcpy(&head, p, 8);
  const std::uint64_t nonBlank = head ^ 0x2020202020202020ULL;
  std::size_t i = 8;
  if (nonBlank != 0) {
    // The first byte in memory is the lowest on little-endian machines.
    if constexpr (std::endian::native != std::endian::little) return false;
    i = static_cast<std::size_t>(std::countr_zero(nonBlank)) / 8;
  } else {
    while (i < 10 && p[i] == ' ') ++i;
  }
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

}  // namespace qv
