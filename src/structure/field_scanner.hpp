// Fixed-column field scanner: cuts a line into fields by column widths alone,
// so blank fields and numbers that run into each other read as PDB means them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

// A text target of `capacity` bytes, terminator included.
struct TextTarget {
  char* text;
  std::size_t capacity;
};

// One target per piece whose letter is C, D, F, S or U, in piece order.
// D/U/F take the plain or the long type depending on the piece's 'l' flag.
using ScanTarget = std::variant<char*, int*, long*, unsigned*, unsigned long*, float*, double*, TextTarget>;

struct ScanPiece {
  char letter;  // upper case
  bool isLong;
  std::size_t width;
};

// A format cut into its pieces once, so a reader can scan many lines with it.
class ScanFormat {
 public:
  explicit ScanFormat(std::string_view format);
  std::span<const ScanPiece> pieces() const { return pieces_; }

 private:
  std::vector<ScanPiece> pieces_;
};

// Scans `line` (NUL-terminated, may hold its newline). Returns -1 for a null
// or empty line (targets still set to their empty values), else the number of
// pieces other than X.
int fsscanf(const char* line, const ScanFormat& format, std::span<const ScanTarget> targets);
int fsscanf(const char* line, std::string_view format, std::span<const ScanTarget> targets);

// Blank-pads `text` from its end up to n characters and terminates it at n;
// `text` must have room for n + 1 bytes.
void padterm(char* text, std::size_t n);

}  // namespace qv
