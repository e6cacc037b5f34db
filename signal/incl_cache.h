// Cache of intermediate filter results, so that marking the same audio again
// skips the anti-alias and band filtering.
//
// A result is keyed by the fingerprint of the signal that is filtered (a
// checksum of all its samples, times the rate), the edge in Hz and the rate;
// a result that keeps every k-th sample only also by k.
// Files hold raw little-endian values: a real result in Real width, a complex
// result as single-precision floats, real part first. Every part is stored in
// the order of cache_reorder, which is its own inverse. A 16-byte check
// follows: "SNVC", the element count and a 64-bit hash of the file's own name
// (without its folder) and of the values; a file whose check does not match
// is a miss, so a damaged file or one moved under another name is recomputed.
// Files are written beside their name and renamed over it when complete: a
// link planted under the name is replaced, never followed.
//
// The key does not tell the operating modes apart, but at 16000 Hz both modes
// cut a band above their last edge with cut-off 0 and the same key: files of
// the high-capacity mode therefore carry "_hc" in their name.
//
// No cache problem is an error: a missing, short, damaged or unreadable file is a miss,
// and a file that cannot be written is reported and skipped. Only running out
// of memory while reading raises (kOutOfMemory).
#pragma once

#include <cstddef>
#include <cstdint>

#include "incl_complex_func.h"
#include "incl_real_func.h"

// Adler-style sum in 32-bit arithmetic, reduced modulo 65521 around every
// whole block of 8192 bytes.
uint32_t block_checksum(const uint8_t* bytes, size_t length);
// rate x checksum of the bytes of all elements.
uint32_t vector_fingerprint(const RealVector* v, uint32_t rate);

// Writes "<folder>[/]snvl_cache_<number>.tmp" (or "snvl_cache_hc_<number>.tmp"
// in the high-capacity mode) into the buffer, number = fingerprint + edge +
// rate. No separator is added after a folder ending in "/" or "\". Returns 0,
// leaving an empty text, when the name does not fit into size bytes.
int cache_file_name(const char* folder, uint32_t fingerprint, uint32_t edge, uint32_t rate,
                    uint32_t high_capacity, char* buffer, size_t size);

void cache_reorder(RealVector* v);  // self-inverse permutation, in place

// The files. The writers return the number of elements written (0 when the
// file cannot be created or written completely); the readers return null when
// the file cannot be opened, is short, or its check does not match (also when
// it holds another element count).
uint32_t real_cache_write(const RealVector* v, const char* name);
RealVector* real_cache_read(const char* name, uint32_t n);
uint32_t complex_cache_write(const ComplexVector* z, const char* name);
ComplexVector* complex_cache_read(const char* name, uint32_t n);

// The band splitter's use of the cache, with its console notes (none under
// -silent). cache_name_for gives 0 when no cache folder is set.
int cache_name_for(const RealVector* x, uint32_t edge, uint32_t rate, char* buffer, size_t size);
// The same name from a fingerprint computed once for several results of one
// signal. A result that keeps only every step-th sample (step above 1) gets
// "_d<step>" after the number, so it never meets the full-length result.
int cache_name_from_fingerprint(uint32_t fingerprint, uint32_t edge, uint32_t rate, uint32_t step, char* buffer,
                                size_t size);
RealVector* cache_load_real(const char* name, uint32_t n);        // null on a miss
ComplexVector* cache_load_complex(const char* name, uint32_t n);  // null on a miss
// Store a result; its elements are reordered for the write and restored after.
void cache_store_real(RealVector* result, const char* name);
void cache_store_complex(ComplexVector* result, const char* name);
