#include "distance/count_lines.hpp"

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

CountLineReader::CountLineReader(std::string fileName) : fileName_(std::move(fileName)) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName_.c_str(), "r"), std::fclose);
  if (!file) throw CountFileError("Unable to open input file: " + fileName_);
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) content_.append(chunk, got);
}

void CountLineReader::skip() {
  if (position_ < content_.size()) next();
  else ++lineNumber_;
}

void CountLineReader::next() {
  ++lineNumber_;
  if (position_ >= content_.size()) fail("the file ends early, a count line is missing");
  std::size_t available = std::min(content_.size() - position_, kMaxLineChars);
  const char* start = content_.data() + position_;
  const void* newline = std::memchr(start, '\n', available);
  std::size_t length = newline ? static_cast<const char*>(newline) - start + 1 : available;
  position_ += length;
  // A NUL byte ends the text that a scan can see.
  const void* nul = std::memchr(start, '\0', length);
  line_ = std::string_view(start, nul ? static_cast<const char*>(nul) - start : length);
}

std::int32_t CountLineReader::count(std::size_t offset, int fieldNumber) const {
  if (offset >= line_.size()) fail("field " + std::to_string(fieldNumber) + " is missing (the line is too short)");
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
