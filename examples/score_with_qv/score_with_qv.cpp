// Scores one structure with calQVSCB4 through the qv library and prints the
// line calQVSCB4 prints: score_with_qv TABLE_FOLDER STRUCTURE
#include <cstdio>
#include <qv/qv.hpp>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: score_with_qv TABLE_FOLDER STRUCTURE\n", stderr);
    return 1;
  }
  try {
    const qv::Tables tables(argv[1], qv::Program::calQVSCB4);
    qv::Options options;
    options.program = qv::Program::calQVSCB4;
    const qv::Score score = tables.scoreFile(argv[2], options).at(0);
    if (!score.ok) {
      std::fprintf(stderr, "%s\n", score.error.c_str());
      return 1;
    }
    std::printf("QV potential = %15.6f kcal/mol\n", score.calQVSCB4->total);
  } catch (const qv::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
