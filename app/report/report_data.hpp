// The data of a qv report page, as the JSON object the page reads: the
// models with both programs' energies and z, each model's profile and packed
// structure, the natives of the tables, and what made the page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "qv/qv.hpp"
#include "report/user_labels.hpp"

namespace qv::tool {

struct ReportModel {
  Score score;
  std::optional<Profile> profile;  // of calQVSCB4, or calQV when only it scored the model
  Program profileProgram = Program::calQVSCB4;
  std::string structure;            // the model with its energies as B-factors, gzip and base64; empty: none
  std::vector<SplitResidue> split;  // residues whose atoms come in several pieces
};

struct ReportSource {
  const Tables* tables = nullptr;
  std::size_t window = kDefaultWindow;       // residues in the running mean
  std::string created;                       // when, as the page shows it
  std::optional<std::string> viewerVersion;  // none: the page has no 3D view
  std::string viewerNote;                    // why not, for the page
  const UserLabels* labels = nullptr;        // the user's columns, a row per model; none: no columns
  bool confidence = false;                   // the models' confidence was read (--confidence)
};

// Residues this near either end of a chain are marked as chain ends.
inline constexpr std::size_t kChainEndReach = 5;

// The model's name up to its first '_' or '.', as CASP names models of a
// target (T0860D1_s026m1.pdb: T0860D1).
std::string targetOf(const std::string& path);

// The JSON object of the page.
std::string reportJson(const std::vector<ReportModel>& models, const ReportSource& source);

}  // namespace qv::tool
