// How paths, structure contents and messages cross between Python and the
// library, which holds them all as bytes. Call with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace qvpy {

// A path as str, bytes or os.PathLike, in the bytes of the file system
// (os.fsencode); a NUL in it is a ValueError, as Python's own file functions say.
std::string pathArgument(const pybind11::handle& path);

// A path the library gives back, as os.fsdecode makes it: it opens the same file.
pybind11::str pathObject(const std::string& path);

// A message or a name read from a structure: UTF-8, with any byte that is not
// shown as \xNN, so that reading it never raises.
pybind11::str messageObject(const std::string& text);

// The contents of a structure file: a str (as UTF-8, with the bytes that
// 'surrogateescape' decoding kept coming back as they were) or any C-contiguous
// buffer of bytes. Copied, so nothing can change it while the lock is released.
std::string contentsArgument(const pybind11::handle& text);

}  // namespace qvpy
