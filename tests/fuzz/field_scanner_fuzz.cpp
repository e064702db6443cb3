// Fuzzes the fixed-column field scanner with any line, under the record
// format of the structure reader or a format made from the input itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "structure/field_scanner.hpp"

namespace {

const char* const kRecordFormat = "%6s%5d%1x%5s%4s%1s%4d%1s%3x%8lf%8lf%8lf%6lf%6lf";

// Storage for the targets of one scan, with guard bytes after every text so
// that a write past its capacity shows.
struct Targets {
  std::deque<char> chars;
  std::deque<int> ints;
  std::deque<long> longs;
  std::deque<unsigned> unsigneds;
  std::deque<unsigned long> unsignedLongs;
  std::deque<float> floats;
  std::deque<double> doubles;
  std::deque<std::vector<char>> texts;
  std::vector<std::size_t> capacities;
  std::vector<qv::ScanTarget> list;
};

constexpr std::size_t kGuard = 8;
constexpr char kGuardByte = '\x5A';

void addTarget(Targets& t, const qv::ScanPiece& piece, FuzzedDataProvider& input) {
  switch (piece.letter) {
    case 'C':
      t.list.emplace_back(&t.chars.emplace_back('?'));
      return;
    case 'D':
      if (piece.isLong)
        t.list.emplace_back(&t.longs.emplace_back(7));
      else
        t.list.emplace_back(&t.ints.emplace_back(7));
      return;
    case 'U':
      if (piece.isLong)
        t.list.emplace_back(&t.unsignedLongs.emplace_back(7));
      else
        t.list.emplace_back(&t.unsigneds.emplace_back(7));
      return;
    case 'F':
      if (piece.isLong)
        t.list.emplace_back(&t.doubles.emplace_back(7));
      else
        t.list.emplace_back(&t.floats.emplace_back(7));
      return;
    case 'S': {
      // Sometimes less room than the width asks for: the scanner must cut.
      const std::size_t capacity = input.ConsumeBool() ? std::min<std::size_t>(piece.width, 64) + 1
                                                       : input.ConsumeIntegralInRange<std::size_t>(0, 8);
      std::vector<char>& text = t.texts.emplace_back(capacity + kGuard, kGuardByte);
      t.capacities.push_back(capacity);
      t.list.emplace_back(qv::TextTarget{text.data(), capacity});
      return;
    }
    default:
      return;  // X, E and unknown letters take no target
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string format = kRecordFormat;
  if (input.ConsumeBool()) {
    format = input.ConsumeRandomLengthString(48);
    // Widths beyond what any line holds only make the scratch buffer large.
    for (char& c : format)
      if (c == '\0') c = '%';
  }
  const qv::ScanFormat scanFormat(format);
  Targets targets;
  for (const qv::ScanPiece& piece : scanFormat.pieces()) {
    if (piece.width > 4096) return -1;
    addTarget(targets, piece, input);
  }
  const std::string line = input.ConsumeRemainingBytesAsString();

  const int got = qv::fsscanf(line.c_str(), scanFormat, targets.list);
  const int again = qv::fsscanf(line.c_str(), format, targets.list);
  if (got != again) std::abort();
  if (got < -1 || got > static_cast<int>(scanFormat.pieces().size())) std::abort();
  const bool empty = line.empty() || line[0] == '\0' || line[0] == '\n';
  if ((got == -1) != empty) std::abort();

  std::size_t i = 0;
  for (const std::vector<char>& text : targets.texts) {
    const std::size_t capacity = targets.capacities[i++];
    for (std::size_t g = capacity; g < text.size(); ++g)
      if (text[g] != kGuardByte) std::abort();
    if (capacity > 0 && std::memchr(text.data(), '\0', capacity) == nullptr) std::abort();
  }

  // padterm fills from the text's end up to n and terminates it.
  char padded[24] = {};
  const std::size_t n = line.size() % 16;
  std::strncpy(padded, line.c_str(), n);
  qv::padterm(padded, n);
  if (std::strlen(padded) != n) std::abort();
  return 0;
}
