/*
 * Carries a scorer from its command line to its exit status. The scorer's body runs inside
 * runGuarded, loads atoms through loadStructure, which also fills the distance state, and ends by
 * handing its energy to printPotential. Failures reach the user as text on standard error, and a
 * nonzero status follows. SideWork lets part of the body run on a second thread or wait until
 * join().
 */
#include "scorers/front.hpp"

#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/count_lines.hpp"
#include "base/messages.hpp"

namespace qv {

void Usage() { std::fputs("QV potential calculation:\nUsage: ./calQV pro.pdb\n", stderr); }

std::optional<AtomList> loadStructure(int argc, char** argv, RecordFilter filter, DistanceState& state) {
  --argc;
  ++argv;
  if (argc != 1) {
    Usage();
    return std::nullopt;
  }
  std::FILE* file = std::fopen(argv[0], "r");
  if (file == nullptr) {
    std::fprintf(stderr, "%s\n", messages::unableToOpen(argv[0]).c_str());
    return std::nullopt;
  }
  setupDistanceTables(state);
  state.Nres = 0;
  std::int32_t count = 0;
  AtomList atoms = ReadPDB(file, count, filter, state.Nres);
  // Closed before the check for atoms, so the early return below leaves no file open.
  std::fclose(file);
  if (atoms.empty()) {
    std::fprintf(stderr, "%s\n", messages::kNoAtoms);
    return std::nullopt;
  }
  return atoms;
}

int printPotential(double energy) {
  if (!std::isfinite(energy)) {
    std::fprintf(stderr, "%s\n", messages::kNotFinite);
    return 1;
  }
  // The width pads short values on the left: -12.5 prints as five spaces and then -12.500000.
  std::printf("QV potential = %15.6f kcal/mol\n", energy);
  // A result that could not be written is a failure, not a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("Unable to write the result to standard output\n", stderr);
    return 1;
  }
  return 0;
}

int runGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const TableError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to stay above the general
    // one to be reached.
    std::fprintf(stderr, "%s\n", messages::kOutOfMemory);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
  return 1;
}

// No thread to be had means the work runs in join(), as with one thread.
SideWork::SideWork(std::function<void()> work, int threads)
    : work_(std::move(work)),
      thread_(threads < 2 ? 0 : 1, [this](std::size_t) { work_(); }),
      concurrent_(thread_.started() > 0) {}

// Members are destroyed in reverse order, so thread_ goes while work_, which its thread may still
// be running, is alive.
SideWork::~SideWork() = default;

// Deferred work is moved out of work_ before it is called, so a second join() finds it empty and
// does nothing, even if the first call threw.
void SideWork::join() {
  if (concurrent_)
    thread_.join();
  else if (work_)
    std::exchange(work_, nullptr)();
}

}  // namespace qv
