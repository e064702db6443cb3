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
  line_ = std::string_view(start, length);
  nulChecked_ = false;
}

// A line is first read on the guess that its fields are all well formed. A
// newline or NUL inside the fields' columns fails that guess (neither is a
// blank or a digit), so when every field passes, the line is at least that
// long and its end lies beyond them; it is then found from there.
void CountLineReader::readCounts(std::size_t fields, std::int32_t* values) {
  const std::size_t span = 10 * fields;
  if (size_ - position_ > span) {
    const char* start = data_ + position_;
    bool wellFormed = true;
    for (std::size_t k = 0; k < fields && wellFormed; ++k)
      wellFormed = readDigitsField(start + 10 * k, values[k]);
    if (wellFormed && span < kMaxLineChars) {
      const std::size_t available = std::min(size_ - position_, kMaxLineChars);
      const void* newline = std::memchr(start + span, '\n', available - span);
      const std::size_t length = newline ? static_cast<const char*>(newline) - start + 1 : available;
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
  throw CountFileError("Malformed count file " + fileName_ + ", line " + std::to_string(lineNumber_) + ": " +
                       what);
}

}  // namespace qv
