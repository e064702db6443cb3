// qv profile: the energy of each residue of a structure, as a table and as
// an SVG plot along the chain; of many structures, one long table.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/input_list.hpp"
#include "cli/progress_bar.hpp"
#include "commands/commands.hpp"
#include "plots/natives_panel.hpp"
#include "plots/profile_plot.hpp"
#include "qv/error.hpp"
#include "report/packed_text.hpp"
#include "report/path_suffixes.hpp"
#include "report/residue_attributes.hpp"
#include "report/residue_means.hpp"
#include "writing/number_text.hpp"
#include "writing/replaced_file.hpp"
#include "writing/text_escapes.hpp"

namespace qv::tool {

namespace {

struct ProfileArguments {
  std::vector<std::string> inputs;
  std::string output;
  std::string svg;
  std::string structureOut;
  std::string attributes;  // --write-attributes
  std::string bFactor = "mean";
  std::string plot = "local-z";  // what --svg draws along the chain
  std::optional<std::string> data;
  std::string program = programName(Program::calQVSCB4);
  std::string confidence = "none";
  std::int32_t model = 1;
  std::size_t window = kDefaultWindow;
  std::uint64_t maxBytes = kDefaultMaxBytes;
  std::size_t threads = 0;
  bool quiet = false;
};

// Empty without residue norms, as qv score leaves z.
std::string optionalZ(const std::optional<double>& z) { return z ? zText(*z) : std::string(); }

// With `confidence` (asked for), each residue's confidence last.
std::string profileTsv(const Profile& profile, bool confidence) {
  std::string text = "chain\tresidue\ticode\tname\tdistance\torientation\ttotal\tz\tlocal_z";
  text += confidence ? "\tconfidence\n" : "\n";
  for (const ResidueScore& r : profile.residues) {
    text += tsvField(r.chain) + '\t' + std::to_string(r.residue) + '\t' + tsvField(r.icode) + '\t' +
            tsvField(r.name) + '\t' + energyText(r.distance) + '\t' + energyText(r.orientation) + '\t' +
            energyText(r.total) + '\t' + optionalZ(r.z) + '\t' + optionalZ(r.localZ);
    if (confidence) text += '\t' + optionalZ(r.confidence);
    text += '\n';
  }
  return text;
}

// The line on B-factors that are no confidence: the column is empty, and
// says nothing of why.
std::string confidenceNote(const std::string& path, const Profile& profile) {
  if (profile.confidenceNote.empty()) return "";
  return "qv profile: " + path + ": " + profile.confidenceNote + "\n";
}

// "a.svg", "a.svg and b.pdb", "a.tsv, a.svg and b.pdb".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  // The test for the first name comes before the one for the last, so a single name gets no
  // separator. With three names, i = 1 gives ", " and i = 2 gives " and ", since 2 + 1 == 3. An
  // empty list gives an empty text.
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// Two outputs are one file when their paths resolve to one (links followed,
// "." and ".." taken out) or name one file already there (a hard link): the
// later write would replace the earlier. A device, written to directly,
// may take both; standard output may not, the two would run together,
// nor may a path that leads to it (/dev/stdout) unless it is a device.
bool sameOutput(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  if (a == "-" || b == "-") {
    if (a == b) return true;
    return ::fstat(STDOUT_FILENO, &first) == 0 && ::stat((a == "-" ? b : a).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino && !S_ISCHR(first.st_mode) &&
           !S_ISBLK(first.st_mode);
  }
  const bool both = ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0;
  if (both && first.st_dev == second.st_dev && first.st_ino == second.st_ino) return S_ISREG(first.st_mode);
  // A link to a file not made yet leads where the write will make it.
  const auto resolved = [](std::filesystem::path path, std::error_code& error) {
    path = std::filesystem::absolute(path, error);
    struct stat link {};
    for (int hops = 0; !error && hops < 40 && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
         ++hops)
      path = path.parent_path() / std::filesystem::read_symlink(path, error);
    return error ? path : std::filesystem::weakly_canonical(path, error);
  };
  std::error_code errorA, errorB;
  const std::filesystem::path resolvedA = resolved(a, errorA), resolvedB = resolved(b, errorB);
  return !errorA && !errorB && resolvedA == resolvedB;
}

// The outputs asked for, each a file of its own; empty when they are.
std::string sharedOutput(const ProfileArguments& arguments) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"-o", &arguments.output},
      {"--svg", &arguments.svg},
      {"--write-structure", &arguments.structureOut},
      {"--write-attributes", &arguments.attributes}};
  for (std::size_t i = 0; i < std::size(outputs); ++i)
    for (std::size_t j = i + 1; j < std::size(outputs); ++j)
      if (!outputs[i].second->empty() && !outputs[j].second->empty() &&
          sameOutput(*outputs[i].second, *outputs[j].second))
        return std::string(outputs[i].first) + " " + *outputs[i].second + " and " + outputs[j].first + " " +
               *outputs[j].second + " name the same file; give each output a file of its own";
  return "";
}

void writeOutput(const std::string& path, const std::string& text) {
  if (path == "-") {
    // The result of fwrite is not looked at because a short write sets the stream's error mark,
    // which ferror reads after the flush.
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      throw OutputError("unable to write to standard output (" + std::string(std::strerror(errno)) + ")");
    return;
  }
  writeOutputFile(path, text);
}

// The line on residues listed in several rows, one a piece.
std::string splitNote(const std::string& path, const std::vector<SplitResidue>& split) {
  std::string names;
  for (const SplitResidue& r : split)
    names += (names.empty() ? "" : ", ") + r.name + " (" + std::to_string(r.pieces) + " pieces)";
  return "qv profile: " + path +
         ": residues whose atoms come in several pieces, each piece scored and listed as a residue of its "
         "own: " +
         names + "\n";
}

// The rows of one structure's table (its header line dropped), each after
// the structure's path and the model profiled: a profile of many files is
// the profiles of each, row for row, whatever columns a profile has.
std::string withPath(const std::string& table, const std::string& path, std::int32_t model) {
  const std::string prefix = tsvField(path) + '\t' + std::to_string(model) + '\t';
  std::string rows;
  for (std::size_t line = table.find('\n') + 1, end; line != 0 && line < table.size(); line = end + 1) {
    end = std::min(table.find('\n', line), table.size());
    rows += prefix;
    rows.append(table, line, end - line);
    rows += '\n';
  }
  return rows;
}

// qv profile of files, folders and lists: one long table, every structure on
// the one pool. Each profile is made before any output is written, as for
// one structure: an output may be one of the inputs.
int profileMany(const ProfileArguments& arguments) {
  if (!arguments.svg.empty() || !arguments.structureOut.empty() || !arguments.attributes.empty()) {
    std::fprintf(stderr,
                 "qv profile: --svg, --write-structure and --write-attributes are of one structure: give a "
                 "single structure file for them, not a folder, a list or several files\n");
    return kUsageError;
  }
  const Program program = *programNamed(arguments.program);
  const Tables tables = Tables::search(program, arguments.data);
  const std::vector<std::string> paths = expandInputs(arguments.inputs);
  const bool confidence = arguments.confidence != "none";
  std::vector<ProfileRequest> requests;
  requests.reserve(paths.size());
  for (const std::string& path : paths) requests.push_back({path, program, arguments.model});
  struct Made {
    std::string rows, error, split, confidence;
    std::size_t residues = 0;
  };
  std::vector<Made> made(paths.size());
  // Each request's entry is its worker's alone: no lock needed.
  tables.profileEach(
      requests,
      [&](std::size_t index, ProfiledModel& model) {
        const Profile& profile = model.profile();
        Made& out = made[index];
        out = Made{};
        if (!profile.program.ok) {
          out.error = "qv: " + paths[index] + ": " + profile.program.error + "\n";
          return;
        }
        out.rows = withPath(profileTsv(profile, confidence), paths[index], arguments.model);
        out.confidence = confidenceNote(paths[index], profile);
        out.residues = profile.residues.size();
        if (const std::vector<SplitResidue> split = model.splitResidues(); !split.empty())
          out.split = splitNote(paths[index], split);
      },
      arguments.threads, profileOptions(arguments.maxBytes, arguments.window, arguments.confidence));
  if (!tables.residueNormsNote().empty())
    std::fprintf(stderr, "qv profile: z and local_z of residues left empty: %s\n",
                 tables.residueNormsNote().c_str());
  std::string text = "path\tmodel\t" + profileTsv(Profile{}, confidence);
  std::size_t failed = 0, residues = 0;
  for (const Made& m : made) {
    std::fputs(m.error.c_str(), stderr);
    std::fputs(m.split.c_str(), stderr);
    if (!arguments.quiet) std::fputs(m.confidence.c_str(), stderr);
    failed += m.error.empty() ? 0 : 1;
    residues += m.residues;
    text += m.rows;
  }
  writeOutput(arguments.output, text);
  if (arguments.output != "-" && !arguments.quiet)
    std::fputs(wroteLine(arguments.output,
                         {std::to_string(paths.size() - failed) + " structures",
                          std::to_string(residues) + " residues"},
                         text.size())
                   .c_str(),
               stderr);
  if (failed != 0 && !arguments.quiet)
    std::fprintf(stderr, "qv: %zu of %zu structures could not be profiled; their rows are missing\n", failed,
                 paths.size());
  return failed == 0 ? 0 : 1;
}

int profileOne(const ProfileArguments& arguments, const std::string& structure) {
  const Program program = *programNamed(arguments.program);
  const Tables tables = Tables::search(program, arguments.data);
  // Read once, before any output is written: an output may be the
  // structure's own file.
  const ProfiledModel made =
      tables.profileModel(structure, program, arguments.model,
                          profileOptions(arguments.maxBytes, arguments.window, arguments.confidence));
  const Profile& profile = made.profile();
  const ProgramScore& p = profile.program;
  if (!p.ok) {
    std::fprintf(stderr, "qv: %s: %s\n", structure.c_str(), p.error.c_str());
    return 1;
  }
  if (const std::vector<SplitResidue> split = made.splitResidues(); !split.empty()) {
    std::fputs(splitNote(structure, split).c_str(), stderr);
  }
  if (!arguments.quiet) std::fputs(confidenceNote(structure, profile).c_str(), stderr);
  const bool localZ = arguments.bFactor == "local-z";
  // Why residues have no z, when the tables' own file says.
  const std::string why = !tables.residueNormsNote().empty() ? tables.residueNormsNote()
                          : !tables.nativesNote().empty()
                              ? tables.nativesNote()
                              : tables.folder() + " has none for " + arguments.program;
  if (!arguments.structureOut.empty() && localZ &&
      (profile.residues.empty() || !profile.residues.front().localZ)) {
    std::fprintf(stderr,
                 "qv: --b-factor local-z needs the residue norms of these tables (residues.tsv beside them, "
                 "made with them by qv train): %s\n",
                 why.c_str());
    return 1;
  }
  if (!arguments.attributes.empty() && (profile.residues.empty() || !profile.residues.front().localZ)) {
    std::fprintf(stderr,
                 "qv: --write-attributes writes local_z, which needs the residue norms of these tables "
                 "(residues.tsv beside them, made with them by qv train): %s\n",
                 why.c_str());
    return 1;
  }
  if (!tables.residueNormsNote().empty())
    std::fprintf(stderr, "qv profile: z and local_z of residues left empty: %s\n",
                 tables.residueNormsNote().c_str());
  std::string structureText;
  if (!arguments.structureOut.empty()) {
    const std::size_t window = arguments.bFactor == "mean" ? arguments.window : 0;
    std::vector<double> values = residueMeans(profile.residues, window);
    if (localZ)
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = *profile.residues[i].localZ;
    const StructureFormat format = structureFormatFor(arguments.structureOut);
    StructureValues what;
    if (localZ)
      what = {"local_z", "mean residue z over " + std::to_string(oddWindow(arguments.window)) +
                             " residues of its chain run: 0 typical of natives, positive strained"};
    else if (window != 0)
      what = {"mean_energy", "running mean of the residue energies (kcal/mol) over " +
                                 std::to_string(oddWindow(window)) + " residues of its chain run, of " +
                                 arguments.program};
    else
      what = {"energy", "energy of the residue (kcal/mol), of " + arguments.program};
    structureText = made.structureText(values, format, what);
    // PDB has no place for a second value per atom: the B-factors, often a
    // predictor's confidence, give way, and the user is told so.
    if (format == StructureFormat::pdb && !arguments.quiet)
      std::fprintf(stderr,
                   "qv profile: the B-factors of %s (the file's own, such as a predictor's confidence) are "
                   "replaced by the %s; write .cif to keep them and have the scores as quality tables\n",
                   arguments.structureOut.c_str(), what.description.c_str());
    if (gzipNamed(arguments.structureOut)) structureText = gzipText(structureText);
  }
  std::vector<std::string> written;
  std::uintmax_t bytes = 0;
  const auto write = [&](const std::string& path, const std::string& text) {
    writeOutput(path, text);
    if (path == "-") return;
    written.push_back(path);
    bytes += text.size();
  };
  write(arguments.output, profileTsv(profile, arguments.confidence != "none"));
  if (!arguments.structureOut.empty()) write(arguments.structureOut, structureText);
  if (!arguments.attributes.empty()) write(arguments.attributes, localZAttributes(profile.residues));
  if (!arguments.svg.empty()) {
    // Named as qv report labels it among models of other predictors.
    PlotOptions plot = profilePlotOptions(distinctLabels({structure}, 2).front(), arguments.model, program, p,
                                          profile.residues.size(), arguments.window);
    plot.strainThreshold = tables.strainedLocalZ(program, arguments.window);
    plot.energy = arguments.plot == "energy";
    plot.confidence = arguments.confidence != "none";
    // The structure among the natives, when the tables came with them.
    if (const std::optional<Natives> natives = tables.natives(program))
      plot.below = nativesPanel(*natives, program, {p.Nres, p.total});
    else
      std::fprintf(stderr, "qv profile: the plot shows the profile alone: %s\n",
                   tables.nativesNote().c_str());
    write(arguments.svg, profileSvg(profile.residues, plot));
  }
  if (!written.empty() && !arguments.quiet)
    std::fputs(
        wroteLine(listed(written), {std::to_string(profile.residues.size()) + " residues"}, bytes).c_str(),
        stderr);
  return 0;
}

// One structure file keeps the table of one profile; anything else (several
// inputs, a folder, a list) gives the long table with path and model.
int runProfile(const ProfileArguments& arguments) {
  // Refused before anything is read or written: one output would be lost.
  if (const std::string shared = sharedOutput(arguments); !shared.empty()) {
    std::fprintf(stderr, "qv profile: %s\n", shared.c_str());
    return kUsageError;
  }
  const std::string& first = arguments.inputs.front();
  std::error_code error;
  if (arguments.inputs.size() == 1 && first != "-" && first.rfind('@', 0) != 0 &&
      !std::filesystem::is_directory(first, error))
    return profileOne(arguments, first);
  return profileMany(arguments);
}

}  // namespace

Action addProfileCommand(CLI::App& app) {
  auto arguments = std::make_shared<ProfileArguments>();
  CLI::App* command =
      app.add_subcommand("profile",
                         "Energy of each residue of a structure, as a table and an SVG plot; of many "
                         "structures, one table with their path and model first");
  addInputsOption(*command, arguments->inputs);
  command->add_option("-o,--output", arguments->output, "Write the table here (default: standard output)")
      ->default_str("-");
  command->add_option("--svg", arguments->svg,
                      "Also draw the profile along the chain (see --plot), and the structure among the "
                      "natives of the tables, into this SVG file");
  command
      ->add_option("--plot", arguments->plot,
                   "What --svg draws along the chain: each residue's z and local_z with the strain threshold "
                   "(energy instead without residues.tsv), or each residue's energy and its running mean")
      ->check(CLI::IsMember({"local-z", "energy"}))
      ->capture_default_str();
  command->add_option("--write-structure", arguments->structureOut,
                      "Also write the structure scored with each residue's energy: mmCIF for a name ending "
                      "in .cif or .mmcif (B-factors kept, the scores as ModelCIF quality tables), else PDB "
                      "(the energy replaces every atom's B-factor, 0 for residues with none); gzip when .gz "
                      "follows");
  command
      ->add_option("--b-factor", arguments->bFactor,
                   "What --write-structure gives each residue: the running mean of the energy over "
                   "--window residues, each residue's own total, or its local_z (needs residues.tsv)")
      ->check(CLI::IsMember({"mean", "total", "local-z"}))
      ->capture_default_str();
  addProgramOption(*command, arguments->program, "Whose energy to share out",
                   {Program::calQV, Program::calQVSCB4});
  command->add_option("--model", arguments->model, "Model to profile, 1 for the first (default)")
      ->check(wholeNumber<std::int32_t>(1));
  command
      ->add_option("--window", arguments->window,
                   "Residues in the running mean of the plot and of local_z (default: " +
                       std::to_string(kDefaultWindow) +
                       "; an even W is taken as W+1, so that the window centres on its residue)")
      ->check(wholeNumber<std::size_t>(1));
  command->add_option(
      "--write-attributes", arguments->attributes,
      "Also write each residue's local_z as a ChimeraX attribute file (.defattr; needs "
      "residues.tsv): open it after the structure and colour with 'color byattribute local_z'");
  command
      ->add_option("--confidence", arguments->confidence,
                   "Read each residue's predicted confidence (pLDDT) from its CA's B-factor ('b-factor'), "
                   "on the scale qv score reads: adds the column confidence (default: none)")
      ->check(CLI::IsMember({"none", "b-factor"}));
  addDataOption(*command, arguments->data);
  addMaxSizeOption(*command, arguments->maxBytes);
  addThreadsOption(*command, arguments->threads);
  command->add_flag("-q,--quiet", arguments->quiet,
                    "No line at the end on the files written, nor on B-factors that are no confidence");
  arguments->output = "-";
  return [arguments] { return runProfile(*arguments); };
}

}  // namespace qv::tool
