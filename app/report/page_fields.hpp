// Which of a program's fields the report page's data carries. The page is
// kept small, a row per model of pages of thousands: the fields it does not
// show are left out, and every other field of the one table rides along, so
// a new field reaches the page with no line here.
#pragma once

#include <string_view>

#include "qv/score_fields.hpp"

namespace qv::tool {

// `confidence`: the page was asked to read the models' confidence.
inline bool onPage(const ProgramField& field, bool confidence) {
  if (field.withConfidence && !confidence) return false;
  for (const std::string_view left : {"atoms", "distance", "orientation"})
    if (field.name == left) return false;
  return true;
}

}  // namespace qv::tool
