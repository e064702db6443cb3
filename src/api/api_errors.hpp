// Failures from beneath the public API as what it promises: qv::Error.
#pragma once

#include <exception>
#include <new>

#include "qv/error.hpp"

namespace qv {

// Anything but running out of memory becomes an Error with its message.
template <class Body>
auto asError(const Body& body) -> decltype(body()) {
  try {
    return body();
  } catch (const Error&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw Error(error.what());
  }
}

}  // namespace qv
