// Signatures that inspect.signature reads. pybind11 writes a function's
// signature as its docstring's first line, "name(a: T, b: U = d) -> R",
// which CPython does not parse; it reads "name(a, b=d)\n--\n\n" at the head
// of a builtin's docstring (and of a class's, for its constructor).
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>

namespace qvpy {

// "(self, /, a, b=d)" from pybind11's first docstring line "name(self: T, a: U, b: V = d) -> R":
// annotations dropped, defaults kept as pybind11 wrote them (their reprs); nothing when that line is
// not such a signature or a default is no literal (a repr such as "<object at 0x...>").
std::optional<std::string> textSignature(std::string_view doc);

// Gives every pybind11 function of the module and every method of its classes its text signature,
// and every class with a constructor the signature of its __init__ without self.
// Call once, after everything is defined, with the interpreter lock held.
void addTextSignatures(const pybind11::module_& module);

}  // namespace qvpy
