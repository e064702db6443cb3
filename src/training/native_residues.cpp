/*
 * Scores natives residue by residue on several threads, then fits each program's residue norms to
 * the results. scoreNativeResidues loads each chosen file, runs both programs on its first model
 * and stores the outcome under the file's index in paths. fitNativeResidueNorms later takes the
 * collected scores together with the size models.
 */
#include "training/native_residues.hpp"

#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "scoring/residue_profile.hpp"
#include "scoring/structure_scorer.hpp"
#include "structure/program_description.hpp"
#include "structure/structure_file.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

namespace {

std::optional<NativeResidues> residuesOf(StructureScorer& scorer, const StructureFile& file,
                                         Program program) {
  std::int32_t Nres = 0;
  const AtomList atoms = file.readModel(1, describe(program).records, Nres);
  const Profile profile = profileResidues(scorer, atoms, Nres, program);
  if (!profile.program.ok) return std::nullopt;
  NativeResidues residues;
  residues.Nres = profile.program.Nres;
  // The three lists grow together, so the same index in each means the same residue.
  for (const ResidueScore& r : profile.residues) {
    residues.chainRuns.push_back(r.chainRun);
    residues.names.push_back(r.name);
    residues.energies.push_back(r.total);
  }
  return residues;
}

}  // namespace

void scoreNativeResidues(const TableSet& tables, const std::vector<std::string>& paths,
                         const std::vector<std::size_t>& chosen, std::size_t threads, std::uint64_t maxBytes,
                         std::vector<NativeResidueScores>& into) {
  // One scorer per worker, made by the worker itself in the set-up step and used by no other, so
  // scoring needs no lock.
  std::vector<std::optional<StructureScorer>> scorers(itemWorkers(chosen.size(), threads));
  forEachItem(
      chosen.size(), threads,
      [&](std::size_t i, std::size_t worker) {
        // The caller must have sized into beforehand, and chosen must not repeat an index: workers
        // write without a lock, relying on each having an element to itself. An index out of range
        // throws outside the try and so ends the whole run.
        NativeResidueScores& scores = into.at(chosen[i]);
        try {
          LoadOptions load;
          load.maxBytes = maxBytes;
          const StructureFile file = loadStructureFile(paths.at(chosen[i]), load);
          // A file without models leaves its element as the caller passed it.
          if (file.modelCount() == 0) return;
          scores.calQV = residuesOf(*scorers[worker], file, Program::calQV);
          scores.calQVSCB4 = residuesOf(*scorers[worker], file, Program::calQVSCB4);
        } catch (const std::bad_alloc&) {
          // Running out of memory says nothing about the file, so it ends the run instead of
          // passing for a file that failed.
          throw;
        } catch (const std::exception&) {
          // The first program's result may already be stored when the second throws; both are
          // dropped.
          scores = {};  // as natives.tsv leaves a file out that fails
        }
      },
      [&](std::size_t worker) {
        scorers[worker].emplace(tables, kPotentialsPerWorker);
        return true;
      });
}

ResidueNormsFile fitNativeResidueNorms(const std::vector<NativeResidueScores>& scores,
                                       const NativeSizeModels& models,
                                       const std::vector<TableDigest>& tables) {
  ResidueNormsFile file;
  file.tables = tables;
  // Sorted per program, so a file on which one program failed still counts for the other.
  std::vector<NativeResidues> calQV, calQVSCB4;
  for (const NativeResidueScores& s : scores) {
    if (s.calQV) calQV.push_back(*s.calQV);
    if (s.calQVSCB4) calQVSCB4.push_back(*s.calQVSCB4);
  }
  // Norms are fitted against a size model, so a program without one gets none.
  if (models.calQV) file.calQV = fitResidueNorms(calQV, *models.calQV);
  if (models.calQVSCB4) file.calQVSCB4 = fitResidueNorms(calQVSCB4, *models.calQVSCB4);
  return file;
}

}  // namespace qv
