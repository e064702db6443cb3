#include "structure/structure_text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/messages.hpp"
#include "base/regular_file.hpp"

namespace qv {

namespace {

// Uses a larger unit only when it divides evenly, so the limit in a message is exact: 2048 gives
// "2 KiB", but 1536 gives "1536 bytes".
std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (1 << 30) && bytes % (1 << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1 << 10) && bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

int openStructureFile(const std::string& path) {
  // The system would open the name up to the NUL: another file, or none.
  if (path.find('\0') != std::string::npos) {
    std::string shown = path;
    for (std::size_t at = shown.find('\0'); at != std::string::npos; at = shown.find('\0', at + 2))
      shown.replace(at, 1, "\\0");
    throw InputError("Unable to open input file: " + shown + " (a file name cannot hold a NUL byte)");
  }
  const RegularFile file = openRegularFile(path);
  switch (file.refusal) {
    case OpenRefusal::none:
      return file.fd;
    case OpenRefusal::cannotOpen:
      throw InputError(messages::unableToOpen(path));
    case OpenRefusal::notRegular:
      throw InputError("Not a regular file: " + path);
    case OpenRefusal::folder:
      break;
  }
  // A folder stands in an input list when it could not be read while the
  // list was made; say why once more.
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr)
    throw InputError("Unable to read directory: " + path + " (" + std::strerror(errno) + ")");
  ::closedir(dir);
  throw InputError("Is a directory, not a structure file: " + path);
}

}  // namespace

std::string readStructureText(const std::string& path, std::uint64_t maxBytes) {
  const int fd = openStructureFile(path);
  // zlib reads a file that is not compressed as it stands.
  gzFile file = gzdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    throw std::bad_alloc();
  }
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> closer(file, gzclose);
  gzbuffer(file, 1 << 17);
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    const int got = gzread(file, chunk, sizeof chunk);
    if (got < 0) {
      int code = 0;
      const char* message = gzerror(file, &code);
      // zlib sets up its buffers on the first read: that can run out of memory.
      if (code == Z_MEM_ERROR) throw std::bad_alloc();
      const std::string why = code == Z_ERRNO ? std::strerror(errno) : message;
      throw InputError("Unable to read input file: " + path + " (" + why + ")");
    }
    if (got == 0) {
      // zlib ends a stream cut short (no trailer, or part of one) as it ends
      // a whole one, and says so only here: what was read is not the file.
      int code = 0;
      gzerror(file, &code);
      if (code == Z_BUF_ERROR)
        throw InputError("Unable to read input file: " + path + " (unexpected end of file)");
      break;
    }
    if (text.size() + static_cast<std::uint64_t>(got) > maxBytes)
      throw InputError("Structure file too large: " + path + " holds more than " + sizeText(maxBytes) +
                       " once decompressed");
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

std::string structureTextFromMemory(std::string_view contents, const std::string& name,
                                    std::uint64_t maxBytes) {
  const bool gzip = contents.size() >= 2 && static_cast<unsigned char>(contents[0]) == 0x1F &&
                    static_cast<unsigned char>(contents[1]) == 0x8B;
  if (!gzip) {
    if (contents.size() > maxBytes)
      throw InputError("Structure file too large: " + name + " holds more than " + sizeText(maxBytes));
    return std::string(contents);
  }
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) throw std::bad_alloc();
  const std::unique_ptr<z_stream, int (*)(z_streamp)> ender(&stream, inflateEnd);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(contents.data()));
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(contents.size(), 1u << 30));
  std::size_t fed = stream.avail_in;
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t got = sizeof chunk - stream.avail_out;
    if (text.size() + got > maxBytes)
      throw InputError("Structure file too large: " + name + " holds more than " + sizeText(maxBytes) +
                       " once decompressed");
    text.append(chunk, got);
    if (stream.avail_in == 0 && fed < contents.size()) {
      const std::size_t more = std::min<std::size_t>(contents.size() - fed, 1u << 30);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(contents.data() + fed));
      stream.avail_in = static_cast<uInt>(more);
      fed += more;
    }
    if (status == Z_STREAM_END) {
      // Members of a gzip file may follow one another; bytes that start no
      // member (a block's zero padding) are left unread, as gzread leaves
      // them when the file is read from its path.
      const std::size_t at = fed - stream.avail_in;
      if (contents.size() - at < 2 || static_cast<unsigned char>(contents[at]) != 0x1F ||
          static_cast<unsigned char>(contents[at + 1]) != 0x8B)
        break;
      if (inflateReset(&stream) != Z_OK) throw std::bad_alloc();
      continue;
    }
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    // With the input all given, no progress means the data ends early.
    if (status == Z_BUF_ERROR)
      throw InputError("Unable to read input file: " + name + " (unexpected end of file)");
    if (status != Z_OK)
      throw InputError("Unable to read input file: " + name + " (" +
                       (stream.msg != nullptr ? stream.msg : "invalid gzip data") + ")");
  }
  return text;
}

AtomList readAtomsFromText(std::string_view text, RecordFilter filter, std::int32_t& Nres,
                           std::int32_t model) {
  // fmemopen may refuse a length of zero, and its null result would be taken below for exhausted
  // memory.
  if (text.empty()) return {};
  // The reader takes a stream; fmemopen lends it the text without a copy.
  std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (stream == nullptr) throw std::bad_alloc();
  std::int32_t count = 0;
  AtomList atoms = doReadPDB(stream, count, filter, true, model, Nres);
  std::fclose(stream);
  // doReadPDB reports exhausted memory as a count of -1; here it becomes an exception again, so an
  // empty list means that no atom was kept.
  if (count < 0) throw std::bad_alloc();
  return atoms;
}

// The part for k = 3 holds just one ENDMDL, its first line, which raises the reader's counter from
// 1 to 2. Asking for model 3 would therefore yield no atoms.
AtomList readModelPart(std::string_view part, std::size_t k, RecordFilter filter, std::int32_t& Nres) {
  // A later part starts at the ENDMDL line that makes it the second model.
  return readAtomsFromText(part, filter, Nres, k == 1 ? 1 : 2);
}

// The views point into text, which must outlive them. Each ENDMDL closes a part and opens the next
// one, so every part but the first begins with that line.
std::vector<std::string_view> pdbModels(std::string_view text) {
  std::vector<std::string_view> models;
  std::size_t modelStart = 0;
  bool recordsAfterLastEnd = false;
  // Lines cut as the reader cuts them: at a newline or after 158 characters.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t lineEnd = newline == std::string_view::npos ? text.size() : newline + 1;
    // A line of 200 characters is taken as 158 and then 42, and the second piece is tested for a
    // record name just as the reader would test it.
    const std::size_t end = std::min(lineEnd, at + kReaderLineChars);
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with("ENDMDL")) {
      models.push_back(text.substr(modelStart, at - modelStart));
      modelStart = at;
      recordsAfterLastEnd = false;
    } else if (line.starts_with("ATOM  ") || line.starts_with("HETATM")) {
      recordsAfterLastEnd = true;
    }
    at = end;
  }
  // What follows the last ENDMDL is a model only if it holds atom records, so a closing END line
  // adds none. A text without ENDMDL, even an empty one, is one model.
  if (recordsAfterLastEnd || models.empty()) models.push_back(text.substr(modelStart));
  return models;
}

}  // namespace qv
