// Tables of vector operations for tests: each case builds its operands, runs one operation and
// hands back the vector to compare (for an operation in place, the changed operand). Operands
// are left to the registry reset that follows every test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

template <typename Vector, typename Element>
struct OperationCase {
  const char* operation;
  std::function<Vector*()> run;
  std::vector<Element> want;
};

// Compares each case's result, read by elements_of, with what it wants.
template <typename Vector, typename Element, typename Reader>
void expect_operation_cases(const std::vector<OperationCase<Vector, Element>>& cases, Reader elements_of) {
  for (const OperationCase<Vector, Element>& c : cases) {
    SCOPED_TRACE(c.operation);
    Vector* got = c.run();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(elements_of(got), c.want);
  }
}
