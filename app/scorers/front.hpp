// What both scorers share around the science: the command line, loading the
// structure, messages, the result line and exit statuses.
#pragma once

#include <functional>
#include <optional>

#include "distance/distance_state.hpp"
#include "structure/structure_reader.hpp"
#include "threads/thread_count.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

// The two-line usage text on standard error.
void Usage();

// Checks the command line, opens the structure, sets up the distance tables,
// reads the atoms with `filter` (counting residues into state.Nres) and closes
// the file. On failure the message is written and nothing is returned.
std::optional<AtomList> loadStructure(int argc, char** argv, RecordFilter filter, DistanceState& state);

// Prints the potential line, or refuses an energy that is not a finite number.
// Returns the exit status.
int printPotential(double energy);

// Runs a program body, turning a refused count file or exhausted memory into
// a one-line message and status 1.
int runGuarded(const std::function<int()>& body);

// A piece of a run that may go on beside the rest: with two threads it starts
// at once on a thread of its own, with one it runs when join() is called.
// Either way join() returns once it is done and passes on what it threw. The
// destructor waits for a started thread and never starts deferred work: a run
// that stops on a failure before join() does no more than it would have done
// in one thread.
class SideWork {
 public:
  SideWork(std::function<void()> work, int threads);
  ~SideWork();
  SideWork(const SideWork&) = delete;
  SideWork& operator=(const SideWork&) = delete;
  void join();
  // Whether the work runs on a thread of its own.
  bool concurrent() const { return concurrent_; }

 private:
  std::function<void()> work_;
  WorkerPool thread_;  // after work_, which its thread runs
  bool concurrent_;
};

}  // namespace qv
