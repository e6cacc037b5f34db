/*
 * Exercises the real-vector library: the registry that links live vectors, the operations that
 * change a vector in place, those that return a new one, and the text output. Vectors join a
 * process-wide list when made and stay there until released, so operands built inside a call
 * remain live after it. The live and peak counts are absolute, so tests that compare them with
 * fixed numbers need an empty registry at their start. Table-driven tests pair a builder with the
 * elements it must yield, and other results are compared one by one.
 */
#include "incl_real_func.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "incl_utils.h"
#include "operation_cases.h"
#include "temp_dir.h"

namespace {

using RealVectors = testing::Test;

// Widening to double loses nothing, so the comparison with the expected list is exact. The vector
// is read without a null test, so results that may be null are checked against nullptr directly.
std::vector<double> values(const RealVector* v) { return std::vector<double>(v->data, v->data + v->count); }

// The list's array lasts only until the calling expression ends, so tests that read the vector
// later rely on real_vector_from_array having copied the elements.
RealVector* make(std::initializer_list<Real> list) {
  return real_vector_from_array(list.begin(), static_cast<uint32_t>(list.size()));
}

// Walking next from the head must visit exactly these vectors, newest first, with prev mirroring it.
void expect_registry(std::initializer_list<const RealVector*> newest_first) {
  // The walk carries the vector visited before, which must be the prev of the current one. For the
  // head that is null. A failed ASSERT leaves only this helper, and the calling test runs on.
  const RealVector* v = real_vector_newest();
  const RealVector* newer = nullptr;
  for (const RealVector* expected : newest_first) {
    ASSERT_EQ(v, expected);
    EXPECT_EQ(v->prev, newer);
    newer = v;
    v = v->next;
  }
  // After the last expected vector the list must end, and the separate live counter must agree
  // with the number of links walked.
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(real_vector_live_count(), newest_first.size());
}

// Each case is a label, a function that builds and returns the result vector, and the expected
// elements as doubles.
void expect_cases(const std::vector<OperationCase<RealVector, double>>& cases) {
  expect_operation_cases(cases, values);
}

}  // namespace

TEST_F(RealVectors, RegistryCountsAndPeak) {
  // A vector without elements is still a registered vector: it raises the live count but not the
  // element count.
  RealVector* empty = real_vector_new(0);
  EXPECT_EQ(real_vector_live_count(), 1u);
  EXPECT_EQ(real_vector_live_elements(), 0u);
  real_vector_free(&empty);
  EXPECT_EQ(empty, nullptr);
  real_vector_free(&empty);  // harmless on null
  EXPECT_EQ(real_vector_live_count(), 0u);

  RealVector* a = real_vector_new(10);
  RealVector* b = real_vector_new(20);
  // Freeing a before c is made separates the peak from the live total: the live elements go 10,
  // 30, 20, 25, while the peak stays at 30.
  real_vector_free(&a);
  RealVector* c = real_vector_new(5);
  EXPECT_EQ(real_vector_peak_elements(), 30u);
  EXPECT_EQ(real_vector_peak_bytes(), 30u * sizeof(Real));
  EXPECT_EQ(real_vector_live_elements(), 25u);
  expect_registry({c, b});
  // Releasing everything empties the list but does not reset the peak.
  real_vector_free_all();
  EXPECT_EQ(real_vector_newest(), nullptr);
  EXPECT_EQ(real_vector_peak_elements(), 30u);
}

TEST_F(RealVectors, ResizeKeepsTheHeadAndZeroesNewElements) {
  RealVector* v = real_vector_ramp(4, 1, 1);  // 1 2 3 4
  // The peak of 7 checked below shows that a resize counts as a change of size. Counting old and
  // new storage side by side would give 4 + 7 = 11.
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
  // Shrinking to nothing does not release the vector: it stays in the registry and still has to be
  // freed.
  real_vector_resize(v, 0);
  EXPECT_EQ(v->count, 0u);
  EXPECT_EQ(real_vector_live_elements(), 0u);
  expect_registry({v});
  real_vector_free(&v);
}

// A long vector between others that grows by a few elements (the embedder's
// channels grow by up to 19 samples) stays in place: moving it would copy it
// into fresh memory while the old block is still held.
TEST_F(RealVectors, GrowingByAFewElementsStaysInPlace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator moves every block it resizes";
#endif
  // below the size that malloc maps on its own, as the embedder's heap keeps every block
  RealVector* v = real_vector_ramp(20000, 1, 1);
  RealVector* after = real_vector_new(20000);  // the block behind v is taken
  const Real* place = v->data;
  real_vector_resize(v, 20019);
  EXPECT_EQ(v->data, place);
  // The ramp starts at 1, so index i holds i + 1 and the last old element is 20000. The 19
  // elements after it must read as zero.
  EXPECT_EQ(v->data[19999], 20000);
  for (uint32_t i = 20000; i < 20019; ++i) EXPECT_EQ(v->data[i], 0) << i;
  real_vector_free(&after);
  real_vector_free(&v);
}

TEST_F(RealVectors, UnlinkingKeepsListConsistent) {
  RealVector* v[5];
  for (auto& x : v) x = real_vector_new(1);
  // real_vector_free nulls the pointer it is given, so the frees go through these copies and the
  // array keeps its values for the expected lists. Head, tail and middle are separate cases
  // because each has different neighbours to relink.
  RealVector *newest = v[4], *oldest = v[0], *middle = v[2];
  real_vector_free(&newest);
  expect_registry({v[3], v[2], v[1], v[0]});
  real_vector_free(&oldest);
  expect_registry({v[3], v[2], v[1]});
  real_vector_free(&middle);
  expect_registry({v[3], v[1]});

  // The argument is a mark that survives: vectors newer than it are released. Nothing is newer
  // than v[3], so the list stays as it was, while marking v[1] afterwards releases v[3].
  real_vector_release_newest(v[3]);
  expect_registry({v[3], v[1]});
  real_vector_release_newest(v[1]);
  expect_registry({v[1]});

  RealVector* a = real_vector_new(3);
  RealVector* b = real_vector_new(4);
  real_vector_new(7);
  RealVector* keep[] = {a, b};
  // Both the unnamed vector of 7 and the older v[1] go, so age plays no part. The survivors keep
  // their list order whatever their order in keep, and hold 3 + 4 = 7 elements.
  real_vector_release_all_except(keep, 2);
  expect_registry({b, a});
  EXPECT_EQ(real_vector_live_elements(), 7u);
}

TEST_F(RealVectors, SortingMedianVariance) {
  RealVector* v = make({3, 1, 2});
  RealVector* companion = make({30, 10, 20});
  // The last argument picks the direction, 1 for ascending and 0 for descending. The companion
  // goes through the same swaps, so pairs such as 3 and 30 stay together.
  real_vector_bubble_sort(v, companion, 0, 3, 1);
  EXPECT_EQ(values(v), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(values(companion), (std::vector<double>{10, 20, 30}));

  RealVector* d = make({1, 3, 3, 2});
  RealVector* tag = make({0, 1, 2, 3});
  real_vector_bubble_sort(d, tag, 0, 4, 0);
  EXPECT_EQ(values(d), (std::vector<double>{3, 3, 2, 1}));
  EXPECT_EQ(values(tag), (std::vector<double>{1, 2, 3, 0}));  // stable

  EXPECT_EQ(real_vector_median(make({5, 1, 3})), 3);
  // An even count has no middle element, so the two middle ones are averaged: (2 + 3) / 2.
  EXPECT_EQ(real_vector_median(make({4, 1, 3, 2})), 2.5);
  // The divisor is the count less one: the squared distances from 2.5 add up to 5, and 5 / 3 is
  // 1.6667. With a single element that divisor is 0, which is why the next result is NaN.
  EXPECT_NEAR(real_vector_variance(make({1, 2, 3, 4})), 1.6666667, 1e-6);
  EXPECT_TRUE(std::isnan(real_vector_variance(make({7}))));
}

TEST_F(RealVectors, ReshapesAndSlices) {
  RealVector* ten = real_vector_ramp(10, 0, 1);
  // Indexes 0, 3, 6 and 9 remain, so the length is 10 / 3 rounded up. The call takes the address
  // of the pointer, and only the 4 kept elements count as live afterwards.
  real_vector_decimate_in_place(&ten, 3);
  EXPECT_EQ(values(ten), (std::vector<double>{0, 3, 6, 9}));
  EXPECT_EQ(real_vector_live_elements(), 4u);

  // Nonzero is judged with a tolerance: 1e-13 passes as zero, -2e-12 does not. When no element
  // qualifies the result is null rather than an empty vector, so callers must test for it.
  IntVector* nz = real_vector_nonzero_indices(make({0, 1e-13f, -2e-12f, 5}));
  ASSERT_NE(nz, nullptr);
  EXPECT_EQ(nz->count, 2u);
  EXPECT_EQ(nz->data[0], 2);
  EXPECT_EQ(nz->data[1], 3);
  EXPECT_EQ(real_vector_nonzero_indices(real_vector_zeros(3)), nullptr);

  // Starting from an index that is not a right answer shows that the call stores one. On a tie the
  // first position wins, for the maximum and the minimum alike.
  uint32_t at = 9;
  EXPECT_EQ(real_vector_max(make({2, 7, 7}), &at), 7);
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(real_vector_min(make({4, 1, 1}), &at), 1);
  EXPECT_EQ(at, 1u);

  // Once the shorter operand runs out, the rest of the longer one follows without gaps.
  EXPECT_EQ(values(real_vector_interleave(make({1, 2, 3}), make({10}))), (std::vector<double>{1, 10, 2, 3}));
  RealVector* five = real_vector_ramp(5, 0, 1);
  // Slicing clips a length that is too long. A start equal to the count gives an empty vector, and
  // a start beyond it gives null.
  EXPECT_EQ(real_vector_slice(five, 3, 10)->count, 2u);
  EXPECT_EQ(real_vector_slice(five, 5, 1)->count, 0u);
  EXPECT_EQ(real_vector_slice(five, 6, 1), nullptr);
  EXPECT_EQ(real_vector_tile(five, 0), nullptr);
  // Index 5 is one past the last element, so nothing is removed.
  real_vector_remove_at(&five, 5);
  EXPECT_EQ(five->count, 5u);
  real_vector_remove_at(&five, 0);
  EXPECT_EQ(values(five), (std::vector<double>{1, 2, 3, 4}));
  // The output has the input's length and holds the value at an extremum and 0 elsewhere. The
  // plateau 3, 3 is marked once, at its first element, and the end elements are not marked. The
  // minimum at index 3 is itself 0, so its entry reads 0 either way.
  EXPECT_EQ(values(real_vector_local_extrema(make({1, 3, 3, 0, 2}))), (std::vector<double>{0, 3, 0, 0, 0}));
}

TEST_F(RealVectors, RampIsARunningSum) {
  RealVector* r = real_vector_ramp(4, 0, static_cast<Real>(0.1));
  Real expected = 0;
  // The expected value is built by repeated addition in Real because the comparison is exact:
  // computing 3 * 0.1 in one step may round differently.
  for (int i = 0; i < 3; ++i) expected += static_cast<Real>(0.1);
  EXPECT_EQ(r->data[3], expected);
}

TEST_F(RealVectors, ConvolutionAndCorrelation) {
  // The result has 2 + 3 - 1 = 4 elements, and the sums are 1, 1 + 2, 1 + 2 and 2.
  EXPECT_EQ(values(real_vector_convolve(make({1, 2}), make({1, 1, 1}))), (std::vector<double>{1, 3, 3, 2}));
  // A largest lag of 2 gives 2 * 2 + 1 = 5 values, from lag -2 to lag 2, with lag 0 in the middle.
  // Lags without overlap give 0. Swapping the operands mirrors the result, as the next check
  // shows.
  EXPECT_EQ(values(real_vector_xcorr(make({1, 2, 3}), make({1}), 2)), (std::vector<double>{0, 0, 1, 2, 3}));
  // lag k pairs a[n + k] with b[n]
  EXPECT_EQ(values(real_vector_xcorr(make({1}), make({1, 2, 3}), 2)), (std::vector<double>{3, 2, 1, 0, 0}));
}

TEST_F(RealVectors, InPlaceOperations) {
  // The overrun rules differ between calls. real_vector_add_at drops the whole addition when
  // offset plus length passes the end (2 + 2 > 3), while real_vector_copy_into writes what fits
  // and drops the rest. With operands of unequal length, the target keeps its own length and its
  // elements beyond the other operand stay as they were.
  expect_cases({
      {"clear", [] { RealVector* v = make({1, -2}); real_vector_clear(v); return v; }, {0, 0}},
      {"scale", [] { RealVector* v = make({1, -2}); real_vector_scale_in_place(v, 3); return v; }, {3, -6}},
      {"add scalar", [] { RealVector* v = make({1, -2}); real_vector_add_scalar_in_place(v, 0.5); return v; },
       {1.5, -1.5}},
      {"pow", [] { RealVector* v = make({2, 3}); real_vector_pow_in_place(v, 2); return v; }, {4, 9}},
      {"mul", [] { RealVector* v = make({1, 2}); real_vector_mul_in_place(v, make({3, 4, 5})); return v; }, {3, 8}},
      {"add over the shorter",
       [] { RealVector* v = make({1, 2, 3}); real_vector_add_in_place(v, make({10})); return v; }, {11, 2, 3}},
      {"sub over the shorter", [] { RealVector* v = make({1}); real_vector_sub_in_place(v, make({10, 20})); return v; },
       {-9}},
      {"add at", [] { RealVector* v = real_vector_zeros(4); real_vector_add_at(v, make({1, 2, 3}), 1, 2); return v; },
       {0, 1, 2, 0}},
      {"add at past the end",
       [] { RealVector* v = real_vector_zeros(3); real_vector_add_at(v, make({1, 2}), 2, 2); return v; }, {0, 0, 0}},
      {"copy into, clipped",
       [] { RealVector* v = real_vector_zeros(3); real_vector_copy_into(v, make({7, 8, 9}), 1); return v; }, {0, 7, 8}},
      {"copy into past the end",
       [] { RealVector* v = real_vector_zeros(2); real_vector_copy_into(v, make({7}), 2); return v; }, {0, 0}},
      {"copy into at",
       [] { RealVector* v = real_vector_zeros(3); real_vector_copy_into_at(v, make({7}), 2); return v; }, {0, 0, 7}},
      {"copy range into",
       [] {
         RealVector* into = real_vector_filled(4, -1);
         // Five elements are asked for from index 1, but the source has two left, so two are
         // copied. The -1 filler shows that the rest of the target is not touched.
         real_vector_copy_range_into(make({1, 2, 3}), into->data, 1, 5, 5);
         return into;
       },
       {2, 3, -1, -1}},
      {"copy range beyond the capacity",
       [] {
         RealVector* into = real_vector_filled(2, -1);
         // Three elements do not fit a capacity of two. The copy is refused whole instead of being
         // clipped, so both fillers remain.
         real_vector_copy_range_into(make({1, 2, 3}), into->data, 0, 3, 2);
         return into;
       },
       {-1, -1}},
      {"decimate by 1", [] { RealVector* v = make({1, 2, 3}); real_vector_decimate_in_place(&v, 1); return v; },
       {1, 2, 3}},
  });
}

TEST_F(RealVectors, Reductions) {
  RealVector* v = make({3, -4, 0});
  EXPECT_EQ(real_vector_sum(v), -1);
  EXPECT_EQ(real_vector_sum(real_vector_new(0)), 0);
  EXPECT_EQ(real_vector_sum_abs(v), 7);
  EXPECT_EQ(real_vector_energy(v), 25);
  EXPECT_EQ(real_vector_norm(v), 5);
  EXPECT_EQ(real_vector_norm(real_vector_new(0)), 0);
  uint32_t at = 9;
  // The result is the magnitude, and on the tie between -4 and 4 the index is that of the first.
  EXPECT_EQ(real_vector_max_abs(make({1, -4, 4}), &at), 4);
  EXPECT_EQ(at, 1u);
  // An empty vector gives 0 and also sets the index to 0, so a caller must check the length before
  // using that index.
  EXPECT_EQ(real_vector_max_abs(real_vector_new(0), &at), 0);
  EXPECT_EQ(at, 0u);

  // The sign matters here: -4 is present, 4 is not.
  EXPECT_EQ(real_vector_contains(v, -4), 1);
  EXPECT_EQ(real_vector_contains(v, 4), 0);
  EXPECT_EQ(real_vector_contains(make({1, NAN}), NAN), 1);  // a NaN counts as equal
  EXPECT_EQ(real_vector_contains(real_vector_new(0), 0), 0);
  EXPECT_EQ(real_vector_is_empty(nullptr), 1);
  EXPECT_EQ(real_vector_is_empty(real_vector_new(0)), 1);
  EXPECT_EQ(real_vector_is_empty(v), 0);
  EXPECT_EQ(real_vector_is_zero(make({0, 1e-13f})), 1);
  EXPECT_EQ(real_vector_is_zero(v), 0);
  EXPECT_EQ(real_vector_is_zero(real_vector_new(0)), 1);
  EXPECT_EQ(real_vector_equal(v, v), 1);
  EXPECT_EQ(real_vector_equal(make({1, 2}), make({1, 2 + 1e-13f})), 1);
  // Lengths must match, so a trailing zero makes the vectors differ.
  EXPECT_EQ(real_vector_equal(make({1, 2}), make({1, 2, 0})), 0);
  EXPECT_EQ(real_vector_equal(make({1, 2}), make({1, 3})), 0);
}

TEST_F(RealVectors, Constructors) {
  expect_cases({
      {"ones", [] { return real_vector_ones(2); }, {1, 1}},
      {"filled", [] { return real_vector_filled(3, -2.5); }, {-2.5, -2.5, -2.5}},
      {"of1", [] { return real_vector_of1(1); }, {1}},
      {"of2", [] { return real_vector_of2(1, 2); }, {1, 2}},
      {"of3", [] { return real_vector_of3(1, 2, 3); }, {1, 2, 3}},
      {"of4", [] { return real_vector_of4(1, 2, 3, 4); }, {1, 2, 3, 4}},
      {"of5", [] { return real_vector_of5(1, 2, 3, 4, 5); }, {1, 2, 3, 4, 5}},
      {"of10", [] { return real_vector_of10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  });
  RealVector* r = real_vector_random(1000);
  ASSERT_EQ(r->count, 1000u);
  for (uint32_t i = 0; i < r->count; ++i) {
    EXPECT_GE(r->data[i], static_cast<Real>(-0.9999));
    EXPECT_LE(r->data[i], static_cast<Real>(0.9999));
  }
  // Bounds alone would also pass for a constant vector, so the extremes must differ.
  EXPECT_NE(real_vector_min(r), real_vector_max(r));
}

TEST_F(RealVectors, CopiesSlicesAndReshapes) {
  // The padded and placed forms fix the length of the result. real_vector_slice_padded starts at
  // 1, wants 3, finds 2 and fills up to 4 with zeros. real_vector_placed puts the input at offset
  // 2 of 4 and drops the element that no longer fits.
  expect_cases({
      {"head", [] { return real_vector_head(make({1, 2, 3}), 2); }, {1, 2}},
      {"tail", [] { return real_vector_tail(make({1, 2, 3}), 2); }, {2, 3}},
      {"range", [] { return real_vector_range(make({1, 2, 3, 4}), 1, 2); }, {2, 3}},
      {"range clipped", [] { return real_vector_range(make({1, 2, 3}), 1, 9); }, {2, 3}},
      {"slice padded, clipped", [] { return real_vector_slice_padded(make({1, 2, 3}), 1, 3, 4); }, {2, 3, 0, 0}},
      {"padded", [] { return real_vector_padded(make({1, 2}), 4); }, {1, 2, 0, 0}},
      {"placed", [] { return real_vector_placed(make({1, 2, 3}), 4, 2); }, {0, 0, 1, 2}},
      {"concat of one", [] { return real_vector_concat(nullptr, make({5})); }, {5}},
      {"concat3 skips the absent", [] { return real_vector_concat3(make({1}), nullptr, make({2, 3})); }, {1, 2, 3}},
      {"interleave, absent first", [] { return real_vector_interleave(nullptr, make({1, 2})); }, {1, 2}},
      {"reversed", [] { return real_vector_reversed(make({1, 2, 3})); }, {3, 2, 1}},
      {"rotate left", [] { return real_vector_rotate_left(make({1, 2, 3, 4}), 1); }, {2, 3, 4, 1}},
      {"rotate left by 0", [] { return real_vector_rotate_left(make({1, 2}), 0); }, {1, 2}},
      {"decimate", [] { return real_vector_decimate(make({0, 1, 2, 3, 4}), 2); }, {0, 2, 4}},
      {"sorted", [] { return real_vector_sorted(make({3, -1, 2})); }, {-1, 2, 3}},
  });
  // A start beyond the count is refused with null, not answered with an empty vector.
  EXPECT_EQ(real_vector_range(make({1}), 2, 3), nullptr);
  EXPECT_EQ(real_vector_slice_padded(make({1}), 2, 1, 1), nullptr);
  // Here the start is valid, but 2 elements cannot fit a padded length of 1, so the result is
  // null.
  EXPECT_EQ(real_vector_slice_padded(make({1}), 0, 2, 1), nullptr);
  EXPECT_EQ(real_vector_concat3(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(real_vector_rotate_left(nullptr, 0), nullptr);
  EXPECT_EQ(real_vector_sorted(nullptr), nullptr);
}

TEST_F(RealVectors, ElementWiseIntoNewVectors) {
  // The sum and the difference take the length of the first operand: a missing second element
  // leaves the first unchanged, as with the 3 in the sum, and surplus ones are ignored.
  expect_cases({
      {"add", [] { return real_vector_add(make({1, 2, 3}), make({10, 20})); }, {11, 22, 3}},
      {"sub", [] { return real_vector_sub(make({1, 2}), make({10, 20, 30})); }, {-9, -18}},
      {"mul", [] { return real_vector_mul(make({1, 2}), make({3, 4, 5})); }, {3, 8}},
      {"mean2", [] { return real_vector_mean2(make({1, 2}), make({3, 5})); }, {2, 3.5}},
      {"sub scalar", [] { return real_vector_sub_scalar(make({1, 2}), 0.5); }, {0.5, 1.5}},
      {"mul scalar", [] { return real_vector_mul_scalar(make({1, -2}), 3); }, {3, -6}},
      {"abs", [] { return real_vector_abs(make({-1, 2, -0.5})); }, {1, 2, 0.5}},
      {"clamp", [] { return real_vector_clamp(make({-2, 0.5, 3}), -1, 1); }, {-1, 0.5, 1}},
      {"pow", [] { return real_vector_pow(make({2, 4}), 0.5); }, {std::sqrt(static_cast<Real>(2)), 2}},
  });
  EXPECT_EQ(real_vector_add(nullptr, make({1})), nullptr);
  RealVector* minus_zero = real_vector_abs(make({-0.0f}));
  EXPECT_TRUE(std::signbit(minus_zero->data[0]));  // only elements below 0 are negated
}

TEST_F(RealVectors, CorrelationsOverTheFullRangeAndNormalised) {
  RealVector* a = make({1, 2});
  RealVector* b = make({3, 4, 5});
  // L = 2 for the full range: lag k pairs a[n + k] with b[n].
  EXPECT_EQ(values(real_vector_xcorr_full(a, b)), (std::vector<double>{5, 14, 11, 6, 0}));
  // The normalised forms divide by the product of both norms: the energies are 1 + 4 = 5 and 9 +
  // 16 + 25 = 50.
  const double scale = 1 / (std::sqrt(5.0) * std::sqrt(50.0));
  const std::vector<double> full = values(real_vector_xcorr_full_normalised(a, b));
  const std::vector<double> near = values(real_vector_xcorr_normalised(a, b, 1));
  const std::vector<double> want = {5 * scale, 14 * scale, 11 * scale, 6 * scale, 0};
  ASSERT_EQ(full.size(), 5u);
  ASSERT_EQ(near.size(), 3u);
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(full[i], want[i], 1e-6) << i;
  // With a largest lag of 1 the result is the middle three of the five full values, hence the
  // shift by one.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(near[i], want[i + 1], 1e-6) << i;
  EXPECT_EQ(real_vector_live_count(), 5u);  // the operands and the three results: no intermediate left
}

TEST_F(RealVectors, TextOutput) {
  // Each element takes 8 columns followed by two spaces, and 1e-13 is printed as 0. A null vector
  // gives a short notice.
  const std::string dump = capture_stdout([] {
    real_vector_dump("v", make({1.5, 1e-13f, -2}));
    real_vector_dump("none", nullptr);
  });
  EXPECT_EQ(dump, "Dumping v (3 entries) = \n\t     1.5         0        -2  \nDumping: NULL\n\t");

  TempDir dir;
  const std::string path = dir.file("v.txt");
  // The elements at indexes 1 and 2 are written, one to a line.
  real_vector_write_text(make({1, 2.5, 3, 4}), path.c_str(), 1, 2);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "     2.5\n       3\n");
  real_vector_write_text(make({1}), (dir.file("missing") + "/v.txt").c_str(), 0, 1);  // cannot open: nothing

  // Vectors made earlier in this test are still live, so the expected text is built from the
  // current counts.
  const std::string counter = "\n-- RFUNC_COUNTER: " + std::to_string(real_vector_live_count()) + " (RAM: " +
                              std::to_string(real_vector_live_elements() * sizeof(Real)) + " bytes) -- \n";
  EXPECT_EQ(capture_stdout(real_vector_print_counter), counter);
}
