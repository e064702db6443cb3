/*
 * Reads a structure file into one string and then works on that string, either parsing the atoms
 * of one model or counting the models. The file is read through zlib in chunks until none is left,
 * and failures are thrown with the path. Parser and count share no state, but both must cut lines
 * alike to agree on the models.
 */
#include "structure/structure_text.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace qv {

std::string readStructureText(const std::string& path) {
  // zlib reads a file that is not compressed as it stands.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw StructureFileError("Unable to open input file: " + path);
  // Closes the file on the throw below as well as on return.
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> closer(file, gzclose);
  gzbuffer(file, 1 << 17);
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    const int got = gzread(file, chunk, sizeof chunk);
    if (got < 0) {
      int code = 0;
      const char* message = gzerror(file, &code);
      // The message is copied here because zlib's own text belongs to the file, which closes
      // during the throw.
      const std::string why = code == Z_ERRNO ? std::strerror(errno) : message;
      throw StructureFileError("Unable to read input file: " + path + " (" + why + ")");
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

AtomList readAtomsFromText(std::string_view text, RecordFilter filter, std::int32_t& Nres,
                           std::int32_t model) {
  // fmemopen may refuse a size of 0. Nres stays as it was.
  if (text.empty()) return {};
  // The reader takes a stream; fmemopen lends it the text without a copy.
  std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (stream == nullptr) throw std::bad_alloc();
  std::int32_t count = 0;
  AtomList atoms = doReadPDB(stream, count, filter, true, model, Nres);
  std::fclose(stream);
  return atoms;
}

std::int32_t pdbModelCount(std::string_view text) {
  std::int32_t ends = 0;
  bool recordsAfterLastEnd = false;
  // Lines cut as the reader cuts them: at a newline or after 158 characters.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t lineEnd = newline == std::string_view::npos ? text.size() : newline + 1;
    const std::size_t end = std::min(lineEnd, at + kReaderLineChars);
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with("ENDMDL")) {
      ++ends;
      recordsAfterLastEnd = false;
    } else if (line.starts_with("ATOM  ") || line.starts_with("HETATM")) {
      recordsAfterLastEnd = true;
    }
    at = end;
  }
  // Two ENDMDL lines give 2, or 3 when atoms follow the last. A text without ENDMDL gives 1.
  return ends + (recordsAfterLastEnd || ends == 0 ? 1 : 0);
}

}  // namespace qv
