// A count file read the straightforward way, as the reference the fast
// reader is checked against: lines as a 2000-byte fgets buffer takes them,
// each field scanned on its own at its offset with the meaning of "%10d".
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::testing {

// The lines (at most 1999 characters, up to and including a newline), each
// cut at its first NUL as a C string is.
inline std::vector<std::string_view> plainLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = std::min<std::size_t>(1999, text.size() - at);
    const std::size_t newline = text.find('\n', at);
    if (newline != std::string_view::npos && newline - at < length) length = newline - at + 1;
    const std::string_view line = text.substr(at, length);
    lines.push_back(line.substr(0, line.find('\0')));
    at += length;
  }
  return lines;
}

// "%10d" at `offset`: white space skipped, then a sign and digits, ten
// characters at most; what the reader refuses (no integer, a negative count,
// beyond 32 bits) is a refusal here too.
inline std::optional<std::int32_t> plainField(std::string_view line, std::size_t offset) {
  const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  if (offset >= line.size()) return std::nullopt;
  std::size_t p = offset;
  while (p < line.size() && isSpace(line[p])) ++p;
  const std::size_t start = p;
  bool negative = false;
  if (p < line.size() && (line[p] == '+' || line[p] == '-')) negative = line[p++] == '-';
  std::int64_t value = 0;
  const std::size_t digits = p;
  while (p < line.size() && p - start < 10 && line[p] >= '0' && line[p] <= '9')
    value = value * 10 + (line[p++] - '0');
  if (p == digits || (negative && value != 0) || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace qv::testing
