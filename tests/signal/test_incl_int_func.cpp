#include "incl_int_func.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using IntVectors = testing::Test;

std::vector<int> values(const IntVector* v) { return std::vector<int>(v->data, v->data + v->count); }

IntVector* make(std::initializer_list<int32_t> list) {
  return int_vector_from_array(list.begin(), static_cast<uint32_t>(list.size()));
}

}  // namespace

TEST_F(IntVectors, RegistryStaysConsistent) {
  IntVector* empty = int_vector_new(0);
  EXPECT_EQ(int_vector_live_count(), 1u);
  int_vector_free(&empty);
  int_vector_free(&empty);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(int_vector_live_count(), 0u);

  IntVector* v[4];
  for (auto& x : v) x = int_vector_new(2);
  IntVector* middle = v[1];
  int_vector_free(&middle);
  IntVector* oldest = v[0];
  int_vector_free(&oldest);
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
  EXPECT_EQ(values(int_vector_rotate(v, 1, 1)), (std::vector<int>{4, 1, 2, 3}));
  EXPECT_EQ(values(int_vector_rotate_left(v, 0)), values(v));
  EXPECT_EQ(values(int_vector_rotate_left(v, 4)), values(v));
  EXPECT_EQ(values(int_vector_tile(make({1, 2}), 3)), (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(int_vector_tile(v, 0), nullptr);
  IntVector* five = make({5});
  IntVector* joined = int_vector_concat(nullptr, five);
  EXPECT_NE(joined, five);
  EXPECT_EQ(values(joined), (std::vector<int>{5}));
}

TEST_F(IntVectors, TextConversions) {
  EXPECT_EQ(values(int_vector_from_decimal_list("12,5,")), (std::vector<int>{12, 5}));
  EXPECT_EQ(values(int_vector_from_decimal_list("1,,2")), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(values(int_vector_from_decimal_list("")), (std::vector<int>{0}));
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
  EXPECT_EQ(int_vector_is_symbols(make({8})), 0);
  EXPECT_EQ(int_vector_equal(make({1, 2}), make({1, 2, 0})), 0);
  EXPECT_EQ(int_vector_dot(make({1, 2, 3}), make({4, 5})), 14);
  EXPECT_EQ(int_vector_sum(nullptr), 0);
}
