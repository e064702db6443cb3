// What fails, as one tree: every error the library and the tool raise is a
// qv::Error, of one of a few kinds, and what() is the message for the user.
#pragma once

#include <stdexcept>

#if defined(__GNUC__)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

namespace qv {

// A request that makes no sense (a program the tables were not loaded for,
// a model that is not there), and the base of the kinds below.
class QV_API Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A structure, or a list of structures, that cannot be read.
class QV_API InputError : public Error {
 public:
  using Error::Error;
};

// Count tables or their natives that cannot be found or read as laid out.
class QV_API TableError : public Error {
 public:
  using Error::Error;
};

// Results that cannot be written.
class QV_API OutputError : public Error {
 public:
  using Error::Error;
};

}  // namespace qv
