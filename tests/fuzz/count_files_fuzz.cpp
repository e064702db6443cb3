// Fuzzes the count-file readers: the line reader's fast field path against a
// plain reading of the same bytes, placed where the reader's buffer refills;
// the whole-line reading at both vector widths against the field reader; and
// both whole-file readers on short files.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/count_lines.hpp"
#include "distance/distance_counts.hpp"
#include "orientation/orientation_counts.hpp"
#include "support/plain_count_reading.hpp"

namespace {

// The readers take a file name; one in-memory file serves every input.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("counts", 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {
    if (fd_ < 0) std::abort();
  }
  const std::string& write(const std::string& text) {
    // Written over the old content and then cut, so the file keeps its pages.
    if (pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
        ftruncate(fd_, static_cast<off_t>(text.size())) != 0)
      std::abort();
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

// The plain readings (plain*) are not what is being explored:
// coverage_ignorelist.txt keeps coverage feedback out of them, which would
// also slow every input down.
using qv::testing::plainField;
using qv::testing::plainLines;

// A well-formed count line of `fields` fields.
std::string countLine(std::size_t fields, std::uint32_t seed) {
  std::string line;
  for (std::size_t k = 0; k < fields; ++k) {
    std::string number = std::to_string((seed + k * 7919) % 100000);
    line += std::string(10 - number.size(), ' ') + number;
  }
  return line + '\n';
}

// Reads `text` as a sequence of count lines of `fields` fields (every
// `period`-th line skipped) through CountLineReader and through the plain
// reading above; both must agree on every value and on where reading stops.
void compareLineReaders(MemoryFile& file, const std::string& text, std::size_t fields, std::size_t period) {
  const std::vector<std::string_view> lines = plainLines(text);
  qv::CountLineReader reader(file.write(text));
  std::vector<std::int32_t> values(fields);
  std::vector<std::int32_t> expected(fields);
  for (std::size_t n = 0;; ++n) {
    const bool skipped = n % period == 0;
    bool readable = n < lines.size() && !skipped;
    for (std::size_t k = 0; k < fields && readable; ++k) {
      const std::optional<std::int32_t> value = plainField(lines[n], 10 * k);
      readable = value.has_value();
      if (readable) expected[k] = *value;
    }
    try {
      if (skipped) {
        reader.skip();
        if (n >= lines.size()) return;
        continue;
      }
      reader.readCounts(fields, values.data());
    } catch (const qv::TableError&) {
      if (readable) std::abort();
      return;
    }
    if (!readable || expected != values) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  FuzzedDataProvider input(data, size);
  const int mode = input.ConsumeIntegralInRange(0, 4);
  if (mode == 4) {
    // One line of fuzzed bytes: read whole, it is taken exactly when every
    // field is, with the same values.
    const std::size_t fields = input.ConsumeIntegralInRange<std::size_t>(1, 199);
    std::string line = input.ConsumeRemainingBytesAsString();
    line.resize(10 * fields + 1, ' ');
    std::vector<std::int32_t> expected(fields);
    bool plain = true;
    for (std::size_t k = 0; k < fields && plain; ++k)
      plain = qv::readDigitsField(line.data() + 10 * k, expected[k]);
    line.resize(10 * fields + qv::kLineSlack, '5');
    for (const qv::VectorWidth width : {qv::VectorWidth::Widest, qv::VectorWidth::Baseline}) {
      std::vector<std::int32_t> values(fields);
      if (qv::readDigitsLine(line.data(), fields, values.data(), width) != plain) std::abort();
      if (plain && values != expected) std::abort();
    }
    return 0;
  }
  if (mode <= 1) {
    // The fuzzed bytes among well-formed lines, at or near a buffer refill.
    const std::size_t fields = mode == 0 ? 20 : 158;
    const std::size_t period = mode == 0 ? 22 : 160;
    const std::size_t lineBytes = 10 * fields + 1;
    std::size_t before = input.ConsumeIntegralInRange<std::size_t>(0, 4 * lineBytes);
    if (input.ConsumeIntegralInRange(0, 3) == 0) before += (1 << 16) - 2 * lineBytes;
    const std::size_t after = input.ConsumeIntegralInRange<std::size_t>(0, 4 * lineBytes);
    const std::string middle = input.ConsumeRemainingBytesAsString();
    static std::string wellFormed[2];
    std::string& lines = wellFormed[mode];
    if (lines.empty())
      for (std::uint32_t n = 0; lines.size() < (1 << 16) + 8 * lineBytes; ++n)
        lines += n % period == 0 ? "header\n" : countLine(fields, n);
    static std::string text;  // reused: fresh memory at every input is slow under the sanitizers
    text.assign(lines, 0, before);
    text += middle;
    text.append(lines, 7, after);
    compareLineReaders(file, text, fields, period);
    return 0;
  }
  // Whole files: the fuzzed bytes repeated a little, each reader must refuse
  // them with a message (no short file holds a full table).
  const std::string text = input.ConsumeRemainingBytesAsString();
  std::string repeated;
  for (int n = 0; n < 4; ++n) repeated += text;
  static qv::DistanceState distance;
  static qv::OrientationState orientation;
  if (orientation.allocated == 0) {
    qv::setupDistanceTables(distance);
    qv::AllocateMemory(orientation);
  }
  try {
    if (mode == 2)
      qv::readDistanceCounts(distance, file.write(repeated));
    else
      qv::readOrientationCounts(orientation, file.write(repeated));
  } catch (const qv::TableError&) {
    return 0;
  }
  std::abort();
}
