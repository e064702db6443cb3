// Line reading shared by the count files. These files are tens of megabytes
// of fixed-width integers read at every run, so this is a hot path: the file
// streams through one small buffer that stays in cache (much cheaper than
// mapping it or reading it whole into fresh memory), each line's fields go
// to the decoder of base/digit_fields.hpp, and a line with a field it
// declines takes the plain scan, with the exact meaning of a "%10d" scan at
// each field's offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/digit_fields.hpp"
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

}  // namespace qv
