/*
 * Carries text across the boundary as counted bytes, never as C strings. Paths use Python's own
 * file system codec both ways, so they survive a round trip; messages are decoded for reading
 * only, and contents are copied out of a str or a buffer.
 */
#include "python_strings.hpp"

#include <memory>
#include <string_view>

namespace py = pybind11;

namespace qvpy {

namespace {

// The macros check no type, so callers must pass a real bytes object. The explicit size keeps any
// NUL inside it.
std::string bytesOf(const py::handle& bytes) {
  return std::string(PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

// One byte an item: 'B', 'b' or 'c', with or without a byte-order mark.
bool holdsBytes(const Py_buffer& view) {
  if (view.itemsize != 1) return false;
  // By the buffer protocol, no format means unsigned bytes.
  if (view.format == nullptr) return true;
  std::string_view format = view.format;
  // "<B" becomes "B"; the emptiness test guards front().
  if (!format.empty() && std::string_view("@=<>!").find(format.front()) != std::string_view::npos)
    format.remove_prefix(1);
  return format == "B" || format == "b" || format == "c";
}

}  // namespace

std::string pathArgument(const py::handle& path) {
  const py::object encoded = py::module_::import("os").attr("fsencode")(path);
  std::string name = bytesOf(encoded);
  // A C file function would stop at the NUL and open a different, shorter path.
  if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return name;
}

py::str pathObject(const std::string& path) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

py::str messageObject(const std::string& text) {
  PyObject* decoded =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace");
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

std::string contentsArgument(const py::handle& text) {
  if (PyUnicode_Check(text.ptr())) {
    // Any other lone surrogate raises Python's own UnicodeEncodeError.
    const auto encoded =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
    // The null result has left a Python exception set, which this carries on.
    if (!encoded) throw py::error_already_set();
    return bytesOf(encoded);
  }
  if (PyObject_CheckBuffer(text.ptr())) {
    Py_buffer view;
    if (PyObject_GetBuffer(text.ptr(), &view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) == 0) {
      // Only a filled view is released, and only after the return below has copied its bytes.
      const std::unique_ptr<Py_buffer, decltype(&PyBuffer_Release)> held(&view, PyBuffer_Release);
      if (holdsBytes(view))
        return std::string(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len));
    } else {
      PyErr_Clear();  // not C-contiguous: refused below like any other object
    }
  }
  throw py::type_error(
      "text must be a str or a C-contiguous buffer of bytes (bytes, bytearray, memoryview), not " +
      std::string(Py_TYPE(text.ptr())->tp_name));
}

}  // namespace qvpy
