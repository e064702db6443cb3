/*
 * Rewrites the docstrings of a module's pybind11 functions and classes in place so that CPython
 * finds a signature at their head. addTextSignatures walks the module and its classes, and
 * signFunction and signClass put the new text before the old. Both rest on parameters(), which
 * splits pybind11's first line; when it cannot, the docstring stays as it was. A class must be
 * signed before its __init__, whose first line it reads.
 */
#include "text_signatures.hpp"

#include <Python.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace py = pybind11;

namespace qvpy {

namespace {

// Also the mark by which signFunction knows a docstring that is signed already.
constexpr std::string_view signatureEnd = "\n--\n\n";

// Where `what` first occurs in `text` from `from` outside brackets and quotes (npos when nowhere):
// annotations such as "Dict[str, int]" and defaults such as "'a, b'" hold commas of their own.
std::size_t topLevelFind(std::string_view text, std::string_view what, std::size_t from = 0) {
  // The count starts at zero at `from`, so `from` must itself lie outside brackets and quotes.
  int depth = 0;
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      // An escaped character is skipped, so the quote in 'it\'s' does not end the string.
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    // Tested before brackets are counted, so a closing bracket can itself be found. In "a: tuple =
    // (1, 2))" the default's own pair goes to depth 1 and back, and the last ")" is the one
    // returned.
    if (depth == 0 && text.substr(i, what.size()) == what) return i;
    if (c == '\'' || c == '"')
      quote = c;
    else if (c == '(' || c == '[' || c == '{')
      ++depth;
    else if (c == ')' || c == ']' || c == '}')
      --depth;
  }
  return std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The parameters of pybind11's signature line, each as "name" or "name=default".
std::optional<std::vector<std::string>> parameters(std::string_view doc) {
  // The views below point into doc, which must outlive them; the names returned are copies.
  const std::string_view line = doc.substr(0, doc.find('\n'));
  const std::size_t open = line.find('(');
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  const std::size_t close = topLevelFind(line, ")", open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view tail = line.substr(close + 1);
  // Prose with brackets is refused here: "Loads (fast) files" leaves " files" after the bracket.
  if (!tail.empty() && tail.substr(0, 4) != " -> ") return std::nullopt;
  const std::string_view inside = line.substr(open + 1, close - open - 1);
  std::vector<std::string> named;
  // Empty brackets give no rounds and an empty list, which is still a signature, "()". A trailing
  // comma gives one more round with an empty name, which is refused.
  for (std::size_t start = 0; start <= inside.size() && !trimmed(inside).empty();) {
    std::size_t comma = topLevelFind(inside, ",", start);
    if (comma == std::string_view::npos) comma = inside.size();
    const std::string_view parameter = trimmed(inside.substr(start, comma - start));
    // "b: int = 3" gives the name "b", then "b=3" once its default is added.
    const std::string_view name = parameter.substr(0, parameter.find_first_of(":= "));
    if (name.empty()) return std::nullopt;
    std::string text(name);
    if (const std::size_t equals = topLevelFind(parameter, " = "); equals != std::string_view::npos) {
      const std::string_view value = trimmed(parameter.substr(equals + 3));
      // One default that is no literal gives up the whole signature, since CPython could not parse
      // the line with it.
      if (value.empty() || value.front() == '<') return std::nullopt;
      text += "=" + std::string(value);
    }
    named.push_back(std::move(text));
    start = comma + 1;
  }
  // A method's self is positional only, as in Python's own methods written in C.
  if (!named.empty() && named.front() == "self" && std::find(named.begin(), named.end(), "/") == named.end())
    named.insert(named.begin() + 1, "/");
  return named;
}

std::string joined(std::vector<std::string>::const_iterator first,
                   std::vector<std::string>::const_iterator last) {
  std::string text = "(";
  for (auto it = first; it != last; ++it) text += (it == first ? "" : ", ") + *it;
  return text + ")";
}

// The capsule as self tells pybind11's functions from other builtins, whose docstrings must not be
// freed or replaced.
bool isPybindFunction(PyObject* object) {
  return PyCFunction_Check(object) && PyCapsule_CheckExact(PyCFunction_GET_SELF(object));
}

// As pybind11 itself replaces a function's docstring (for an added overload).
void signFunction(PyObject* object) {
  PyMethodDef* method = reinterpret_cast<PyCFunctionObject*>(object)->m_ml;
  // A function bound under two names is met twice and must be signed once only.
  if (method->ml_doc == nullptr ||
      std::string_view(method->ml_doc).find(signatureEnd) != std::string_view::npos)
    return;
  const std::optional<std::string> signature = textSignature(method->ml_doc);
  if (!signature) return;
  // The old docstring stays whole below: "f(a: int) -> int" becomes "f(a)", the end mark, then
  // "f(a: int) -> int" again.
  const std::string doc = method->ml_name + *signature + std::string(signatureEnd) + method->ml_doc;
  // Copied before the old text is freed, so a failed allocation leaves the docstring intact;
  // strdup because ml_doc is released with free.
  char* copy = strdup(doc.c_str());
  if (copy == nullptr) throw std::bad_alloc();
  std::free(const_cast<char*>(method->ml_doc));
  method->ml_doc = copy;
}

// A class's signature is its constructor's without self; a class of pybind11 owns its tp_doc.
void signClass(PyTypeObject* type, PyObject* init) {
  PyMethodDef* method = reinterpret_cast<PyCFunctionObject*>(init)->m_ml;
  if (method->ml_doc == nullptr) return;
  const std::optional<std::vector<std::string>> named = parameters(method->ml_doc);
  if (!named || named->empty() || named->front() != "self") return;
  // parameters() puts "/" after self when there is none; it goes with self, so "(self, /, a=1)"
  // becomes "(a=1)".
  const bool slash = named->size() > 1 && (*named)[1] == "/";
  const std::string old = type->tp_doc ? type->tp_doc : "";
  // CPython matches the name without its module, which __name__ gives.
  const std::string name = py::handle(reinterpret_cast<PyObject*>(type)).attr("__name__").cast<std::string>();
  const std::string doc =
      name + joined(named->begin() + (slash ? 2 : 1), named->end()) + std::string(signatureEnd) + old;
  // One byte more for the closing zero; the old text is freed only once this has succeeded.
  auto* copy = static_cast<char*>(PyObject_Malloc(doc.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, doc.c_str(), doc.size() + 1);
  PyObject_Free(const_cast<char*>(type->tp_doc));
  type->tp_doc = copy;
}

}  // namespace

std::optional<std::string> textSignature(std::string_view doc) {
  const std::optional<std::vector<std::string>> named = parameters(doc);
  if (!named) return std::nullopt;
  return joined(named->begin(), named->end());
}

void addTextSignatures(const py::module_& module) {
  for (const auto item : py::reinterpret_borrow<py::dict>(module.attr("__dict__"))) {
    PyObject* value = item.second.ptr();
    if (isPybindFunction(value)) signFunction(value);
    if (!PyType_Check(value)) continue;
    // The class's own members alone; inherited methods are signed with the class that defines
    // them, if it is in the module.
    const auto members = py::reinterpret_borrow<py::object>(value).attr("__dict__");
    for (const auto member : members.attr("items")()) {
      const py::handle bound = member.cast<py::tuple>()[1];
      // pybind11 wraps methods as instance methods; static methods and properties are passed over.
      if (!PyInstanceMethod_Check(bound.ptr())) continue;
      PyObject* function = PyInstanceMethod_GET_FUNCTION(bound.ptr());
      if (!isPybindFunction(function)) continue;
      // The class first: its signature is read from pybind11's line, before that line is moved down.
      if (member.cast<py::tuple>()[0].cast<std::string>() == "__init__")
        signClass(reinterpret_cast<PyTypeObject*>(value), function);
      signFunction(function);
    }
  }
}

}  // namespace qvpy
