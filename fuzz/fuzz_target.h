#pragma once
// What every fuzz target shares: a reader that refuses its input with
// setup::Error has done its job; anything else it does wrong (a read
// outside a buffer, a crash, a writer and a reader that disagree) ends the
// run with the input that shows it.
#include <cstdlib>

#include "base/error.h"

namespace fuzz {

template <typename Read>
void Refusable(Read read) {
  try {
    read();
  } catch (const setup::Error&) {
  }
}

// A property of the readers that must hold: the run ends when it does not.
inline void Expect(bool holds) {
  if (!holds) std::abort();
}

}  // namespace fuzz
