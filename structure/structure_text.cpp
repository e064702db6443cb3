#include "structure/structure_text.hpp"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace qv {

std::string readStructureText(const std::string& path) {
  // zlib reads a file that is not compressed as it stands.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw StructureFileError("Unable to open input file: " + path);
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> closer(file, gzclose);
  gzbuffer(file, 1 << 17);
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    const int got = gzread(file, chunk, sizeof chunk);
    if (got < 0) {
      int code = 0;
      const char* message = gzerror(file, &code);
      const std::string why = code == Z_ERRNO ? std::strerror(errno) : message;
      throw StructureFileError("Unable to read input file: " + path + " (" + why + ")");
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

AtomList readAtomsFromText(std::string_view text, RecordFilter filter, std::int32_t& Nres) {
  if (text.empty()) return {};
  // The reader takes a stream; fmemopen lends it the text without a copy.
  std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (stream == nullptr) throw std::bad_alloc();
  std::int32_t count = 0;
  AtomList atoms = ReadPDB(stream, count, filter, Nres);
  std::fclose(stream);
  return atoms;
}

}  // namespace qv
