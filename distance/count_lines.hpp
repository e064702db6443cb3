// Line and field reading shared by the count files. These files are tens of
// megabytes of fixed-width integers read at every run, so this is a hot path:
// the file is read in one go and fields are parsed by hand, with the exact
// meaning of a "%10d" scan at each field's offset.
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
  // Reads the whole file; throws CountFileError("Unable to open input file: <name>")
  // when it cannot be opened.
  explicit CountLineReader(std::string fileName);
  ~CountLineReader();
  CountLineReader(const CountLineReader&) = delete;
  CountLineReader& operator=(const CountLineReader&) = delete;

  const std::string& fileName() const { return fileName_; }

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

  // The integer of a "%10d" scan at `offset` of the current line: white space
  // skipped (past the field if need be), then a signed decimal of at most ten
  // characters. Throws when there is no integer, it is negative or it does
  // not fit 32 bits. `fieldNumber` only names the field in messages.
  std::int32_t count(std::size_t offset, int fieldNumber) const {
    std::int32_t value;
    return countFast(offset, value) ? value : countPlain(offset, fieldNumber);
  }

  // The same scan written plainly, character by character.
  std::int32_t countPlain(std::size_t offset, int fieldNumber) const;

  [[noreturn]] void fail(const std::string& what) const;

 private:
  bool countFast(std::size_t offset, std::int32_t& value) const;

  std::string fileName_;
  // The file's bytes: mapped when it is a regular file, else read into copy_.
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapped_ = nullptr;
  std::string copy_;
  bool hasNul_ = false;  // lines need a NUL check only when the file holds one
  std::size_t position_ = 0;
  std::string_view line_;  // text up to the first NUL of the current piece
  long lineNumber_ = 0;
};

// Nearly every field of a count file is blanks followed by digits up to its
// last column, and the next character is not a digit. Those are read here a
// word at a time; anything else (signs, blank fields, numbers running into the
// next field, the end of the line) takes the plain scan.
inline bool CountLineReader::countFast(std::size_t offset, std::int32_t& value) const {
  if (offset + 10 >= line_.size()) return false;
  const char* p = line_.data() + offset;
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
