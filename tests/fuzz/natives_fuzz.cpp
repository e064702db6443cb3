// Fuzzes the natives.tsv reader with any file text, alone and as a table
// folder's natives are loaded (read, then the size models fitted): each
// either refuses the text with a TableError or gives natives whose fields
// hold what the file said, and models whose numbers z can be made from.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "natives/native_set.hpp"
#include "writing/text_escapes.hpp"

namespace {

// A folder of its own for natives.tsv, removed as the fuzzer exits.
const std::filesystem::path& folder() {
  static const std::filesystem::path made = [] {
    std::string name = (std::filesystem::temp_directory_path() / "natives_fuzz.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(folder()); });
    return std::filesystem::path(name);
  }();
  return made;
}

void checkEnergy(const qv::NativeEnergy& energy) {
  if (energy.ok ? energy.Nres <= 0 || !std::isfinite(energy.total)
                    : energy.Nres != 0 || energy.total != 0)
    std::abort();
}

void checkModel(const std::optional<qv::SizeModel>& model, std::size_t scored) {
  if (model.has_value() != (scored > 0)) std::abort();
  if (!model) return;
  if (model->natives != scored || !(model->xLow <= model->xHigh)) std::abort();
  (void)model->z(100, -5000);
}

bool sameEnergy(const qv::NativeEnergy& a, const qv::NativeEnergy& b) {
  return a.ok == b.ok && a.Nres == b.Nres && a.total == b.total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qv::NativesFile file;
  try {
    std::istringstream in(text);
    file = qv::readNatives(in, "natives.tsv");
  } catch (const qv::TableError&) {
    return 0;
  }
  std::size_t scored[2] = {0, 0};
  for (const qv::NativeEntry& native : file.natives) {
    checkEnergy(native.calQV);
    checkEnergy(native.calQVSCB4);
    scored[0] += native.calQV.ok, scored[1] += native.calQVSCB4.ok;
    // Any name survives being written again.
    if (qv::tsvUnescape(qv::tsvField(native.name)) != native.name) std::abort();
  }
  const qv::NativeSizeModels models = qv::fitNativeSizeModels(file.natives);
  checkModel(models.calQV, scored[0]);
  checkModel(models.calQVSCB4, scored[1]);

  // The same text as a folder's natives.tsv: the same natives, or a
  // TableError when their energies are too large to fit z to.
  std::ofstream(folder() / qv::kNativesFile, std::ios::binary | std::ios::trunc) << text;
  std::optional<qv::NativeSet> loaded;
  try {
    loaded = qv::loadNativeSet(folder());
  } catch (const qv::TableError&) {
    return 0;
  }
  if (!loaded || loaded->natives.size() != file.natives.size() || loaded->tables.size() != file.tables.size())
    std::abort();
  for (std::size_t i = 0; i < file.natives.size(); ++i)
    if (loaded->natives[i].name != file.natives[i].name ||
        !sameEnergy(loaded->natives[i].calQV, file.natives[i].calQV) ||
        !sameEnergy(loaded->natives[i].calQVSCB4, file.natives[i].calQVSCB4))
      std::abort();
  for (const std::optional<qv::SizeModel>* model : {&loaded->models.calQV, &loaded->models.calQVSCB4})
    if (*model && !(std::isfinite((*model)->meanIntercept) && std::isfinite((*model)->meanSlope) &&
                    std::isfinite((*model)->spread) && (*model)->spread >= qv::kMinSpread))
      std::abort();
  return 0;
}
