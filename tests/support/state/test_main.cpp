// The unit tests' main: Google Test with a listener that resets the process-wide state.
#include <gtest/gtest.h>

#include "process_state.h"

namespace {

class ProcessStateReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset_process_state(); }
  void OnTestEnd(const ::testing::TestInfo&) override { reset_process_state(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
  return RUN_ALL_TESTS();
}
