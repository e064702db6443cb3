// What each area of the qv module adds to it, one function per area, called
// in this order by PYBIND11_MODULE (qv_module.cpp): a class is registered
// before any function that takes or returns it, so that pybind11 names it
// in that function's signature. Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include "made_objects.hpp"
#include "qv/qv.hpp"

namespace qvpy {

// qv.Error and qv.NativesWarning, and the translation of the library's errors.
void addErrors(pybind11::module_& m);
// Warns with qv.NativesWarning of the z `tables` cannot give, as qv says it.
void warnOfNatives(const qv::Tables& tables);

// qv.ProgramScore and qv.Score: values that compare, hash and pickle.
void addResults(pybind11::module_& m);

// qv.to_dataframe.
void addFrames(pybind11::module_& m);

// qv.ScoreIterator.
void addIterators(pybind11::module_& m);

// qv.Tables: loading, pickling and what the tables hold.
pybind11::class_<qv::Tables> addTables(pybind11::module_& m);

// Tables.score, score_text, score_many and iter_scores.
void addScoring(pybind11::class_<qv::Tables>& tablesClass);

// Tables.profile: numpy arrays of energy per residue.
void addProfiles(pybind11::class_<qv::Tables>& tablesClass);

}  // namespace qvpy
