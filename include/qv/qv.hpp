// The QV potentials in process: load a count-table set once, then score
// structures (PDB or mmCIF, plain or gzip, from a file or from memory) with
// calQV and calQVSCB4, bit for bit as the programs print them, alone, per
// residue, or many at once on several threads. The whole public API, one
// header per concept.
#pragma once

#include "qv/error.hpp"         // the error kinds
#include "qv/natives.hpp"       // the natives a program's z is measured against
#include "qv/options.hpp"       // what a call may be asked, and the shared defaults
#include "qv/profiles.hpp"      // residue windows, a profile with its model
#include "qv/program.hpp"       // which program runs, and its count tables
#include "qv/results.hpp"       // scores, profiles, natives' scores
#include "qv/score_fields.hpp"  // a score as the fields of its row
#include "qv/scorers.hpp"       // a scorer per thread, a stream of files
#include "qv/tables.hpp"        // a loaded table set, and what it scores
#include "qv/version.hpp"       // the library's version
