/*
 * Implements vectors of Real and the arithmetic, slicing, correlation and sorting done on them.
 * Each vector is created through new_vector, which links it into one registry and adds it to the
 * live and peak counters; releasing it undoes the link and the live counts. That registry lets the
 * caller drop all vectors at once after an error, so a function that raises halfway needs no
 * cleanup of its own. Functions that return a vector give the caller a new one to free, while the
 * in-place ones change their first argument. The registry and counters are plain globals without
 * locking.
 */
#include "incl_real_func.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "incl_platform.h"
#include "incl_registry_list.h"
#include "incl_utils.h"

namespace {

// Newest vector first; each record's next leads to an older one.
RealVector* registry_head = nullptr;
uint32_t live_vectors = 0;
// Counts the elements in use, not the growth room or the records.
uint32_t live_elements = 0;
uint32_t peak_elements = 0;

// Also handles a record whose element allocation failed: its count is 0 and its data null, which
// free accepts. The record is unlinked before it is freed, since the list links are stored in it.
void unlink_and_release(RealVector* v) {
  live_elements -= v->count;
  free(v->data);
  registry_unlink(registry_head, v);
  free(v);
  --live_vectors;
}

void copy_elements(Real* to, const Real* from, uint32_t n) {
  // The test keeps null pointers of empty ranges away from memcpy, which does not allow them even
  // for zero bytes. Source and destination must not overlap.
  if (n) memcpy(to, from, static_cast<size_t>(n) * sizeof(Real));
}

// Room for a few elements behind every vector's own, so that growing by a
// few elements stays in place: the embedder's channels grow by up to one
// decimation factor less one, and a large vector that had to move would be
// copied into fresh memory while its neighbours hold theirs.
constexpr size_t kGrowthRoom = 32;

RealVector* new_vector(uint32_t n, bool zeroed) {
  RealVector* v = static_cast<RealVector*>(malloc(sizeof(RealVector)));
  if (!v) raise_error(kOutOfMemory);
  // Linked in before the elements are allocated: when that fails, the record
  // is released with all the others at the catch point.
  v->count = 0;
  v->data = nullptr;
  registry_link_newest(registry_head, v);
  ++live_vectors;
  // The sum is made in 64 bits, so it cannot wrap even for the largest n; the comparison catches
  // byte counts that a 32-bit size_t could not hold.
  if (static_cast<uint64_t>(n) + kGrowthRoom > SIZE_MAX / sizeof(Real)) raise_error(kOutOfMemory);
  const size_t elements = static_cast<size_t>(n) + kGrowthRoom;
  v->data = static_cast<Real*>(zeroed ? calloc(elements, sizeof(Real)) : malloc(elements * sizeof(Real)));
  if (!v->data) raise_error(kOutOfMemory);
  prefer_huge_pages(v->data, elements * sizeof(Real));
  // Set only once the elements exist, so that releasing a half-made record takes nothing off
  // live_elements.
  v->count = n;
  live_elements += n;
  if (live_elements > peak_elements) peak_elements = live_elements;
  return v;
}

}  // namespace

RealVector* real_vector_new(uint32_t n) { return new_vector(n, true); }

// The elements hold arbitrary values until the caller writes them, which saves the clearing when
// all of them are overwritten anyway.
RealVector* real_vector_new_unset(uint32_t n) { return new_vector(n, false); }

void real_vector_resize(RealVector* v, uint32_t n) {
  if (n == v->count) return;
  // At least one element is requested, because realloc with size 0 may free the block and return
  // null. When realloc fails, the old block is still owned by v, and nothing in v has changed yet.
  Real* data = static_cast<Real*>(realloc(v->data, (n ? n : 1) * sizeof(Real)));
  if (!data) raise_error(kOutOfMemory);
  if (data != v->data) prefer_huge_pages(data, (n ? n : 1) * sizeof(Real));
  // The growth room may hold leftovers, so new elements are cleared explicitly: growing from 1000
  // to 1019 clears elements 1000 to 1018.
  if (n > v->count) memset(data + v->count, 0, static_cast<size_t>(n - v->count) * sizeof(Real));
  live_elements = live_elements - v->count + n;
  if (live_elements > peak_elements) peak_elements = live_elements;
  v->data = data;
  v->count = n;
}

// Accepts a null handle and a handle to null. Only the caller's own pointer is nulled; other
// copies of it dangle afterwards.
void real_vector_free(RealVector** v) {
  if (!v || !*v) return;
  unlink_and_release(*v);
  *v = nullptr;
}

void real_vector_free_all() {
  // The live counters are put back after the release, so real_vector_print_counter still reports
  // what was held just before it. real_vector_registry_reset is the call that zeroes them.
  uint32_t elements = live_elements, vectors = live_vectors;
  while (registry_head) unlink_and_release(registry_head);
  live_elements = elements;
  live_vectors = vectors;
}

uint32_t real_vector_peak_bytes() { return peak_elements * static_cast<uint32_t>(sizeof(Real)); }

RealVector* real_vector_newest() { return registry_head; }

// Frees at most one vector. With a mark taken earlier from real_vector_newest, repeated calls free
// what was made since, newest first, and stop at the mark as long as it is still live.
void real_vector_release_newest(const RealVector* keep) {
  if (registry_head && registry_head != keep) unlink_and_release(registry_head);
}

void real_vector_release_all_except(RealVector* const* keep, uint32_t n) {
  RealVector* v = registry_head;
  while (v) {
    // Read before the release, which frees v and its link with it.
    RealVector* older = v->next;
    bool kept = false;
    // A null keep list keeps nothing, so every vector is released.
    for (uint32_t i = 0; keep && i < n && !kept; ++i) kept = keep[i] == v;
    if (!kept) unlink_and_release(v);
    v = older;
  }
}

void real_vector_print_counter() {
  printf("\n-- RFUNC_COUNTER: %d (RAM: %d bytes) -- \n", static_cast<int>(live_vectors),
         static_cast<int>(live_elements * static_cast<uint32_t>(sizeof(Real))));
}

uint32_t real_vector_live_count() { return live_vectors; }
uint32_t real_vector_live_elements() { return live_elements; }
uint32_t real_vector_peak_elements() { return peak_elements; }

void real_vector_registry_reset() {
  while (registry_head) unlink_and_release(registry_head);
  live_vectors = live_elements = peak_elements = 0;
}

// ---- in place ----

void real_vector_clear(RealVector* v) {
  if (v->count) memset(v->data, 0, static_cast<size_t>(v->count) * sizeof(Real));
}

void real_vector_scale_in_place(RealVector* v, Real k) {
  for (uint32_t i = 0; i < v->count; ++i) v->data[i] *= k;
}

void real_vector_add_scalar_in_place(RealVector* v, Real k) {
  for (uint32_t i = 0; i < v->count; ++i) v->data[i] += k;
}

// Computed in double whatever Real is. A negative element with a fractional exponent becomes NaN.
void real_vector_pow_in_place(RealVector* v, double p) {
  for (uint32_t i = 0; i < v->count; ++i) v->data[i] = static_cast<Real>(std::pow(static_cast<double>(v->data[i]), p));
}

// Runs over all of v, so w must be at least as long; the add and subtract versions below stop at
// the shorter one instead.
void real_vector_mul_in_place(RealVector* v, const RealVector* w) {
  for (uint32_t i = 0; i < v->count; ++i) v->data[i] *= w->data[i];
}

void real_vector_add_in_place(RealVector* v, const RealVector* w) {
  uint32_t n = min_unsigned(v->count, w->count);
  for (uint32_t i = 0; i < n; ++i) v->data[i] += w->data[i];
}

void real_vector_sub_in_place(RealVector* v, const RealVector* w) {
  uint32_t n = min_unsigned(v->count, w->count);
  for (uint32_t i = 0; i < n; ++i) v->data[i] -= w->data[i];
}

void real_vector_add_at(RealVector* v, const RealVector* w, uint32_t offset, uint32_t n) {
  // All or nothing: a range that does not fit changes no element. Testing offset first keeps
  // v->count - offset from wrapping; with 10 elements, offset 8 and n = 3, the last test finds 3 >
  // 2 and returns.
  if (n == 0 || n > w->count || offset > v->count || n > v->count - offset) return;
  for (uint32_t i = 0; i < n; ++i) v->data[offset + i] += w->data[i];
}

// Clips where real_vector_add_at refuses: 5 elements placed at offset 8 of a vector of 10 write
// only the first 2.
void real_vector_copy_into(RealVector* v, const RealVector* w, uint32_t offset) {
  if (offset >= v->count) return;
  copy_elements(v->data + offset, w->data, min_unsigned(w->count, v->count - offset));
}

void real_vector_copy_into_at(RealVector* v, const RealVector* w, uint32_t offset) {
  if (offset > v->count) return;
  copy_elements(v->data + offset, w->data, min_unsigned(w->count, v->count - offset));
}

// The capacity is checked against the requested n, before clipping to the end of v. When fewer
// than n elements remain, the rest of the destination is left as it was.
void real_vector_copy_range_into(const RealVector* v, Real* destination, uint32_t start, uint32_t n, uint32_t capacity) {
  if (start > v->count || n > capacity) return;
  copy_elements(destination, v->data + start, min_unsigned(n, v->count - start));
}

void real_vector_decimate_in_place(RealVector** v, uint32_t k) {
  RealVector* w = *v;
  if (k <= 1) return;
  // Rounds up, since element 0 is kept: 10 elements with k = 4 leave 3, from indices 0, 4 and 8.
  // Going forwards is sound because each source index is at or beyond the one written.
  uint32_t kept = (w->count + k - 1) / k;
  for (uint32_t i = 0; i < kept; ++i) w->data[i] = w->data[static_cast<size_t>(i) * k];
  // The block keeps its size; the accounting follows the new count.
  live_elements -= w->count - kept;
  w->count = kept;
}

void real_vector_remove_at(RealVector** v, uint32_t i) {
  RealVector* old = *v;
  if (i >= old->count) return;
  // The replacement is made while the old vector still exists, so the peak counts both; if the
  // allocation raises, *v is unchanged.
  RealVector* r = real_vector_new(old->count - 1);
  copy_elements(r->data, old->data, i);
  copy_elements(r->data + i, old->data + i + 1, old->count - 1 - i);
  real_vector_free(v);
  *v = r;
}

// ---- reductions and tests ----

Real real_vector_sum(const RealVector* v) {
  // Accumulates in Real, so the rounding depends on that type and on the element order.
  Real s = 0;
  for (uint32_t i = 0; i < v->count; ++i) s += v->data[i];
  return s;
}

Real real_vector_sum_abs(const RealVector* v) {
  Real s = 0;
  for (uint32_t i = 0; i < v->count; ++i) s += std::fabs(v->data[i]);
  return s;
}

Real real_vector_energy(const RealVector* v) {
  Real s = 0;
  for (uint32_t i = 0; i < v->count; ++i) s += v->data[i] * v->data[i];
  return s;
}

Real real_vector_norm(const RealVector* v) { return std::sqrt(real_vector_energy(v)); }

// Needs at least one element. Ties report the lowest index, and a NaN in front stays the result
// because no comparison with it succeeds.
Real real_vector_max(const RealVector* v, uint32_t* index) {
  uint32_t at = 0;
  for (uint32_t i = 1; i < v->count; ++i)
    if (v->data[i] > v->data[at]) at = i;
  if (index) *index = at;
  return v->data[at];
}

Real real_vector_min(const RealVector* v, uint32_t* index) {
  uint32_t at = 0;
  for (uint32_t i = 1; i < v->count; ++i)
    if (v->data[i] < v->data[at]) at = i;
  if (index) *index = at;
  return v->data[at];
}

// Unlike max and min this accepts an empty vector, giving 0 at index 0. A NaN is never chosen.
Real real_vector_max_abs(const RealVector* v, uint32_t* index) {
  uint32_t at = 0;
  Real best = 0;
  for (uint32_t i = 0; i < v->count; ++i) {
    Real a = std::fabs(v->data[i]);
    if (a > best) best = a, at = i;
  }
  if (index) *index = at;
  return best;
}

// A NaN on either side counts as a match, so a vector holding one contains any x. An empty vector
// contains nothing.
int real_vector_contains(const RealVector* v, Real x) {
  for (uint32_t i = 0; i < v->count; ++i)
    if (v->data[i] == x || std::isnan(v->data[i]) || std::isnan(x)) return 1;
  return 0;
}

int real_vector_is_empty(const RealVector* v) { return !v || v->count == 0; }

int real_vector_is_zero(const RealVector* v) {
  for (uint32_t i = 0; i < v->count; ++i)
    if (!is_zero(v->data[i])) return 0;
  return 1;
}

// Two null pointers are equal, a null and a vector are not. Elements are compared by passing their
// difference to is_zero.
int real_vector_equal(const RealVector* a, const RealVector* b) {
  if (a == b) return 1;
  if (!a || !b || a->count != b->count) return 0;
  for (uint32_t i = 0; i < a->count; ++i)
    if (!is_zero(static_cast<double>(a->data[i] - b->data[i]))) return 0;
  return 1;
}

IntVector* real_vector_nonzero_indices(const RealVector* v) {
  // Counts first to size the result; the second pass must use the same test, or it would write
  // past the end. No hits gives null, not an empty vector.
  uint32_t n = 0;
  for (uint32_t i = 0; i < v->count; ++i) n += !is_zero(v->data[i]);
  if (n == 0) return nullptr;
  IntVector* r = int_vector_new(n);
  for (uint32_t i = 0, j = 0; i < v->count; ++i)
    if (!is_zero(v->data[i])) r->data[j++] = static_cast<int32_t>(i);
  return r;
}

Real real_vector_variance(const RealVector* v) {
  if (v->count == 0) return 0;
  Real mean = real_vector_sum(v) / static_cast<Real>(v->count);
  RealVector* centred = real_vector_copy(v);
  Real s = 0;
  for (uint32_t i = 0; i < centred->count; ++i) {
    centred->data[i] -= mean;
    s += centred->data[i] * centred->data[i];
  }
  real_vector_free(&centred);
  // Sample variance, divided by count - 1, so it is meaningful from two elements on: 1, 2, 3 has
  // mean 2 and squares summing to 2, giving 1.
  return s / static_cast<Real>(v->count - 1);
}

Real real_vector_median(const RealVector* v) {
  RealVector* sorted = real_vector_sorted(v);
  uint32_t n = sorted->count;
  // An even count averages the two middle values: 1, 2, 3, 4 gives 2.5. The vector must not be
  // null or empty, since n / 2 - 1 would wrap.
  Real m = (n % 2) ? sorted->data[n / 2] : (sorted->data[n / 2 - 1] + sorted->data[n / 2]) * static_cast<Real>(0.5);
  real_vector_free(&sorted);
  return m;
}

// ---- constructors ----

RealVector* real_vector_zeros(uint32_t n) { return real_vector_new(n); }

RealVector* real_vector_filled(uint32_t n, Real x) {
  RealVector* r = real_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) r->data[i] = x;
  return r;
}

RealVector* real_vector_ones(uint32_t n) { return real_vector_filled(n, 1); }

RealVector* real_vector_ramp(uint32_t n, Real start, Real step) {
  RealVector* r = real_vector_new(n);
  Real value = start;
  // Adds the step repeatedly, so rounding errors build up along a long ramp.
  for (uint32_t i = 0; i < n; ++i, value += step) r->data[i] = value;
  return r;
}

RealVector* real_vector_from_array(const Real* values, uint32_t n) {
  RealVector* r = real_vector_new(n);
  copy_elements(r->data, values, n);
  return r;
}

RealVector* real_vector_of1(Real a) { return real_vector_from_array(&a, 1); }

RealVector* real_vector_of2(Real a, Real b) {
  const Real v[] = {a, b};
  return real_vector_from_array(v, 2);
}

RealVector* real_vector_of3(Real a, Real b, Real c) {
  const Real v[] = {a, b, c};
  return real_vector_from_array(v, 3);
}

RealVector* real_vector_of4(Real a, Real b, Real c, Real d) {
  const Real v[] = {a, b, c, d};
  return real_vector_from_array(v, 4);
}

RealVector* real_vector_of5(Real a, Real b, Real c, Real d, Real e) {
  const Real v[] = {a, b, c, d, e};
  return real_vector_from_array(v, 5);
}

RealVector* real_vector_of10(Real a, Real b, Real c, Real d, Real e, Real f, Real g, Real h, Real i, Real j) {
  const Real v[] = {a, b, c, d, e, f, g, h, i, j};
  return real_vector_from_array(v, 10);
}

RealVector* real_vector_random(uint32_t n) {
  RealVector* r = real_vector_new(n);
  // With a RAND_MAX of 2147483647 the values run from -0.9999 to just under 0.9991. The sequence
  // follows the seed given to srand.
  for (uint32_t i = 0; i < n; ++i)
    r->data[i] = static_cast<Real>(static_cast<double>(rand()) * (1.999 / 2147483648.0) - 0.9999);
  return r;
}

// ---- copies, slices, joins and reshapes ----

RealVector* real_vector_copy(const RealVector* v) { return v ? real_vector_from_array(v->data, v->count) : nullptr; }

// No clipping: n must not exceed v->count, here and in the tail.
RealVector* real_vector_head(const RealVector* v, uint32_t n) { return real_vector_from_array(v->data, n); }

RealVector* real_vector_tail(const RealVector* v, uint32_t n) {
  return v ? real_vector_from_array(v->data + (v->count - n), n) : nullptr;
}

RealVector* real_vector_slice(const RealVector* v, uint32_t start, uint32_t n) {
  // A start exactly at the end gives an empty vector; only a start beyond it gives null.
  if (start > v->count) return nullptr;
  return real_vector_from_array(v->data + start, min_unsigned(n, v->count - start));
}

RealVector* real_vector_range(const RealVector* v, uint32_t first, uint32_t last) {
  if (first > v->count) return nullptr;
  // Both ends are included, so first 2 and last 4 take 3 elements; a last beyond the end is
  // clipped. The caller keeps first at most last + 1, or the subtraction wraps.
  uint32_t n = last >= v->count ? v->count - first : last - first + 1;
  return real_vector_from_array(v->data + first, n);
}

// Clips the source and fills with zeros: start 8, n 5 and size 6 on 10 elements give 2 values
// followed by 4 zeros.
RealVector* real_vector_slice_padded(const RealVector* v, uint32_t start, uint32_t n, uint32_t size) {
  if (start > v->count || size < n) return nullptr;
  RealVector* r = real_vector_new(size);
  copy_elements(r->data, v->data + start, min_unsigned(n, v->count - start));
  return r;
}

// The size must be at least v->count, because the copy is not clipped.
RealVector* real_vector_padded(const RealVector* v, uint32_t size) {
  RealVector* r = real_vector_new(size);
  copy_elements(r->data, v->data, v->count);
  return r;
}

RealVector* real_vector_placed(const RealVector* w, uint32_t size, uint32_t offset) {
  RealVector* r = real_vector_new(size);
  // The offset must not exceed size, or size - offset wraps; what runs over the end of w's place
  // is dropped.
  copy_elements(r->data + offset, w->data, min_unsigned(w->count, size - offset));
  return r;
}

// Null parts are skipped, and the result is null only when all three are null. An empty but
// existing part still counts as present.
RealVector* real_vector_concat3(const RealVector* a, const RealVector* b, const RealVector* c) {
  const RealVector* parts[] = {a, b, c};
  uint32_t total = 0;
  bool any = false;
  for (const RealVector* p : parts)
    if (p) total += p->count, any = true;
  if (!any) return nullptr;
  RealVector* r = real_vector_new(total);
  uint32_t at = 0;
  for (const RealVector* p : parts) {
    if (!p) continue;
    copy_elements(r->data + at, p->data, p->count);
    at += p->count;
  }
  return r;
}

RealVector* real_vector_concat(const RealVector* a, const RealVector* b) { return real_vector_concat3(a, b, nullptr); }

RealVector* real_vector_interleave(const RealVector* a, const RealVector* b) {
  if (!a || !b) return real_vector_concat(a, b);
  RealVector* r = real_vector_new(a->count + b->count);
  uint32_t n = min_unsigned(a->count, b->count), at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    r->data[at++] = a->data[i];
    r->data[at++] = b->data[i];
  }
  // The rest of the longer input follows unmixed: 1, 2, 3 with 9 gives 1, 9, 2, 3. With equal
  // lengths nothing remains and the copy does nothing.
  const RealVector* longer = a->count > n ? a : b;
  copy_elements(r->data + at, longer->data + n, longer->count - n);
  return r;
}

RealVector* real_vector_tile(const RealVector* v, uint32_t k) {
  if (k == 0) return nullptr;
  // The product must fit in 32 bits; the same holds for real_vector_upsample.
  RealVector* r = real_vector_new(v->count * k);
  for (uint32_t j = 0; j < k; ++j) copy_elements(r->data + static_cast<size_t>(j) * v->count, v->data, v->count);
  return r;
}

RealVector* real_vector_reversed(const RealVector* v) {
  RealVector* r = real_vector_new(v->count);
  for (uint32_t i = 0; i < v->count; ++i) r->data[i] = v->data[v->count - 1 - i];
  return r;
}

RealVector* real_vector_rotate_left(const RealVector* v, uint32_t k) {
  if (k == 0 || !v) return real_vector_copy(v);
  RealVector* r = real_vector_new(v->count);
  // Rotating 1, 2, 3, 4 by 1 gives 2, 3, 4, 1. An empty vector never reaches the modulo by zero.
  for (uint32_t i = 0; i < v->count; ++i) r->data[i] = v->data[(i + k) % v->count];
  return r;
}

// Puts k - 1 zeros after every element, the last included: 1, 2 with k = 3 gives 1, 0, 0, 2, 0, 0.
// Decimating by the same k restores the input.
RealVector* real_vector_upsample(const RealVector* v, uint32_t k) {
  RealVector* r = real_vector_new(v->count * k);
  for (uint32_t i = 0; i < v->count; ++i) r->data[static_cast<size_t>(i) * k] = v->data[i];
  return r;
}

RealVector* real_vector_decimate(const RealVector* v, uint32_t k) {
  RealVector* r = real_vector_new((v->count + k - 1) / k);
  for (uint32_t i = 0; i < r->count; ++i) r->data[i] = v->data[static_cast<size_t>(i) * k];
  return r;
}

RealVector* real_vector_local_extrema(const RealVector* v) {
  RealVector* r = real_vector_new(v->count);
  for (uint32_t j = 1; j + 1 < v->count; ++j) {
    Real a = v->data[j - 1], x = v->data[j], b = v->data[j + 1];
    // Strict on the left and loose on the right, so a plateau is marked once, at its first sample:
    // 1, 3, 3, 2 keeps only index 1. Both ends of the result stay 0.
    if ((a < x && x >= b) || (a > x && x <= b)) r->data[j] = x;
  }
  return r;
}

RealVector* real_vector_sorted(const RealVector* v) {
  if (!v) return nullptr;
  RealVector* r = real_vector_copy(v);
  qsort(r->data, r->count, sizeof(Real), real_compare_ascending);
  return r;
}

// ---- element-wise into a new vector ----

RealVector* real_vector_add(const RealVector* a, const RealVector* b) {
  if (!a) return nullptr;
  RealVector* r = real_vector_copy(a);
  real_vector_add_in_place(r, b);
  return r;
}

RealVector* real_vector_sub(const RealVector* a, const RealVector* b) {
  if (!a) return nullptr;
  RealVector* r = real_vector_copy(a);
  real_vector_sub_in_place(r, b);
  return r;
}

// Here b must cover all of a, as it must in real_vector_mean2.
RealVector* real_vector_mul(const RealVector* a, const RealVector* b) {
  if (!a) return nullptr;
  RealVector* r = real_vector_copy(a);
  real_vector_mul_in_place(r, b);
  return r;
}

RealVector* real_vector_mean2(const RealVector* a, const RealVector* b) {
  if (!a) return nullptr;
  RealVector* r = real_vector_copy(a);
  for (uint32_t i = 0; i < r->count; ++i) r->data[i] = (r->data[i] + b->data[i]) * static_cast<Real>(0.5);
  return r;
}

RealVector* real_vector_sub_scalar(const RealVector* v, Real k) {
  if (!v) return nullptr;
  RealVector* r = real_vector_copy(v);
  real_vector_add_scalar_in_place(r, -k);
  return r;
}

RealVector* real_vector_mul_scalar(const RealVector* v, Real k) {
  if (!v) return nullptr;
  RealVector* r = real_vector_copy(v);
  real_vector_scale_in_place(r, k);
  return r;
}

RealVector* real_vector_div_scalar(const RealVector* v, Real k) {
  if (!v) return nullptr;
  // Multiplies by the reciprocal, so the last digit may differ from a true division.
  return real_vector_mul_scalar(v, static_cast<Real>(1) / k);
}

RealVector* real_vector_abs(const RealVector* v) {
  if (!v) return nullptr;
  RealVector* r = real_vector_copy(v);
  for (uint32_t i = 0; i < r->count; ++i)
    if (r->data[i] < 0) r->data[i] = -r->data[i];
  return r;
}

RealVector* real_vector_clamp(const RealVector* v, double lo, double hi) {
  if (!v) return nullptr;
  RealVector* r = real_vector_copy(v);
  // The lower bound is applied first, so hi wins if the bounds cross.
  for (uint32_t i = 0; i < r->count; ++i) r->data[i] = static_cast<Real>(min_double(max_double(r->data[i], lo), hi));
  return r;
}

RealVector* real_vector_pow(const RealVector* v, double p) {
  if (!v) return nullptr;
  RealVector* r = real_vector_copy(v);
  real_vector_pow_in_place(r, p);
  return r;
}

// ---- direct convolution and correlation ----

RealVector* real_vector_convolve(const RealVector* a, const RealVector* b) {
  uint32_t na = a->count, nb = b->count;
  RealVector* r = real_vector_new(na + nb - 1);
  for (uint32_t i = 0; i < r->count; ++i) {
    // Keeps i - j inside b, while last keeps j inside a. With 3 and 2 elements, i = 3 gives first
    // = last = 2, so the single product a[2] * b[1].
    uint32_t first = i + 1 > nb ? i + 1 - nb : 0;
    uint32_t last = min_unsigned(i, na - 1);
    Real s = 0;
    for (uint32_t j = first; j <= last; ++j) s += a->data[j] * b->data[i - j];
    r->data[i] = s;
  }
  return r;
}

RealVector* real_vector_xcorr(const RealVector* a, const RealVector* b, uint32_t L) {
  RealVector* r = real_vector_new(2 * L + 1);
  int64_t na = a->count, nb = b->count;
  for (int64_t k = -static_cast<int64_t>(L); k <= static_cast<int64_t>(L); ++k) {
    // a[n + k] * b[n] with 0 <= n < nb and 0 <= n + k < na
    int64_t first = k < 0 ? -k : 0;
    int64_t last = std::min(nb, na - k);
    Real s = 0;
    for (int64_t n = first; n < last; ++n) s += a->data[n + k] * b->data[n];
    // Lag 0 lands at index L. With a = 0, 0, 1, b = 1, 0, 0 and L = 2, the only product falls at k
    // = 2, index 4. Lags without overlap leave an empty loop and 0.
    r->data[L + k] = s;
  }
  return r;
}

RealVector* real_vector_xcorr_full(const RealVector* a, const RealVector* b) {
  // The longer length less one reaches every lag at which the two overlap.
  return real_vector_xcorr(a, b, max_unsigned(a->count, b->count) - 1);
}

RealVector* real_vector_xcorr_normalised(const RealVector* a, const RealVector* b, uint32_t L) {
  RealVector* x = real_vector_xcorr(a, b, L);
  // Scaled this way, a vector correlated with itself gives 1 at lag 0, up to rounding. Both inputs
  // need non-zero energy, or the factor is not finite.
  RealVector* r = real_vector_mul_scalar(x, static_cast<Real>(1) / (real_vector_norm(a) * real_vector_norm(b)));
  real_vector_free(&x);
  return r;
}

RealVector* real_vector_xcorr_full_normalised(const RealVector* a, const RealVector* b) {
  return real_vector_xcorr_normalised(a, b, max_unsigned(a->count, b->count) - 1);
}

// ---- sorting and output ----

void real_vector_bubble_sort(RealVector* v, RealVector* companion, uint32_t start, uint32_t len, int direction) {
  if (len <= 1) return;
  uint32_t end = start + len - 1;
  while (end > start) {
    bool swapped = false;
    for (uint32_t i = start; i < end; ++i) {
      bool out_of_order = direction == 1 ? v->data[i + 1] < v->data[i] : v->data[i + 1] > v->data[i];
      if (!out_of_order) continue;
      std::swap(v->data[i], v->data[i + 1]);
      if (companion) std::swap(companion->data[i], companion->data[i + 1]);
      swapped = true;
    }
    if (!swapped) break;
    // Each pass carries the extreme element to the end of the range, so the next pass can stop one
    // earlier.
    --end;
  }
}

// Made for qsort. The order is consistent only for values without NaN, since a NaN compares as
// smaller from either side.
int real_compare_ascending(const void* a, const void* b) {
  Real x = *static_cast<const Real*>(a), y = *static_cast<const Real*>(b);
  if (x > y) return 1;
  if (x == y) return 0;
  return -1;
}

void real_vector_dump(const char* name, const RealVector* v) {
  if (!v) {
    printf("Dumping: NULL\n\t");
    return;
  }
  printf("Dumping %s (%d entries) = \n\t", name, static_cast<int>(v->count));
  fflush(stdout);
  // Values that is_zero accepts are printed as plain 0, which also hides the sign of a negative
  // zero.
  for (uint32_t i = 0; i < v->count; ++i) printf("%8.6g  ", is_zero(v->data[i]) ? 0.0 : static_cast<double>(v->data[i]));
  printf("\n");
  fflush(stdout);
}

void real_vector_write_text(const RealVector* v, const char* path, uint32_t start, uint32_t n) {
  FILE* f = fopen(path, "w");
  // A file that cannot be opened is skipped silently; the caller gets no sign of it.
  if (!f) return;
  for (uint32_t i = start; i < start + n && i < v->count; ++i) fprintf(f, "%8.8g\n", static_cast<double>(v->data[i]));
  fclose(f);
}
