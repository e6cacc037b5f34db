// Registered vectors of signed 32-bit integers: bit strings (0, 1, 8 for an
// erasure, -1 for nothing received), 3-bit payload symbols, key digits, weight
// ramps and index lists. They have a registry of their own, apart from the
// real vectors, counting live vectors only. Arithmetic on elements wraps.
//
// A function that returns a vector hands it to the caller; absent is null;
// allocation failure raises kOutOfMemory. Stated preconditions are the caller's.
#pragma once

#include <cstdint>

struct IntVector {
  IntVector* next;  // older neighbour in the registry
  IntVector* prev;  // newer neighbour
  uint32_t count;
  int32_t* data;
};

// Life cycle and registry
IntVector* int_vector_new(uint32_t n);  // zero-filled
void int_vector_free(IntVector** v);    // sets *v to null; null is harmless
void int_vector_free_all();
IntVector* int_vector_newest();
void int_vector_release_newest(const IntVector* keep);
void int_vector_print_counter();
uint32_t int_vector_live_count();
void int_vector_registry_reset();  // for tests: releases all and zeroes the counter

// Constructors
IntVector* int_vector_single(int32_t x);
IntVector* int_vector_ramp(uint32_t n, int32_t start, int32_t step);
IntVector* int_vector_from_array(const int32_t* values, uint32_t n);
IntVector* int_vector_from_digit_chars(const char* text, uint32_t n);
IntVector* int_vector_from_decimal_list(const char* text);

// Copies, slices, rotations and joins
IntVector* int_vector_copy(const IntVector* v);
IntVector* int_vector_head(const IntVector* v, uint32_t n);
IntVector* int_vector_prefix(const IntVector* v, uint32_t n);
IntVector* int_vector_tail(const IntVector* v, uint32_t n);
IntVector* int_vector_rotate_left(const IntVector* v, uint32_t k);
IntVector* int_vector_rotate(const IntVector* v, int direction, uint32_t k);  // direction 1 right, 0 left
IntVector* int_vector_tile(const IntVector* v, uint32_t k);                   // k = 0 gives null
IntVector* int_vector_concat(const IntVector* a, const IntVector* b);
IntVector* int_vector_concat3(const IntVector* a, const IntVector* b, const IntVector* c);
IntVector* int_vector_concat4(const IntVector* a, const IntVector* b, const IntVector* c, const IntVector* d);

// Element-wise arithmetic
void int_vector_clear(IntVector* v);
void int_vector_sub_in_place(IntVector* a, const IntVector* b);
void int_vector_sub_scalar_in_place(IntVector* v, int32_t k);
void int_vector_scale_in_place(IntVector* v, int32_t k);
IntVector* int_vector_sub(const IntVector* a, const IntVector* b);
IntVector* int_vector_add(const IntVector* a, const IntVector* b);
IntVector* int_vector_mul_scalar(const IntVector* v, int32_t k);
IntVector* int_vector_sub_scalar(const IntVector* v, int32_t k);

// Reductions, tests and output
int32_t int_vector_sum(const IntVector* v);
int32_t int_vector_min(const IntVector* v);
int32_t int_vector_max(const IntVector* v);
int32_t int_vector_dot(const IntVector* a, const IntVector* b);
int int_vector_contains(const IntVector* v, int32_t x);
int int_vector_is_zero(const IntVector* v);
int int_vector_is_empty(const IntVector* v);
int int_vector_is_binary(const IntVector* v);
int int_vector_is_symbols(const IntVector* v);
int int_vector_equal(const IntVector* a, const IntVector* b);
char* int_vector_to_digit_text(const IntVector* v);  // caller frees with free(); null if a digit is out of 0..9
void int_vector_print(const char* name, const IntVector* v);
