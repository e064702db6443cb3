#include "base/count_lines.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/messages.hpp"
#include "base/regular_file.hpp"

namespace qv {

namespace {

// fgets into a 2000-byte buffer takes at most this many characters.
constexpr std::size_t kMaxLineChars = 1999;
// Small enough to stay in cache, large enough for few reads.
constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
constexpr std::size_t kSpareBytes = kLineSlack;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

CountLineReader::CountLineReader(std::string fileName)
    : fileName_(std::move(fileName)), buffer_(kBufferBytes + kSpareBytes) {
  // A count table is a regular file: anything else (a FIFO, which would
  // block, or a folder) cannot be opened as one.
  fd_ = openRegularFile(fileName_).fd;
  if (fd_ < 0) throw TableError(messages::unableToOpen(fileName_));
}

CountLineReader::CountLineReader(int fd, std::string fileName,
                                 std::function<void(const char*, std::size_t)> onRead) try
    : fileName_(std::move(fileName)),
      fd_(fd),
      onRead_(std::move(onRead)),
      buffer_(kBufferBytes + kSpareBytes) {
} catch (...) {
  ::close(fd);
}

void CountLineReader::readToEnd() {
  while (!atEnd_) {
    position_ = size_;
    fill(kBufferBytes);
  }
}

CountLineReader::~CountLineReader() { ::close(fd_); }

void CountLineReader::fill(std::size_t bytes) {
  if (size_ - position_ >= bytes || atEnd_) return;
  // The current line is read before the next one is asked for, so the
  // unread rest can move to the front.
  std::memmove(buffer_.data(), buffer_.data() + position_, size_ - position_);
  size_ -= position_;
  position_ = 0;
  while (size_ < kBufferBytes) {
    const ssize_t got = ::read(fd_, buffer_.data() + size_, kBufferBytes - size_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A read error ends the file as its end does.
      atEnd_ = true;
      break;
    }
    if (onRead_) onRead_(buffer_.data() + size_, static_cast<std::size_t>(got));
    size_ += static_cast<std::size_t>(got);
  }
}

void CountLineReader::skip() {
  fill(1);
  if (position_ < size_)
    next();
  else
    ++lineNumber_;
}

void CountLineReader::next() {
  ++lineNumber_;
  fill(kMaxLineChars);
  if (position_ >= size_) fail("the file ends early, a count line is missing");
  std::size_t available = std::min(size_ - position_, kMaxLineChars);
  const char* start = buffer_.data() + position_;
  const void* newline = std::memchr(start, '\n', available);
  std::size_t length = newline ? static_cast<const char*>(newline) - start + 1 : available;
  position_ += length;
  line_ = std::string_view(start, length);
  nulChecked_ = false;
}

// A line is first read on the guess that its fields are all well formed. A
// newline or NUL inside the fields' columns fails that guess (neither is a
// blank or a digit), so when every field passes, the line is at least that
// long and its end lies beyond them; it is then found from there.
void CountLineReader::readCounts(std::size_t fields, std::int32_t* values, VectorWidth width) {
  const std::size_t span = 10 * fields;
  fill(kMaxLineChars);
  // The spare bytes keep the line reading inside the buffer; what it reads
  // beyond the data is never looked at.
  if (size_ - position_ > span && span < kMaxLineChars) {
    const char* start = buffer_.data() + position_;
    if (readDigitsLine(start, fields, values, width)) {
      const std::size_t available = std::min(size_ - position_, kMaxLineChars);
      std::size_t length = span + 1;
      if (start[span] != '\n') {
        const void* newline = std::memchr(start + span, '\n', available - span);
        length = newline ? static_cast<const char*>(newline) - start + 1 : available;
      }
      position_ += length;
      line_ = std::string_view(start, length);
      nulChecked_ = false;
      ++lineNumber_;
      return;
    }
  }
  next();
  for (std::size_t k = 0; k < fields; ++k) values[k] = countPlain(10 * k, static_cast<int>(k + 1));
}

std::int32_t CountLineReader::countPlain(std::size_t offset, int fieldNumber) {
  if (!nulChecked_) {
    nulChecked_ = true;
    if (const void* nul = std::memchr(line_.data(), '\0', line_.size()))
      line_ = line_.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line_.data()));
  }
  if (offset >= line_.size())
    fail("field " + std::to_string(fieldNumber) + " is missing (the line is too short)");
  const char* p = line_.data() + offset;
  const char* end = line_.data() + line_.size();
  while (p < end && isSpace(*p)) ++p;
  const char* start = p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  std::int64_t value = 0;
  const char* digits = p;
  while (p < end && p - start < 10 && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  if (p == digits) fail("field " + std::to_string(fieldNumber) + " holds no integer");
  if (negative && value != 0) fail("field " + std::to_string(fieldNumber) + " holds a negative count");
  if (value > std::numeric_limits<std::int32_t>::max())
    fail("field " + std::to_string(fieldNumber) + " is outside the 32-bit range");
  return static_cast<std::int32_t>(value);
}

void CountLineReader::fail(const std::string& what) const {
  throw TableError("Malformed count file " + fileName_ + ", line " + std::to_string(lineNumber_) + ": " +
                   what);
}

}  // namespace qv
