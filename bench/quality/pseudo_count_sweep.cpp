// Tables for a grid of pseudo-count strengths from one count of a training
// set. Counting takes minutes and does not depend on lambda, so it is done
// once; each lambda's tables are then written by the same code as
// `qv train --size-exponent E --pseudo-counts LAMBDA`, byte for byte.
// Usage: pseudo_count_sweep SIZE_EXPONENT OUT_DIR LAMBDA... < list of structure files
// writes OUT_DIR/LAMBDA/{qv,data,scb}.dat.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "cli/input_list.hpp"
#include "training/count_file_writer.hpp"
#include "training/table_set_training.hpp"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: pseudo_count_sweep SIZE_EXPONENT OUT_DIR LAMBDA... < file list\n", stderr);
    return 2;
  }
  // Counted as qv train counts, without the folds of its natives.
  qv::TableSetTraining training;
  training.options.sizeExponent = std::atof(argv[1]);
  training.options.threads = std::max(1u, std::thread::hardware_concurrency());
  training.folds = 0;
  training.paths = qv::expandInputs({"-"});
  const qv::CountedTrainingSet counted = qv::countTrainingSet(training, {});
  const qv::TrainingSummary& summary = counted.summary;
  std::fprintf(stderr, "counted %zu structures, skipped %zu, failed %zu\n", summary.structures,
               summary.skipped.size(), summary.failures.size());
  for (int i = 3; i < argc; ++i) {
    const std::filesystem::path folder = std::filesystem::path(argv[2]) / argv[i];
    std::filesystem::create_directories(folder);
    const qv::FittedTables tables = qv::writeCountTables(folder, counted.counts.total, std::atof(argv[i]));
    std::printf("%s\tdivisors %lld/%lld/%lld\tlast-bin fixes %zu/%zu\n", folder.c_str(),
                static_cast<long long>(tables.extended.divisor), static_cast<long long>(tables.basic.divisor),
                static_cast<long long>(tables.orientation.divisor), tables.extended.lastBinFixes,
                tables.basic.lastBinFixes);
  }
  return 0;
}
