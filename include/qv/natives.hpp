// The natives of a table set that a program's z is measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qv/error.hpp"
#include "qv/results.hpp"

namespace qv {

// The natives of a table set that one program's z is measured against: how
// their energy per residue depends on their size, and where each lies.
class QV_API Natives {
 public:
  // Every native the program scored, in the order of natives.tsv.
  const std::vector<NativeScore>& scores() const;
  // The natives the size model was fitted to.
  std::size_t fitted() const;
  // What a native of `residues` residues is expected to score per residue,
  // and the spread about it (kcal/mol per residue).
  double expectedPerResidue(double residues) const;
  double spread() const;
  // (total / Nres - expected) / spread.
  double z(std::int32_t Nres, double total) const;

  // Made by Tables::natives.
  struct State;
  explicit Natives(std::shared_ptr<const State> state);

 private:
  std::shared_ptr<const State> state_;
};

}  // namespace qv
