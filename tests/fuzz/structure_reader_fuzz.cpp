// Fuzzes the structure reader with any file text, under both record filters,
// and then walks the atoms it returns the way the scorers do.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "distance/atom_types.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/residue_blocks.hpp"
#include "structure/structure_reader.hpp"
#include "structure/structure_text.hpp"

namespace {

// The search covers all 8 bytes of the field and no more, so text without a terminator is caught
// rather than read past. The offset of the NUL is the text's length: with maxChars 4, a NUL at
// index 0 to 4 passes and one at index 5 fails.
bool terminated(const char (&field)[8], std::size_t maxChars) {
  const void* nul = std::memchr(field, '\0', sizeof field);
  return nul != nullptr && static_cast<const char*>(nul) - field <= static_cast<std::ptrdiff_t>(maxChars);
}

void check(const qv::AtomList& atoms, std::int32_t count, std::int32_t residuesBefore, std::int32_t residues,
           qv::RecordFilter filter) {
  if (count != static_cast<std::int32_t>(atoms.size())) std::abort();
  // Each residue the read counted needs at least one atom, so the growth of the count lies between
  // 0 and the number of atoms.
  if (residues < residuesBefore || residues - residuesBefore > count) std::abort();
  std::int32_t previous = 0;
  for (const qv::PDBAtom& atom : atoms) {
    if (!terminated(atom.record, 6) || !terminated(atom.atomname, 4) || !terminated(atom.resname, 4) ||
        !terminated(atom.chain, 1) || !terminated(atom.icode, 1))
      std::abort();
    // With one record type, residue numbers may repeat but not go back, and may not pass the
    // number of residues this read added. Starting previous at 0 also rejects negative numbers.
    if (filter == qv::RecordFilter::AtomOnly &&
        (atom.resid < previous || atom.resid > residues - residuesBefore))
      std::abort();
    previous = atom.resid;
    const std::int32_t type = qv::atomtype(atom.resname, atom.atomname);
    if (type != qv::kNoType && (type < 1 || type > qv::kAtomTypes)) std::abort();
  }
  const std::vector<qv::ResidueBlock> blocks = qv::AssembleBlocks(atoms);
  if (blocks.size() % 3 != 0) std::abort();
  // The cap keeps one input to at most 900 pairs; a block is also paired with itself, and each
  // pair is taken in both orders.
  for (std::size_t i = 0; i < blocks.size() && i < 30; ++i)
    for (std::size_t j = 0; j < blocks.size() && j < 30; ++j) {
      const std::int32_t bin = qv::BlockPairBin(blocks[i], blocks[j]);
      if (bin != qv::kNoBin && (bin < 0 || bin >= qv::kOrientationBins)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // The options must be taken before the text, which uses up whatever bytes are left. Changing the
  // order or the ranges here changes what saved inputs mean.
  const auto filter = input.ConsumeBool() ? qv::RecordFilter::AtomOnly : qv::RecordFilter::AtomOrHetatm;
  const bool skipPartial = input.ConsumeBool();
  const std::int32_t model = input.ConsumeIntegralInRange<std::int32_t>(-1, 3);
  const std::string text = input.ConsumeRemainingBytesAsString();

  // The stream the programs read through, or the text reader of the tool,
  // which takes the programs' options.
  if (model == 1 && skipPartial) {
    // The text reader takes neither a model nor the partial option, so just one combination of
    // them leads here. It returns no separate count, hence the list's own size.
    std::int32_t residues = 0;
    const qv::AtomList atoms = qv::readAtomsFromText(text, filter, residues);
    check(atoms, static_cast<std::int32_t>(atoms.size()), 0, residues, filter);
  } else if (!text.empty()) {
    // Empty text never gets here, since fmemopen may refuse a size of zero and the null check
    // would then report a crash. Mode "r" leaves the constant text unwritten.
    std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (stream == nullptr) std::abort();
    // Starting at 3 instead of 0 shows whether the reader adds to the caller's residue count: two
    // residues read must leave 5.
    std::int32_t count = 0, residues = 3;
    const qv::AtomList atoms = qv::doReadPDB(stream, count, filter, skipPartial, model, residues);
    std::fclose(stream);
    check(atoms, count, 3, residues, filter);
  }
  return 0;
}
