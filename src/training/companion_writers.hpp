// The text of the files qv train writes beside a table set, each in the
// common form their readers share (natives/companion_tsv.hpp): what is
// written here reads back to the last bit.
#pragma once

#include <string>
#include <vector>

#include "natives/native_set.hpp"
#include "natives/residue_norms_file.hpp"
#include "natives/size_model.hpp"
#include "scoring/table_set.hpp"

namespace qv {

// Tab-separated, with a header: name, calQV_Nres, calQV_total,
// calQVSCB4_Nres, calQVSCB4_total; a program that failed leaves its two
// fields empty. Before the header, a comment line per table of `tables`
// ("# <sha256>  <name>", as sha256sum lists files) ties the energies to the
// tables that made them.
// `scoredHow`, when given, is the line of nativeScoringLine, after the tables'.
std::string nativesTsv(const std::vector<NativeEntry>& natives, const std::vector<TableDigest>& tables,
                       const std::string& scoredHow = {});

// natives_fit.tsv: the comment lines of the tables as in natives.tsv, then
// one row per program that has a model, every parameter with 17 significant
// digits, so that z can be worked out again from it.
std::string sizeModelsTsv(const NativeSizeModels& models, const std::vector<TableDigest>& tables);

// residues.tsv: "# <sha256>  <name>" per table, then per program and window
// "# strained <program> window <w> local_z <threshold>", then the header and
// one row per program and type, numbers with 17 significant digits.
std::string residueNormsTsv(const ResidueNormsFile& file);

}  // namespace qv
