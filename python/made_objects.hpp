// An object of one of the module's classes made by __new__ alone, never by
// __init__ or unpickling (qv.Tables.__new__(qv.Tables)), holds no C++ object:
// pybind11 would hand a method raw memory for it. These casters refuse such an
// object with a TypeError wherever it is passed, self included. Include this
// header in every file that converts these classes, before any conversion.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <typeinfo>

#include "qv/qv.hpp"

namespace qvpy {

template <class T>
struct MadeObjectCaster : pybind11::detail::type_caster_base<T> {
  bool load(pybind11::handle source, bool convert) {
    // Made, wrapped or unpickled, an object points at its C++ object; one
    // made by __new__ alone points at nothing until pybind11 would give it
    // raw memory in the load below.
    if (!source.is_none() && pybind11::isinstance<T>(source)) {
      auto* instance = reinterpret_cast<pybind11::detail::instance*>(source.ptr());
      const auto held = instance->get_value_and_holder(pybind11::detail::get_type_info(typeid(T)), false);
      if (held.vh != nullptr && held.value_ptr() == nullptr)
        throw pybind11::type_error("this " +
                                   pybind11::type::of(source).attr("__qualname__").cast<std::string>() +
                                   " was made by __new__ without __init__ and holds nothing");
    }
    return pybind11::detail::type_caster_base<T>::load(source, convert);
  }
};

}  // namespace qvpy

namespace pybind11::detail {
template <>
struct type_caster<qv::Tables> : qvpy::MadeObjectCaster<qv::Tables> {};
template <>
struct type_caster<qv::Score> : qvpy::MadeObjectCaster<qv::Score> {};
template <>
struct type_caster<qv::ProgramScore> : qvpy::MadeObjectCaster<qv::ProgramScore> {};
}  // namespace pybind11::detail
