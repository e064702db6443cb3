// Fuzzes how the tools get at the models of a file's contents: gzip or not,
// decompressed from memory within a size cap, then split into models in one
// pass. Every model part must read, as a first model, exactly as that model
// of the whole text reads, and nothing may grow past the cap.
#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "structure/structure_text.hpp"

namespace {

std::string gzipped(const std::string& text) {
  std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

bool sameAtoms(const qv::AtomList& a, const qv::AtomList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i].x, &b[i].x, sizeof a[i].x) != 0 || a[i].resid != b[i].resid ||
        std::memcmp(a[i].atomname, b[i].atomname, sizeof a[i].atomname) != 0)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool compress = input.ConsumeBool();
  const std::uint64_t cap = input.ConsumeIntegralInRange<std::uint64_t>(0, 4096);
  const auto filter = input.ConsumeBool() ? qv::RecordFilter::AtomOnly : qv::RecordFilter::AtomOrHetatm;
  const std::string text = input.ConsumeRemainingBytesAsString();
  // Raw bytes that happen to start like gzip are gzip data to the reader too.
  const std::string contents = compress ? gzipped(text) : text;
  std::string read;
  try {
    read = qv::structureTextFromMemory(contents, "fuzz", cap);
  } catch (const qv::InputError&) {
    if (compress && text.size() <= cap) std::abort();  // a whole gzip within the cap must read
    return 0;
  }
  if (read.size() > cap) std::abort();
  if (compress && read != text) std::abort();
  const std::vector<std::string_view> models = qv::pdbModels(read);
  if (models.empty()) std::abort();
  for (std::size_t k = 0; k < models.size() && k < 4; ++k) {
    std::int32_t wholeNres = 0, partNres = 0;
    const qv::AtomList whole =
        qv::readAtomsFromText(read, filter, wholeNres, static_cast<std::int32_t>(k + 1));
    const qv::AtomList part = qv::readModelPart(models[k], k + 1, filter, partNres);
    if (!sameAtoms(whole, part) || wholeNres != partNres) std::abort();
  }
  return 0;
}
