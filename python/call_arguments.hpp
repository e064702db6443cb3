// What the module's calls take besides paths and text: a program by name
// or None, and a gemmi.Structure in place of a file. Call with the
// interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "made_objects.hpp"
#include "qv/qv.hpp"

namespace qvpy {

// A program argument: 'calQV', 'calQVSCB4' or 'both'; anything else is a
// ValueError (qv::programNamed gives no program for it).
qv::Program programArgument(const std::string& name);

// None: the programs the tables were loaded for.
qv::Program programOf(const qv::Tables& tables, const pybind11::object& program);

// None: calQVSCB4 when its tables were loaded, else calQV.
qv::Program profiledProgram(const qv::Tables& tables, const pybind11::object& program);

// A confidence argument: None or 'b-factor'; anything else is a ValueError.
qv::Confidence confidenceArgument(const pybind11::object& confidence);

bool isGemmiStructure(const pybind11::handle& object);

// A gemmi.Structure goes through the same record rules as an mmCIF file:
// its mmCIF text is read as a file of that text would be.
std::string textOfStructure(const pybind11::object& structure);

}  // namespace qvpy
