#include "structure/structure_reader.hpp"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <new>

#include "structure/field_scanner.hpp"

namespace qv {

namespace {

// Columns 1-66 of an atom record.
const ScanFormat& recordFormat() {
  // The widths add up to 66, and the two x pieces take no target, which leaves the twelve targets
  // of doReadPDB in this same order.
  static const ScanFormat format("%6s%5d%1x%5s%4s%1s%4d%1s%3x%8lf%8lf%8lf%6lf%6lf");
  return format;
}

constexpr int kLineChars = kReaderLineChars;

void copyName(char (&field)[8], const char* text, std::size_t maxChars) {
  std::memset(field, 0, sizeof field);
  // With maxChars at most 7, the zero fill above leaves a terminator and equal names have equal
  // bytes.
  std::size_t n = std::min(std::strlen(text), maxChars);
  std::memcpy(field, text, n);
}

}  // namespace

int chindex(const char* text, char c) {
  for (int i = 0; text[i] != '\0'; ++i)
    if (text[i] == c) return i;
  return -1;
}

char* FixAtomName(char* name) {
  if (name[0] == ' ') {
    while (*name == ' ' || *name == '\t') ++name;
    return name;
  }
  // A leading digit moves to the first blank, or to the end if there is none: "1HB  " is returned
  // as "HB1 ", and "1HG11" as "HG111".
  if (name[0] >= '0' && name[0] <= '9') {
    int blank = chindex(name, ' ');
    if (blank >= 0) {
      name[blank] = name[0];
    } else {
      std::size_t length = std::strlen(name);
      name[length] = name[0];
      name[length + 1] = '\0';
    }
    return name + 1;
  }
  return name;
}

AtomList doReadPDB(std::FILE* file, std::int32_t& count, RecordFilter filter, bool skipPartial,
                   std::int32_t model, std::int32_t& Nres) {
  count = 0;
  AtomList atoms;
  // Room for as many atoms as the file has lines of a record's length (up to
  // a million), so the list is not copied as it grows; this is only a guess.
  struct stat info {};
  if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    atoms.reserve(std::min(static_cast<std::size_t>(info.st_size) / 81 + 1, std::size_t{1} << 20));

  // Scanner working values: they live for the whole call, so a number field
  // that holds no number keeps what an earlier line put there.
  char record[7] = {}, atomField[7] = {}, resname[5] = {}, chain[2] = {}, icode[2] = {};
  int serial = 0, resSeq = 0;
  double x = 0, y = 0, z = 0, occupancy = 0, bfactor = 0;
  const std::array<ScanTarget, 12> targets = {TextTarget{record, 7},
                                              &serial,
                                              TextTarget{atomField, 6},
                                              TextTarget{resname, 5},
                                              TextTarget{chain, 2},
                                              &resSeq,
                                              TextTarget{icode, 2},
                                              &x,
                                              &y,
                                              &z,
                                              &occupancy,
                                              &bfactor};
  // The atom-name field gets one spare byte: a leading digit may be appended.
  char atomBuffer[8] = {};

  std::int32_t modelCounter = 1;
  int previousResSeq = 0;
  std::int32_t runningIndex = 0;
  std::int32_t chainRun = 0;
  bool runEnded = false;  // by a TER, MODEL or ENDMDL line since the last atom
  char line[kLineChars + 2];

  try {
    while (std::fgets(line, kLineChars + 1, file) != nullptr) {
      if (model != 0) {
        if (std::strncmp(line, "ENDMDL", 6) == 0) ++modelCounter;
        if (modelCounter < model) continue;
        if (modelCounter > model) break;
      }
      // Scanned as any line still: the scanner's working values carry over.
      if (std::strncmp(line, "TER", 3) == 0 || std::strncmp(line, "MODEL ", 6) == 0 ||
          std::strncmp(line, "ENDMDL", 6) == 0)
        runEnded = true;
      if (fsscanf(line, recordFormat(), targets) == -1) continue;

      bool isAtom = std::strcmp(record, "ATOM  ") == 0;
      bool isHetatm = filter == RecordFilter::AtomOrHetatm && std::strcmp(record, "HETATM") == 0;
      if (!isAtom && !isHetatm) continue;
      if (filter == RecordFilter::AtomOnly && resSeq <= 0) continue;

      std::memcpy(atomBuffer, atomField, sizeof atomField);
      atomBuffer[7] = '\0';
      const char* name = FixAtomName(atomBuffer);

      bool fullOrEmpty = occupancy > 0.999 || occupancy < 1e-06;
      if (!fullOrEmpty && skipPartial) continue;

      PDBAtom& atom = atoms.emplace_back();
      ++count;
      if (count > 1 && (runEnded || std::strncmp(chain, atoms[atoms.size() - 2].chain, 2) != 0)) ++chainRun;
      runEnded = false;
      if (resSeq != previousResSeq) {
        ++runningIndex;
        previousResSeq = resSeq;
        ++Nres;
      }
      atom.x = x;
      atom.y = y;
      atom.z = z;
      atom.occupancy = occupancy;
      atom.bfactor = bfactor;
      atom.serial = serial;
      atom.resid = filter == RecordFilter::AtomOnly ? runningIndex : resSeq;
      atom.resSeq = resSeq;
      atom.chainRun = chainRun;
      copyName(atom.record, record, 7);
      copyName(atom.atomname, name, 4);
      copyName(atom.resname, resname, 7);
      copyName(atom.chain, chain, 7);
      copyName(atom.icode, icode, 7);
    }
  } catch (const std::bad_alloc&) {
    count = -1;
    return {};
  }
  return atoms;
}

AtomList ReadPDB(std::FILE* file, std::int32_t& count, RecordFilter filter, std::int32_t& Nres) {
  return doReadPDB(file, count, filter, true, 1, Nres);
}

}  // namespace qv
