// Line and field reading shared by the count files. These files are tens of
// megabytes of fixed-width integers read at every run, so this is a hot path:
// the file is read in one go and fields are parsed by hand, with the exact
// meaning of a "%10d" scan at each field's offset.
#pragma once

#include <cstdint>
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
  std::int32_t count(std::size_t offset, int fieldNumber) const;

  [[noreturn]] void fail(const std::string& what) const;

 private:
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

}  // namespace qv
