#include "distance/count_lines.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace qv {

namespace {

// fgets into a 2000-byte buffer takes at most this many characters.
constexpr std::size_t kMaxLineChars = 1999;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Mapping the file spares copying tens of megabytes; pipes and other
// streams that cannot be mapped are read into memory instead.
CountLineReader::CountLineReader(std::string fileName) : fileName_(std::move(fileName)) {
  const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw CountFileError("Unable to open input file: " + fileName_);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    void* map =
        ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map != MAP_FAILED) {
      mapped_ = map;
      data_ = static_cast<const char*>(map);
      size_ = static_cast<std::size_t>(info.st_size);
    }
  }
  if (mapped_ == nullptr) {
    char chunk[1 << 16];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) copy_.append(chunk, static_cast<std::size_t>(got));
    data_ = copy_.data();
    size_ = copy_.size();
  }
  ::close(fd);
  hasNul_ = size_ > 0 && std::memchr(data_, '\0', size_) != nullptr;
}

CountLineReader::~CountLineReader() {
  if (mapped_ != nullptr) ::munmap(mapped_, size_);
}

void CountLineReader::skip() {
  if (position_ < size_)
    next();
  else
    ++lineNumber_;
}

void CountLineReader::next() {
  ++lineNumber_;
  if (position_ >= size_) fail("the file ends early, a count line is missing");
  std::size_t available = std::min(size_ - position_, kMaxLineChars);
  const char* start = data_ + position_;
  const void* newline = std::memchr(start, '\n', available);
  std::size_t length = newline ? static_cast<const char*>(newline) - start + 1 : available;
  position_ += length;
  // A NUL byte ends the text that a scan can see.
  const void* nul = hasNul_ ? std::memchr(start, '\0', length) : nullptr;
  line_ = std::string_view(start, nul ? static_cast<const char*>(nul) - start : length);
}

std::int32_t CountLineReader::countPlain(std::size_t offset, int fieldNumber) const {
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
  throw CountFileError("Malformed count file " + fileName_ + ", line " + std::to_string(lineNumber_) + ": " +
                       what);
}

}  // namespace qv
