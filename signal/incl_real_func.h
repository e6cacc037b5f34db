// Registered vectors of Real: every signal, envelope, filter and intermediate
// result is one. Each vector stays in one process-wide registry from creation
// until release, so that all of them can be released at once at the end of a
// run or when an error is raised, and so that their memory can be counted.
//
// Conventions: a function that returns a vector hands it to the caller; operands
// are only read unless an operation says otherwise; an absent vector is null.
// Allocation failure raises kOutOfMemory. Preconditions written next to an
// operation (non-empty, long enough, k >= 1) are the caller's to keep.
#pragma once

#include <cstdint>

#include "incl_int_func.h"
#include "real.h"

struct RealVector {
  RealVector* next;  // older neighbour in the registry
  RealVector* prev;  // newer neighbour
  uint32_t count;
  Real* data;
};

// Registry
RealVector* real_vector_new(uint32_t n);  // zero-filled
// Elements left unset: only for callers that write every one before any is read.
RealVector* real_vector_new_unset(uint32_t n);
// Keeps the first elements, up to n; any new ones are zero. The elements may move.
void real_vector_resize(RealVector* v, uint32_t n);
void real_vector_free(RealVector** v);    // sets *v to null; null is harmless
void real_vector_free_all();              // counters keep their values
uint32_t real_vector_peak_bytes();
RealVector* real_vector_newest();
void real_vector_release_newest(const RealVector* keep);
void real_vector_release_all_except(RealVector* const* keep, uint32_t n);
void real_vector_print_counter();
uint32_t real_vector_live_count();
uint32_t real_vector_live_elements();
uint32_t real_vector_peak_elements();
void real_vector_registry_reset();  // for tests: releases all and zeroes the counters

// In place
void real_vector_clear(RealVector* v);
void real_vector_scale_in_place(RealVector* v, Real k);
void real_vector_add_scalar_in_place(RealVector* v, Real k);
void real_vector_pow_in_place(RealVector* v, double p);
void real_vector_mul_in_place(RealVector* v, const RealVector* w);  // w at least as long
void real_vector_add_in_place(RealVector* v, const RealVector* w);  // over the shorter length
void real_vector_sub_in_place(RealVector* v, const RealVector* w);  // over the shorter length
void real_vector_add_at(RealVector* v, const RealVector* w, uint32_t offset, uint32_t n);
void real_vector_copy_into(RealVector* v, const RealVector* w, uint32_t offset);
void real_vector_copy_into_at(RealVector* v, const RealVector* w, uint32_t offset);
void real_vector_copy_range_into(const RealVector* v, Real* destination, uint32_t start, uint32_t n,
                                 uint32_t capacity);
void real_vector_decimate_in_place(RealVector** v, uint32_t k);
void real_vector_remove_at(RealVector** v, uint32_t i);

// Reductions and tests
Real real_vector_sum(const RealVector* v);
Real real_vector_sum_abs(const RealVector* v);
Real real_vector_energy(const RealVector* v);
Real real_vector_norm(const RealVector* v);
Real real_vector_max(const RealVector* v, uint32_t* index = nullptr);  // v not empty
Real real_vector_min(const RealVector* v, uint32_t* index = nullptr);  // v not empty
Real real_vector_max_abs(const RealVector* v, uint32_t* index = nullptr);
int real_vector_contains(const RealVector* v, Real x);
int real_vector_is_empty(const RealVector* v);
int real_vector_is_zero(const RealVector* v);
int real_vector_equal(const RealVector* a, const RealVector* b);
IntVector* real_vector_nonzero_indices(const RealVector* v);  // null when none
Real real_vector_variance(const RealVector* v);
Real real_vector_median(const RealVector* v);  // v not empty

// Constructors
RealVector* real_vector_zeros(uint32_t n);
RealVector* real_vector_ones(uint32_t n);
RealVector* real_vector_filled(uint32_t n, Real x);
RealVector* real_vector_ramp(uint32_t n, Real start, Real step);
RealVector* real_vector_from_array(const Real* values, uint32_t n);
RealVector* real_vector_of1(Real a);
RealVector* real_vector_of2(Real a, Real b);
RealVector* real_vector_of3(Real a, Real b, Real c);
RealVector* real_vector_of4(Real a, Real b, Real c, Real d);
RealVector* real_vector_of5(Real a, Real b, Real c, Real d, Real e);
RealVector* real_vector_of10(Real a, Real b, Real c, Real d, Real e, Real f, Real g, Real h, Real i, Real j);
RealVector* real_vector_random(uint32_t n);

// Copies, slices, joins and reshapes
RealVector* real_vector_copy(const RealVector* v);
RealVector* real_vector_head(const RealVector* v, uint32_t n);
RealVector* real_vector_tail(const RealVector* v, uint32_t n);
RealVector* real_vector_slice(const RealVector* v, uint32_t start, uint32_t n);
RealVector* real_vector_range(const RealVector* v, uint32_t first, uint32_t last);
RealVector* real_vector_slice_padded(const RealVector* v, uint32_t start, uint32_t n, uint32_t size);
RealVector* real_vector_padded(const RealVector* v, uint32_t size);
RealVector* real_vector_placed(const RealVector* w, uint32_t size, uint32_t offset);
RealVector* real_vector_concat(const RealVector* a, const RealVector* b);
RealVector* real_vector_concat3(const RealVector* a, const RealVector* b, const RealVector* c);
RealVector* real_vector_interleave(const RealVector* a, const RealVector* b);
RealVector* real_vector_tile(const RealVector* v, uint32_t k);
RealVector* real_vector_reversed(const RealVector* v);
RealVector* real_vector_rotate_left(const RealVector* v, uint32_t k);
RealVector* real_vector_upsample(const RealVector* v, uint32_t k);
RealVector* real_vector_decimate(const RealVector* v, uint32_t k);
RealVector* real_vector_local_extrema(const RealVector* v);
RealVector* real_vector_sorted(const RealVector* v);

// Element-wise into a new vector (absent first operand gives absent)
RealVector* real_vector_add(const RealVector* a, const RealVector* b);
RealVector* real_vector_sub(const RealVector* a, const RealVector* b);
RealVector* real_vector_mul(const RealVector* a, const RealVector* b);
RealVector* real_vector_mean2(const RealVector* a, const RealVector* b);
RealVector* real_vector_sub_scalar(const RealVector* v, Real k);
RealVector* real_vector_mul_scalar(const RealVector* v, Real k);
RealVector* real_vector_div_scalar(const RealVector* v, Real k);
RealVector* real_vector_abs(const RealVector* v);
RealVector* real_vector_clamp(const RealVector* v, double lo, double hi);
RealVector* real_vector_pow(const RealVector* v, double p);

// Direct convolution and correlation
RealVector* real_vector_convolve(const RealVector* a, const RealVector* b);  // both not empty
RealVector* real_vector_xcorr(const RealVector* a, const RealVector* b, uint32_t L);
RealVector* real_vector_xcorr_full(const RealVector* a, const RealVector* b);
RealVector* real_vector_xcorr_normalised(const RealVector* a, const RealVector* b, uint32_t L);
RealVector* real_vector_xcorr_full_normalised(const RealVector* a, const RealVector* b);

// Sorting and output
// direction 1 sorts ascending, anything else descending; stable; the companion
// (may be null) has its elements swapped along.
void real_vector_bubble_sort(RealVector* v, RealVector* companion, uint32_t start, uint32_t len, int direction);
int real_compare_ascending(const void* a, const void* b);
void real_vector_dump(const char* name, const RealVector* v);
void real_vector_write_text(const RealVector* v, const char* path, uint32_t start, uint32_t n);
