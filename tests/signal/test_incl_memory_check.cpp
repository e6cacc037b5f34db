/*
 * Checks the comparison of a memory need with usable memory, on fixed numbers and on the running
 * machine.
 */
#include "incl_memory_check.h"

#include <gtest/gtest.h>

#include "incl_platform.h"
#include "incl_utils.h"

namespace {

TEST(MemoryCheck, NeedsAreComparedWithWhatTheMachineHas) {
  struct Case {
    uint64_t needed, usable;
    bool fits;
  };
  // With 0 usable even UINT64_MAX passes; otherwise an exact fit is enough, so 100 of 100 passes
  // and 101 does not.
  const Case cases[] = {{1, 0, true}, {UINT64_MAX, 0, true}, {100, 100, true}, {101, 100, false}, {0, 1, true}};
  for (const Case& c : cases) EXPECT_EQ(memory_suffices(c.needed, c.usable), c.fits) << c.needed << " " << c.usable;

  const uint64_t usable = usable_memory_bytes();
  ASSERT_GT(usable, kRunBaseBytes);
  require_memory(kRunBaseBytes);  // returns
  try {
    require_memory(usable + 1);
    ADD_FAILURE() << "more than the machine has was accepted";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 1u);
  }
}

}  // namespace
