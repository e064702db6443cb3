/*
 * Carries a scorer from its command line to its exit status. loadStructure yields the atoms or
 * prints why it cannot, runGuarded wraps the whole body and turns exceptions into a message and
 * status 1, and report prints the energy. scorerThreads decides whether SideWork gets a thread of
 * its own; without one, the same work runs when join is called.
 */
#include "programs/front.hpp"

#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "distance/count_lines.hpp"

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
    std::fprintf(stderr, "Unable to open input file: %s\n", argv[0]);
    return std::nullopt;
  }
  // The tables are set up only once the file is open, so a wrong path ends the run before that
  // work.
  setupDistanceTables(state);
  state.Nres = 0;
  std::int32_t count = 0;
  AtomList atoms = ReadPDB(file, count, filter, state.Nres);
  std::fclose(file);
  if (atoms.empty()) {
    std::fputs("No atoms read from PDB file\n", stderr);
    return std::nullopt;
  }
  return atoms;
}

int report(double energy) {
  if (!std::isfinite(energy)) {
    std::fputs("QV potential is not a finite number (does the structure count fewer than two residues?)\n",
               stderr);
    return 1;
  }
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
  } catch (const CountFileError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (const std::bad_alloc&) {
    // This handler must stand before the one for std::exception, the base class of bad_alloc, or
    // it would never be reached.
    std::fputs("Out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
  return 1;
}

int scorerThreads() {
  if (const char* forced = std::getenv("QV_SCORER_THREADS")) {
    // Only the exact texts 1 and 2 force a choice; other values fall through to the processor
    // check.
    if (std::strcmp(forced, "1") == 0) return 1;
    if (std::strcmp(forced, "2") == 0) return 2;
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The affinity mask counts the processors this process may run on, which can be fewer than the
  // machine has. If it cannot be read, one thread is used.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1) return 2;
  return 1;
}

// No thread to be had means the work runs in join(), as with one thread.
SideWork::SideWork(std::function<void()> work, int threads)
    : work_(std::move(work)),
      thread_(threads < 2 ? 0 : 1, [this](std::size_t) { work_(); }),
      concurrent_(thread_.started() > 0) {}

// Work that was waiting for join is dropped, not run, if join was never called.
SideWork::~SideWork() = default;

void SideWork::join() {
  if (concurrent_)
    thread_.join();
  else if (work_)
    std::exchange(work_, nullptr)();
}

}  // namespace qv
