/*
 * Serials below 100000 print as right-aligned decimals, larger ones as five base-36 digits.
 */
#include "structure/hybrid36.hpp"

#include <cstdio>

namespace qv {

std::string hybrid36Serial(int serial) {
  if (serial < 100000) {
    char field[16];
    std::snprintf(field, sizeof field, "%5d", serial);
    return field;
  }
  // The offset makes 100000 A0000 and 100001 A0001.
  int value = serial - 100000 + 10 * 36 * 36 * 36 * 36;
  std::string text(5, '0');
  for (int i = 4; i >= 0; --i, value /= 36) text[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
  return text;
}

}  // namespace qv
