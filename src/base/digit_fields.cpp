#include "base/digit_fields.hpp"

#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace qv {

namespace {

// Columns 2 to 9 of the field at p as a number, blanks as zeros: right when
// the field is blanks then at most eight digits.
std::int32_t eightColumns(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p + 2, 8);
  v &= 0x0F0F0F0F0F0F0F0FULL;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
  return static_cast<std::int32_t>(v);
}

}  // namespace

#ifdef __SSE2__
// readDigitsField on sixteen bytes at once: p[0] to p[15] must be readable.
// The ten columns are classed as blank or digit in one compare each; a
// number of up to eight digits (the first two columns blank) is then
// converted eight columns at a time by multiplication, blanks counting as
// leading zeros. Longer numbers take readDigitsField.
bool readDigitsField16(const char* p, std::int32_t& value) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
  const __m128i isBlank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
  const unsigned digitBits = static_cast<unsigned>(_mm_movemask_epi8(isDigit)) & 0x7FFu;
  const unsigned blankBits = static_cast<unsigned>(_mm_movemask_epi8(isBlank)) & 0x3FFu;
  // Digits must fill the columns after the leading blanks, and the column
  // after the field must not continue the number.
  const unsigned leadingBlanks = static_cast<unsigned>(std::countr_one(blankBits));
  if (leadingBlanks < 2) return readDigitsField(p, value);
  if (leadingBlanks == 10 || digitBits != (0x3FFu & ~((1u << leadingBlanks) - 1))) return false;
  value = eightColumns(p);
  return true;
}

#endif

namespace {

// Which columns of a field the bits of a 64-bit mask over consecutive bytes
// stand for. The pattern repeats every five words (320 bytes, 32 fields): the
// word of bytes 64w .. 64w+63 takes entry w % 5.
struct FieldColumns {
  std::uint64_t first[5];   // column 0: a field's first, or the one after the last field
  std::uint64_t second[5];  // column 1
  std::uint64_t last[5];    // column 9
};

constexpr FieldColumns fieldColumns() {
  FieldColumns columns{};
  for (unsigned i = 0; i < 320; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (i % 10 == 0) columns.first[i / 64] |= bit;
    if (i % 10 == 1) columns.second[i / 64] |= bit;
    if (i % 10 == 9) columns.last[i / 64] |= bit;
  }
  return columns;
}

constexpr FieldColumns kColumns = fieldColumns();

// One bit per byte of 64: digits, blanks.
struct ByteClasses {
  std::uint64_t digits, blanks;
};

// The fields of a line, given how its bytes are classed and how its fields
// are converted. A field is plain when its columns are blanks then digits,
// the first two columns blank and the last a digit, and the column after it
// (the next field's first, or the byte after the fields) no digit: exactly
// what readDigitsField takes with at most eight digits. The masks of a whole
// line show in a few operations per 64 bytes which fields break that rule;
// every field is converted as if plain, and those that break it are read
// again by readDigitsField, which takes nine or ten digits too and declines
// the rest.
template <typename Classify, typename Convert>
[[gnu::always_inline]] inline bool digitsLine(const char* line, std::size_t fields, std::int32_t* values,
                                              Classify classify, Convert convert) {
  const std::size_t span = 10 * fields;
  const std::size_t words = span / 64 + 1;  // bytes 0 .. span
  std::uint64_t broken[32];
  bool anyBroken = false;
  std::uint64_t carry = 0;  // a digit in the last byte of the previous word, not at column 9
  for (std::size_t w = 0; w < words; ++w) {
    const ByteClasses classes = classify(line + 64 * w);
    std::uint64_t upToSpan = ~std::uint64_t{0}, fieldBytes = ~std::uint64_t{0};
    if (w + 1 == words) {
      const unsigned end = static_cast<unsigned>(span % 64);  // the byte after the fields
      upToSpan = ~std::uint64_t{0} >> (63 - end);
      fieldBytes = end == 0 ? 0 : ~std::uint64_t{0} >> (64 - end);
    }
    const std::uint64_t digits = classes.digits & upToSpan, blanks = classes.blanks & upToSpan;
    const std::size_t p = w % 5;
    const std::uint64_t first = kColumns.first[p] & upToSpan;
    const std::uint64_t second = kColumns.second[p] & fieldBytes, last = kColumns.last[p] & fieldBytes;
    const std::uint64_t innerDigits = digits & ~last;
    const std::uint64_t bad = (fieldBytes & ~(digits | blanks))          // neither digit nor blank
                              | (last & ~digits)                         // no digit at column 9
                              | (((innerDigits << 1) | carry) & blanks)  // a blank after a digit
                              | (first & digits)                         // runs on from the field before
                              | (second & ~blanks);                      // more than eight digits
    carry = innerDigits >> 63;
    broken[w] = bad;
    anyBroken |= bad != 0;
  }
  convert(line, fields, values);
  if (!anyBroken) return true;
  for (std::size_t w = 0; w < words; ++w)
    for (std::uint64_t bad = broken[w]; bad != 0; bad &= bad - 1) {
      const std::size_t at = 64 * w + static_cast<std::size_t>(std::countr_zero(bad));
      const std::size_t k = at / 10;
      // A digit in a first column may be the end of the field before.
      if (at % 10 == 0 && k > 0 && !readDigitsField(line + at - 10, values[k - 1])) return false;
      if (k < fields && !readDigitsField(line + 10 * k, values[k])) return false;
    }
  return true;
}

void convertFields(const char* line, std::size_t fields, std::int32_t* values) {
  for (std::size_t k = 0; k < fields; ++k) values[k] = eightColumns(line + 10 * k);
}

#ifdef __SSE2__
ByteClasses classify16(const char* p) {
  std::uint64_t digits = 0, blanks = 0;
  for (unsigned i = 0; i < 64; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
    const __m128i isBlank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    digits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(isDigit))} << i;
    blanks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(isBlank))} << i;
  }
  return {digits, blanks};
}
#else
ByteClasses classifyBytes(const char* p) {
  std::uint64_t digits = 0, blanks = 0;
  for (unsigned i = 0; i < 64; ++i) {
    digits |= std::uint64_t{p[i] >= '0' && p[i] <= '9'} << i;
    blanks |= std::uint64_t{p[i] == ' '} << i;
  }
  return {digits, blanks};
}
#endif

bool digitsLineBaseline(const char* line, std::size_t fields, std::int32_t* values) {
#ifdef __SSE2__
  // A short line costs less field by field than through masks of 64 bytes.
  if (fields < 32) {
    for (std::size_t k = 0; k < fields; ++k)
      if (!readDigitsField16(line + 10 * k, values[k])) return false;
    return true;
  }
  return digitsLine(line, fields, values, classify16, convertFields);
#else
  return digitsLine(line, fields, values, classifyBytes, convertFields);
#endif
}

#ifdef __x86_64__
[[gnu::target("avx2")]] std::uint64_t bits(__m256i mask) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

[[gnu::target("avx2")]] ByteClasses classify32(const char* p) {
  const __m256i zero = _mm256_set1_epi8('0'), nine = _mm256_set1_epi8(9), blank = _mm256_set1_epi8(' ');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i lowOffset = _mm256_sub_epi8(low, zero), highOffset = _mm256_sub_epi8(high, zero);
  const std::uint64_t digits = bits(_mm256_cmpeq_epi8(_mm256_min_epu8(lowOffset, nine), lowOffset)) |
                               bits(_mm256_cmpeq_epi8(_mm256_min_epu8(highOffset, nine), highOffset)) << 32;
  const std::uint64_t blanks = bits(_mm256_cmpeq_epi8(low, blank)) | bits(_mm256_cmpeq_epi8(high, blank))
                                                                         << 32;
  return {digits, blanks};
}

// Columns 2 to 9 of four fields, one in each 64-bit lane.
[[gnu::target("avx2")]] __m128i columns(const char* p, int k) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 10 * k + 2));
}

[[gnu::target("avx2")]] __m256i fourFields(const char* p) {
  return _mm256_set_m128i(_mm_unpacklo_epi64(columns(p, 2), columns(p, 3)),
                          _mm_unpacklo_epi64(columns(p, 0), columns(p, 1)));
}

// eightColumns eight fields at a time: digit pairs, then fours, then eights,
// by multiply-adds of the low four bits of each byte.
[[gnu::target("avx2")]] void convertFields8(const char* line, std::size_t fields, std::int32_t* values) {
  const __m256i lowBits = _mm256_set1_epi8(0x0F);
  const __m256i tensOnes = _mm256_set1_epi16(0x010A), hundreds = _mm256_set1_epi32(0x00010064),
                tenThousands = _mm256_set1_epi32(0x00012710);
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  std::size_t k = 0;
  for (; k + 8 <= fields; k += 8) {
    const char* p = line + 10 * k;
    // Per field two 32-bit halves: its first four columns and its last four.
    const __m256i a =
        _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_and_si256(fourFields(p), lowBits), tensOnes), hundreds);
    const __m256i b = _mm256_madd_epi16(
        _mm256_maddubs_epi16(_mm256_and_si256(fourFields(p + 40), lowBits), tensOnes), hundreds);
    // Halves of fields 0 1 4 5 | 2 3 6 7 as 16 bits, then whole fields.
    const __m256i whole = _mm256_madd_epi16(_mm256_packus_epi32(a, b), tenThousands);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + k), _mm256_permutevar8x32_epi32(whole, order));
  }
  if (k + 4 <= fields) {
    const __m256i a = _mm256_madd_epi16(
        _mm256_maddubs_epi16(_mm256_and_si256(fourFields(line + 10 * k), lowBits), tensOnes), hundreds);
    const __m256i whole = _mm256_madd_epi16(_mm256_packus_epi32(a, a), tenThousands);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + k),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(whole, order)));
    k += 4;
  }
  for (; k < fields; ++k) values[k] = eightColumns(line + 10 * k);
}

[[gnu::target("avx2")]] bool digitsLineAvx2(const char* line, std::size_t fields, std::int32_t* values) {
  return digitsLine(line, fields, values, classify32, convertFields8);
}
#endif

}  // namespace

bool readDigitsLine(const char* line, std::size_t fields, std::int32_t* values, VectorWidth width) {
  if (fields > 199) return false;
#ifdef __x86_64__
  if (width == VectorWidth::Widest && hasAvx2()) return digitsLineAvx2(line, fields, values);
#else
  (void)width;
#endif
  return digitsLineBaseline(line, fields, values);
}

}  // namespace qv
