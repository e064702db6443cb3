/*
 * Reads fixed-width fields from a line by a scanf-like format. ScanFormat cuts the format into
 * pieces at each '%'; fsscanf walks the pieces and the line together and passes each field to
 * storeField, which converts it by its letter and writes through the target. Numbers take a quick
 * path where the text is plain and sscanf otherwise. A blank number field stores zero, while an
 * unreadable one leaves the target's old value.
 */
#include "structure/field_scanner.hpp"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace qv {

namespace {

// White space as the C library's scans skip it in the "C" locale, which the
// programs never leave.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

ScanPiece parsePiece(std::string_view piece) {
  // piece[0] is the '%'.
  std::size_t last = piece.size();
  while (last > 0 && (piece[last - 1] == ' ' || piece[last - 1] == '\t')) --last;
  // The letter is the last character that is not a space or tab, not the first after the width, so
  // "%8.3lf" gives F, long and width 8 (the digits end at the point). Other text after the letter
  // would be taken for the letter itself.
  char letter = last > 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(piece[last - 1]))) : '%';
  bool isLong = last >= 2 && (piece[last - 2] == 'l' || piece[last - 2] == 'L');
  std::size_t width = 0;
  if (letter == 'C') {
    // A character field takes one column whatever width is written.
    width = 1;
  } else {
    for (std::size_t i = 1; i < piece.size() && isDigit(piece[i]); ++i) {
      width = width * 10 + static_cast<std::size_t>(piece[i] - '0');
      if (width > 1u << 20) break;  // absurd widths cannot take more than the line anyway
    }
  }
  return {letter, isLong, width};
}

enum class NumberScan { EndOfText, NoNumber, Read };

// The standard conversion of one field through the C library, for the rare
// texts the fast paths below leave alone.
template <typename T>
NumberScan scanWithLibrary(std::string_view field, const char* conversion, T& value) {
  // sscanf needs a terminated string, and the field is a view into the line: without the copy the
  // scan would run on into the next columns.
  std::string text(field);
  T read{};
  int got = std::sscanf(text.c_str(), conversion, &read);
  if (got == EOF) return NumberScan::EndOfText;
  if (got != 1) return NumberScan::NoNumber;
  value = read;
  return NumberScan::Read;
}

// "%d" / "%ld": plain digits are read here, anything unusual goes to sscanf.
template <typename T>
NumberScan scanInteger(std::string_view field, const char* conversion, T& value) {
  std::size_t i = 0;
  while (i < field.size() && isSpace(field[i])) ++i;
  if (i == field.size()) return NumberScan::EndOfText;
  bool negative = field[i] == '-';
  if (field[i] == '-' || field[i] == '+') ++i;
  std::size_t digits = 0;
  long long magnitude = 0;
  // At most nine digits are converted here, so 999999999 still fits an int. The loop stops at a
  // tenth, which could overflow (2147483648 would), and the library takes over.
  while (i + digits < field.size() && isDigit(field[i + digits]) && digits < 10) {
    magnitude = magnitude * 10 + (field[i + digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= 10) return scanWithLibrary(field, conversion, value);
  // Text after the digits is ignored, as sscanf does: "12.5" gives 12.
  value = static_cast<T>(negative ? -magnitude : magnitude);
  return NumberScan::Read;
}

// "%f" / "%lf": a plain decimal (sign, digits, point) is converted with
// from_chars, which rounds exactly as the C library does; exponents, hex,
// inf and nan go to sscanf.
template <typename T>
NumberScan scanReal(std::string_view field, const char* conversion, T& value) {
  std::size_t i = 0;
  while (i < field.size() && isSpace(field[i])) ++i;
  if (i == field.size()) return NumberScan::EndOfText;
  bool negative = field[i] == '-';
  if (field[i] == '-' || field[i] == '+') ++i;
  std::size_t start = i;
  // Digits on both sides of the point count together, so "5." and ".5" are converted here while a
  // lone "." goes to the library.
  std::size_t digits = 0;
  while (i < field.size() && isDigit(field[i])) ++i, ++digits;
  if (i < field.size() && field[i] == '.') {
    ++i;
    while (i < field.size() && isDigit(field[i])) ++i, ++digits;
  }
  // Stopping at these letters would misread the number: "1e3" would become 1 and "0x10" would
  // become 0.
  bool mayExtend =
      i < field.size() && (field[i] == 'e' || field[i] == 'E' || field[i] == 'x' || field[i] == 'X');
  if (digits == 0 || mayExtend) return scanWithLibrary(field, conversion, value);
  T read{};
  // from_chars accepts no plus sign, so the text starts after the sign and the minus is applied
  // below; "-0.0" still becomes negative zero. A value out of range falls through to sscanf.
  auto [end, error] = std::from_chars(field.data() + start, field.data() + i, read, std::chars_format::fixed);
  if (error != std::errc() || end != field.data() + i) return scanWithLibrary(field, conversion, value);
  value = negative ? -read : read;
  return NumberScan::Read;
}

// Keeps the three outcomes apart: "   " stores 0, "abc" changes nothing, "7" stores 7.
template <typename T>
void storeNumber(NumberScan scan, T& target, T read) {
  if (scan == NumberScan::EndOfText)
    target = 0;
  else if (scan == NumberScan::Read)
    target = read;
}

// Stores one field into its target; a target of the wrong kind is left alone.
void storeField(const ScanPiece& piece, std::string_view field, const ScanTarget& target) {
  switch (piece.letter) {
    case 'C':
      // A field past the end of the line is empty and stores a blank.
      if (auto p = std::get_if<char*>(&target)) **p = field.empty() ? ' ' : field[0];
      return;
    case 'D':
      // The length in the format must match the pointer: "%ld" writes only to a long and "%d" only
      // to an int, so neither can write past its target.
      if (auto p = std::get_if<long*>(&target); p && piece.isLong) {
        long read = **p;
        const NumberScan scan = scanInteger(field, "%ld", read);
        storeNumber(scan, **p, read);
      } else if (auto q = std::get_if<int*>(&target); q && !piece.isLong) {
        int read = **q;
        const NumberScan scan = scanInteger(field, "%d", read);
        storeNumber(scan, **q, read);
      }
      return;
    case 'U':
      if (auto p = std::get_if<unsigned long*>(&target); p && piece.isLong) {
        unsigned long read = **p;
        const NumberScan scan = scanWithLibrary(field, "%lu", read);
        storeNumber(scan, **p, read);
      } else if (auto q = std::get_if<unsigned*>(&target); q && !piece.isLong) {
        unsigned read = **q;
        const NumberScan scan = scanWithLibrary(field, "%u", read);
        storeNumber(scan, **q, read);
      }
      return;
    case 'F':
      if (auto p = std::get_if<double*>(&target); p && piece.isLong) {
        double read = **p;
        const NumberScan scan = scanReal(field, "%lf", read);
        storeNumber(scan, **p, read);
      } else if (auto q = std::get_if<float*>(&target); q && !piece.isLong) {
        float read = **q;
        const NumberScan scan = scanReal(field, "%f", read);
        storeNumber(scan, **q, read);
      }
      return;
    case 'S':
      if (auto p = std::get_if<TextTarget>(&target); p && p->capacity > 0) {
        // Text is padded to the field's width but cut to leave room for the terminator. With width
        // 4, "CA" becomes "CA" and two blanks; with a capacity of 4 only one blank fits.
        std::size_t n = std::min(piece.width, p->capacity - 1);
        std::size_t copied = std::min(field.size(), n);
        std::memcpy(p->text, field.data(), copied);
        std::memset(p->text + copied, ' ', n - copied);
        p->text[n] = '\0';
      }
      return;
    default:
      return;
  }
}

// Letters that use up a target. Any other letter only moves past its columns.
bool takesTarget(char letter) {
  return letter == 'C' || letter == 'D' || letter == 'F' || letter == 'S' || letter == 'U';
}

}  // namespace

ScanFormat::ScanFormat(std::string_view format) {
  // Text before the first '%' is ignored, and a format without one has no pieces.
  std::size_t start = format.find('%');
  while (start != std::string_view::npos) {
    std::size_t next = format.find('%', start + 1);
    pieces_.push_back(parsePiece(format.substr(start, next == std::string_view::npos ? next : next - start)));
    start = next;
  }
}

int fsscanf(const char* line, const ScanFormat& format, std::span<const ScanTarget> targets) {
  if (line == nullptr) return -1;
  const char* position = line;
  std::size_t nextTarget = 0;
  int count = 0;
  for (const ScanPiece& piece : format.pieces()) {
    // A field ends early at the end of the line and the position never passes it, so on a short
    // line the remaining fields are empty: numbers become 0 and characters become blanks.
    std::size_t taken = 0;
    while (taken < piece.width && position[taken] != '\0' && position[taken] != '\n') ++taken;
    std::string_view field(position, taken);
    position += taken;
    if (takesTarget(piece.letter)) {
      if (nextTarget < targets.size()) storeField(piece, field, targets[nextTarget]);
      // Advances even when there are too few targets; the surplus fields are read past and
      // dropped.
      ++nextTarget;
    }
    // The count follows from the format alone, not from what was converted, so it cannot tell a
    // caller that a field was unreadable. X columns are skipped uncounted.
    if (piece.letter != 'X') ++count;
  }
  // Tested after the loop, so an empty line returns -1 but has already set its targets to zeros
  // and blanks.
  if (line[0] == '\0' || line[0] == '\n') return -1;
  return count;
}

int fsscanf(const char* line, std::string_view format, std::span<const ScanTarget> targets) {
  // Parses the format on each call; for many lines, build one ScanFormat and pass that.
  return fsscanf(line, ScanFormat(format), targets);
}

// Needs room for n + 1 characters. With n = 4, "CA" gains two blanks and "ABCDE" is cut to "ABCD".
void padterm(char* text, std::size_t n) {
  std::size_t length = std::strlen(text);
  for (std::size_t i = length; i < n; ++i) text[i] = ' ';
  text[n] = '\0';
}

}  // namespace qv
