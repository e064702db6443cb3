// Any bytes at all may arrive as a structure file: the reader must return
// well-formed records and never read or write outside its buffers (the
// sanitizer build runs this too).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "structure/structure_reader.hpp"

namespace {

// Atom-like lines with random characters dropped into random columns, random
// lengths (up to several reads long), NULs, tabs, carriage returns and
// model separators.
std::string junkFile(std::mt19937& random) {
  const std::string templates[] = {
      "ATOM      1  CA  ALA A   1      11.104   6.134  -6.504  1.00  0.00           C",
      "HETATM 1234 FE   HEM B 201      -1.000-100.000 999.999  0.50 99.99          FE",
      "ENDMDL",
      "MODEL        2",
      "ATOM",
      ""};
  const char noise[] = {' ', '\t', '\r', '\0', '-', '+', '.', 'e', 'x', '1', '9', 'A', '%', '\xff'};
  std::uniform_int_distribution<int> lines(0, 40), pick(0, 5), length(0, 400), chance(0, 9);
  std::uniform_int_distribution<std::size_t> noiseIndex(0, sizeof noise - 1);
  std::string text;
  for (int n = lines(random); n > 0; --n) {
    std::string line = templates[pick(random)];
    line.resize(static_cast<std::size_t>(length(random)) % (chance(random) == 0 ? 400 : 90), ' ');
    for (char& c : line)
      if (chance(random) == 0) c = noise[noiseIndex(random)];
    text += line;
    if (chance(random) != 0) text += '\n';
  }
  return text;
}

TEST(StructureReaderRobustness, AnyBytesGiveWellFormedRecords) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 500; ++trial) {
    const std::string text = junkFile(random);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    for (qv::RecordFilter filter : {qv::RecordFilter::AtomOnly, qv::RecordFilter::AtomOrHetatm}) {
      std::rewind(file);
      std::int32_t count = -2, Nres = 0;
      const qv::AtomList atoms = qv::doReadPDB(file, count, filter, trial % 2 == 0, trial % 3, Nres);
      ASSERT_EQ(count, static_cast<std::int32_t>(atoms.size()));
      ASSERT_LE(Nres, count);
      for (const qv::PDBAtom& atom : atoms) {
        for (const char* field : {atom.record, atom.atomname, atom.resname, atom.icode, atom.chain}) {
          ASSERT_NE(std::memchr(field, '\0', 8), nullptr) << "trial " << trial;
        }
        ASSERT_LE(std::strlen(atom.atomname), 4u);
        if (filter == qv::RecordFilter::AtomOnly) {
          ASSERT_GT(atom.resid, 0);
        }
      }
    }
    std::fclose(file);
  }
}

}  // namespace
