/*
 * Pins down the integer vector operations with small worked examples, from constructors, joins and
 * text conversions to arithmetic, reductions and the registry of live vectors. Many calls are
 * given fresh vectors whose pointers are not kept, and these stay registered until something frees
 * them. Checks on the registry therefore either need it empty at the start or compare with a count
 * taken on the way.
 */
#include "incl_int_func.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "operation_cases.h"

namespace {

using IntVectors = testing::Test;

// Copies the elements and leaves the vector alive; v must not be null.
std::vector<int> values(const IntVector* v) { return std::vector<int>(v->data, v->data + v->count); }

// The list's own array ends with the calling expression, so tests that keep the vector in a
// variable depend on its elements having been copied.
IntVector* make(std::initializer_list<int32_t> list) {
  return int_vector_from_array(list.begin(), static_cast<uint32_t>(list.size()));
}

void expect_cases(const std::vector<OperationCase<IntVector, int>>& cases) {
  expect_operation_cases(cases, values);
}

}  // namespace

TEST_F(IntVectors, RegistryStaysConsistent) {
  IntVector* empty = int_vector_new(0);
  EXPECT_EQ(int_vector_live_count(), 1u);
  int_vector_free(&empty);
  // The first call set the pointer to null, so this one must do nothing instead of freeing twice.
  int_vector_free(&empty);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(int_vector_live_count(), 0u);

  IntVector* v[4];
  for (auto& x : v) x = int_vector_new(2);
  // Freed through a copy, because the call sets the variable it is given to null.
  IntVector* middle = v[1];
  int_vector_free(&middle);
  IntVector* oldest = v[0];
  int_vector_free(&oldest);
  // The newest vector heads the list and next leads to older ones. With v[1] and v[0] taken out,
  // v[3] and v[2] must point at each other and v[2] must be the end.
  EXPECT_EQ(int_vector_newest(), v[3]);
  EXPECT_EQ(v[3]->next, v[2]);
  EXPECT_EQ(v[2]->prev, v[3]);
  EXPECT_EQ(v[2]->next, nullptr);
  int_vector_free_all();
  EXPECT_EQ(int_vector_newest(), nullptr);
}

TEST_F(IntVectors, RotationsTilesJoins) {
  IntVector* v = make({1, 2, 3, 4});
  EXPECT_EQ(values(int_vector_rotate_left(v, 1)), (std::vector<int>{2, 3, 4, 1}));
  // With 1 as the last argument, the same amount turns the other way.
  EXPECT_EQ(values(int_vector_rotate(v, 1, 1)), (std::vector<int>{4, 1, 2, 3}));
  EXPECT_EQ(values(int_vector_rotate_left(v, 0)), values(v));
  EXPECT_EQ(values(int_vector_rotate_left(v, 4)), values(v));
  EXPECT_EQ(values(int_vector_tile(make({1, 2}), 3)), (std::vector<int>{1, 2, 1, 2, 1, 2}));
  // Zero copies give a null pointer and not an empty vector.
  EXPECT_EQ(int_vector_tile(v, 0), nullptr);
  IntVector* five = make({5});
  IntVector* joined = int_vector_concat(nullptr, five);
  // An absent side still gives a new vector, so the result and five can be freed separately.
  EXPECT_NE(joined, five);
  EXPECT_EQ(values(joined), (std::vector<int>{5}));
}

TEST_F(IntVectors, TextConversions) {
  EXPECT_EQ(values(int_vector_from_decimal_list("12,5,")), (std::vector<int>{12, 5}));
  // An empty field between two commas counts as 0, while the trailing comma in the case above adds
  // no element.
  EXPECT_EQ(values(int_vector_from_decimal_list("1,,2")), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(values(int_vector_from_decimal_list("")), (std::vector<int>{0}));
  // 10 has no single digit, so the whole conversion gives null. An empty vector still gives an
  // allocated string, which the caller frees.
  EXPECT_EQ(int_vector_to_digit_text(make({1, 2, 10})), nullptr);
  char* text = int_vector_to_digit_text(int_vector_new(0));
  EXPECT_STREQ(text, "");
  free(text);
  testing::internal::CaptureStdout();
  int_vector_print("x", make({3, 10}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nx=    3    10 (total: 2)\n");
}

TEST_F(IntVectors, Tests) {
  EXPECT_EQ(int_vector_is_binary(make({0, 1, -1})), 0);
  EXPECT_EQ(int_vector_is_zero(int_vector_new(0)), 1);
  EXPECT_EQ(int_vector_is_symbols(make({0, 7})), 1);
  // 7 is the highest symbol, so 8 is the first value refused.
  EXPECT_EQ(int_vector_is_symbols(make({8})), 0);
  EXPECT_EQ(int_vector_equal(make({1, 2}), make({1, 2, 0})), 0);
  // Only the common length counts: 1 * 4 + 2 * 5 = 14, and the 3 has no partner.
  EXPECT_EQ(int_vector_dot(make({1, 2, 3}), make({4, 5})), 14);
  EXPECT_EQ(int_vector_sum(nullptr), 0);
}

TEST_F(IntVectors, ConstructorsCopiesAndJoins) {
  // The ramp takes a count, a first value and a step, and the digit conversion reads just the
  // first three of its four characters.
  expect_cases({
      {"single", [] { return int_vector_single(-3); }, {-3}},
      {"ramp", [] { return int_vector_ramp(4, 5, -2); }, {5, 3, 1, -1}},
      {"digit chars", [] { return int_vector_from_digit_chars("0719", 3); }, {0, 7, 1}},
      {"head", [] { return int_vector_head(make({1, 2, 3}), 2); }, {1, 2}},
      {"concat3 skips the absent", [] { return int_vector_concat3(nullptr, make({1}), make({2, 3})); }, {1, 2, 3}},
      {"concat4", [] { return int_vector_concat4(make({1}), make({2}), nullptr, make({4})); }, {1, 2, 4}},
  });
}

TEST_F(IntVectors, ElementWiseArithmetic) {
  // Operands of unequal length are combined over the shorter one. An overflowing sum wraps to the
  // lowest int, written as -2147483647 - 1 because 2147483648 does not fit an int.
  expect_cases({
      {"clear", [] { IntVector* v = make({1, -2}); int_vector_clear(v); return v; }, {0, 0}},
      {"sub in place", [] { IntVector* v = make({5, 6}); int_vector_sub_in_place(v, make({1, 2, 3})); return v; },
       {4, 4}},
      {"sub scalar in place", [] { IntVector* v = make({5, 6}); int_vector_sub_scalar_in_place(v, 2); return v; },
       {3, 4}},
      {"scale in place", [] { IntVector* v = make({5, -6}); int_vector_scale_in_place(v, -2); return v; }, {-10, 12}},
      {"sub", [] { return int_vector_sub(make({5, 6}), make({1, 2, 3})); }, {4, 4}},
      {"add", [] { return int_vector_add(make({5, 6}), make({1, 2, 3})); }, {6, 8}},
      {"mul scalar", [] { return int_vector_mul_scalar(make({5, -6}), 3); }, {15, -18}},
      {"sub scalar", [] { return int_vector_sub_scalar(make({5, -6}), 3); }, {2, -9}},
      {"wraps", [] { return int_vector_add(make({2147483647}), make({1})); }, {-2147483647 - 1}},
  });
}

TEST_F(IntVectors, ReductionsAndTheRegistry) {
  IntVector* v = make({3, -4, 8});
  EXPECT_EQ(int_vector_sum(v), 7);
  EXPECT_EQ(int_vector_sum(int_vector_new(0)), 0);
  EXPECT_EQ(int_vector_min(v), -4);
  EXPECT_EQ(int_vector_max(v), 8);
  EXPECT_EQ(int_vector_contains(v, 8), 1);
  EXPECT_EQ(int_vector_contains(v, 7), 0);
  EXPECT_EQ(int_vector_contains(int_vector_new(0), 0), 0);
  EXPECT_EQ(int_vector_is_empty(nullptr), 1);
  EXPECT_EQ(int_vector_is_empty(int_vector_new(0)), 1);
  EXPECT_EQ(int_vector_is_empty(v), 0);

  IntVector* newest = int_vector_new(1);
  const uint32_t live = int_vector_live_count();
  int_vector_release_newest(newest);  // the newest is the one to keep: nothing happens
  EXPECT_EQ(int_vector_live_count(), live);
  // The registry still holds this vector though its pointer is dropped, so the next call can find
  // and free it.
  int_vector_new(1);
  int_vector_release_newest(newest);
  EXPECT_EQ(int_vector_live_count(), live);
  EXPECT_EQ(int_vector_newest(), newest);
  EXPECT_EQ(capture_stdout(int_vector_print_counter), "\n-- IFUNC_COUNTER: " + std::to_string(live) + " -- \n");
}
