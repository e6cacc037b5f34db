#include "incl_real_func.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "incl_utils.h"

namespace {

using RealVectors = testing::Test;

std::vector<double> values(const RealVector* v) { return std::vector<double>(v->data, v->data + v->count); }

RealVector* make(std::initializer_list<Real> list) {
  return real_vector_from_array(list.begin(), static_cast<uint32_t>(list.size()));
}

// Walking next from the head must visit exactly these vectors, newest first, with prev mirroring it.
void expect_registry(std::initializer_list<const RealVector*> newest_first) {
  const RealVector* v = real_vector_newest();
  const RealVector* newer = nullptr;
  for (const RealVector* expected : newest_first) {
    ASSERT_EQ(v, expected);
    EXPECT_EQ(v->prev, newer);
    newer = v;
    v = v->next;
  }
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(real_vector_live_count(), newest_first.size());
}

}  // namespace

TEST_F(RealVectors, RegistryCountsAndPeak) {
  RealVector* empty = real_vector_new(0);
  EXPECT_EQ(real_vector_live_count(), 1u);
  EXPECT_EQ(real_vector_live_elements(), 0u);
  real_vector_free(&empty);
  EXPECT_EQ(empty, nullptr);
  real_vector_free(&empty);  // harmless on null
  EXPECT_EQ(real_vector_live_count(), 0u);

  RealVector* a = real_vector_new(10);
  RealVector* b = real_vector_new(20);
  real_vector_free(&a);
  RealVector* c = real_vector_new(5);
  EXPECT_EQ(real_vector_peak_elements(), 30u);
  EXPECT_EQ(real_vector_peak_bytes(), 30u * sizeof(Real));
  EXPECT_EQ(real_vector_live_elements(), 25u);
  expect_registry({c, b});
  real_vector_free_all();
  EXPECT_EQ(real_vector_newest(), nullptr);
  EXPECT_EQ(real_vector_peak_elements(), 30u);
}

TEST_F(RealVectors, ResizeKeepsTheHeadAndZeroesNewElements) {
  RealVector* v = real_vector_ramp(4, 1, 1);  // 1 2 3 4
  real_vector_resize(v, 7);
  ASSERT_EQ(v->count, 7u);
  const Real grown[] = {1, 2, 3, 4, 0, 0, 0};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(v->data[i], grown[i]) << i;
  EXPECT_EQ(real_vector_live_elements(), 7u);
  EXPECT_EQ(real_vector_peak_elements(), 7u);
  real_vector_resize(v, 2);
  ASSERT_EQ(v->count, 2u);
  EXPECT_EQ(v->data[1], 2);
  EXPECT_EQ(real_vector_live_elements(), 2u);
  real_vector_resize(v, 0);
  EXPECT_EQ(v->count, 0u);
  EXPECT_EQ(real_vector_live_elements(), 0u);
  expect_registry({v});
  real_vector_free(&v);
}

TEST_F(RealVectors, UnlinkingKeepsListConsistent) {
  RealVector* v[5];
  for (auto& x : v) x = real_vector_new(1);
  RealVector *newest = v[4], *oldest = v[0], *middle = v[2];
  real_vector_free(&newest);
  expect_registry({v[3], v[2], v[1], v[0]});
  real_vector_free(&oldest);
  expect_registry({v[3], v[2], v[1]});
  real_vector_free(&middle);
  expect_registry({v[3], v[1]});

  real_vector_release_newest(v[3]);
  expect_registry({v[3], v[1]});
  real_vector_release_newest(v[1]);
  expect_registry({v[1]});

  RealVector* a = real_vector_new(3);
  RealVector* b = real_vector_new(4);
  real_vector_new(7);
  RealVector* keep[] = {a, b};
  real_vector_release_all_except(keep, 2);
  expect_registry({b, a});
  EXPECT_EQ(real_vector_live_elements(), 7u);
}

TEST_F(RealVectors, SortingMedianVariance) {
  RealVector* v = make({3, 1, 2});
  RealVector* companion = make({30, 10, 20});
  real_vector_bubble_sort(v, companion, 0, 3, 1);
  EXPECT_EQ(values(v), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(values(companion), (std::vector<double>{10, 20, 30}));

  RealVector* d = make({1, 3, 3, 2});
  RealVector* tag = make({0, 1, 2, 3});
  real_vector_bubble_sort(d, tag, 0, 4, 0);
  EXPECT_EQ(values(d), (std::vector<double>{3, 3, 2, 1}));
  EXPECT_EQ(values(tag), (std::vector<double>{1, 2, 3, 0}));  // stable

  EXPECT_EQ(real_vector_median(make({5, 1, 3})), 3);
  EXPECT_EQ(real_vector_median(make({4, 1, 3, 2})), 2.5);
  EXPECT_NEAR(real_vector_variance(make({1, 2, 3, 4})), 1.6666667, 1e-6);
  EXPECT_TRUE(std::isnan(real_vector_variance(make({7}))));
}

TEST_F(RealVectors, ReshapesAndSlices) {
  RealVector* ten = real_vector_ramp(10, 0, 1);
  real_vector_decimate_in_place(&ten, 3);
  EXPECT_EQ(values(ten), (std::vector<double>{0, 3, 6, 9}));
  EXPECT_EQ(real_vector_live_elements(), 4u);

  IntVector* nz = real_vector_nonzero_indices(make({0, 1e-13f, -2e-12f, 5}));
  ASSERT_NE(nz, nullptr);
  EXPECT_EQ(nz->count, 2u);
  EXPECT_EQ(nz->data[0], 2);
  EXPECT_EQ(nz->data[1], 3);
  EXPECT_EQ(real_vector_nonzero_indices(real_vector_zeros(3)), nullptr);

  uint32_t at = 9;
  EXPECT_EQ(real_vector_max(make({2, 7, 7}), &at), 7);
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(real_vector_min(make({4, 1, 1}), &at), 1);
  EXPECT_EQ(at, 1u);

  EXPECT_EQ(values(real_vector_interleave(make({1, 2, 3}), make({10}))), (std::vector<double>{1, 10, 2, 3}));
  RealVector* five = real_vector_ramp(5, 0, 1);
  EXPECT_EQ(real_vector_slice(five, 3, 10)->count, 2u);
  EXPECT_EQ(real_vector_slice(five, 5, 1)->count, 0u);
  EXPECT_EQ(real_vector_slice(five, 6, 1), nullptr);
  EXPECT_EQ(real_vector_tile(five, 0), nullptr);
  real_vector_remove_at(&five, 5);
  EXPECT_EQ(five->count, 5u);
  real_vector_remove_at(&five, 0);
  EXPECT_EQ(values(five), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(values(real_vector_local_extrema(make({1, 3, 3, 0, 2}))), (std::vector<double>{0, 3, 0, 0, 0}));
}

TEST_F(RealVectors, RampIsARunningSum) {
  RealVector* r = real_vector_ramp(4, 0, static_cast<Real>(0.1));
  Real expected = 0;
  for (int i = 0; i < 3; ++i) expected += static_cast<Real>(0.1);
  EXPECT_EQ(r->data[3], expected);
}

TEST_F(RealVectors, ConvolutionAndCorrelation) {
  EXPECT_EQ(values(real_vector_convolve(make({1, 2}), make({1, 1, 1}))), (std::vector<double>{1, 3, 3, 2}));
  EXPECT_EQ(values(real_vector_xcorr(make({1, 2, 3}), make({1}), 2)), (std::vector<double>{0, 0, 1, 2, 3}));
  // lag k pairs a[n + k] with b[n]
  EXPECT_EQ(values(real_vector_xcorr(make({1}), make({1, 2, 3}), 2)), (std::vector<double>{3, 2, 1, 0, 0}));
}
