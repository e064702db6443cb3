// What fails, as one tree: every error the library and the tool raise is a
// qv::Error, of one of a few kinds, and what() is the message for the user.
// Running out of memory alone stays std::bad_alloc, which callers handle
// apart (a file that fails for lack of memory is tried again, not failed).
#pragma once

#include <stdexcept>

#if defined(__GNUC__)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

namespace qv {

// A request that makes no sense (a program the tables were not loaded for,
// a model that is not there, a malformed shard), a use against the rules (a
// queue used after fork()), and the base of the kinds below.
class QV_API Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A structure, or a list of structures (a label file too), that cannot be
// read.
class QV_API InputError : public Error {
 public:
  using Error::Error;
};

// Count tables or their natives that cannot be found or read as laid out.
class QV_API TableError : public Error {
 public:
  using Error::Error;
};

// Results, count tables or a folder to write them to that cannot be written
// or made.
class QV_API OutputError : public Error {
 public:
  using Error::Error;
};

}  // namespace qv
