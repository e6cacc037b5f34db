// Complex vectors and the two FFT wrappers through which every spectrum is
// computed.
//
// ComplexVector: a small heap record outside the registries; its parts are
// registered RealVectors of equal length (so they count in the memory
// accounting and are released by real_vector_free_all on the error path).
// complex_vector_free releases both parts and the record and leaves the
// caller's pointer as it was. "Shorter length" below is the smaller of the
// two operands' lengths.
//
// Spectra: X[k] = sum_j x[j] exp(+2 pi i jk / n) is the forward direction; the
// inverse carries 1/n. Sizes must be powers of two of at least 2 (kInvalidSizeOrTable
// otherwise). The wrappers keep process-wide work buffers and FFT tables for
// the size they last served and rebuild them only when the size changes.
#pragma once

#include <cstdint>
#include <functional>

#include "incl_real_func.h"
#include "real.h"

struct ComplexVector {
  RealVector* re;
  RealVector* im;
};

// A stretch of a complex signal handed to a consumer as soon as it is final:
// samples first .. first + count - 1 at re and im, valid during the call.
using ComplexPiece = std::function<void(uint32_t first, const Real* re, const Real* im, uint32_t count)>;

ComplexVector* complex_vector_new(uint32_t n);
ComplexVector* complex_vector_zeros(uint32_t n);
ComplexVector* complex_vector_new_unset(uint32_t n);  // as real_vector_new_unset
void complex_vector_free(ComplexVector* z);  // null is harmless
ComplexVector* complex_vector_copy(const ComplexVector* z);
ComplexVector* complex_vector_from_real(const RealVector* x);  // im zeros
ComplexVector* complex_vector_add(const ComplexVector* a, const ComplexVector* b);  // length of a
void complex_vector_add_in_place(ComplexVector* a, const ComplexVector* b);
// Clipped at the end; offset == length gives empty parts, beyond it absent parts.
ComplexVector* complex_vector_slice(const ComplexVector* z, uint32_t offset, uint32_t count);
ComplexVector* complex_vector_tail(const ComplexVector* z, uint32_t n);    // n <= length
ComplexVector* complex_vector_padded(const ComplexVector* z, uint32_t n);  // n >= length
void complex_vector_copy_into(ComplexVector* a, const ComplexVector* b, uint32_t offset);  // offset <= length of a
void complex_vector_add_at(ComplexVector* a, const ComplexVector* b, uint32_t offset);
ComplexVector* complex_vector_mul(const ComplexVector* a, const ComplexVector* b);  // null when lengths differ
void complex_vector_mul_in_place(ComplexVector* a, const ComplexVector* b);
void complex_vector_mul_real_in_place(ComplexVector* z, const RealVector* r);
void complex_vector_scale_in_place(ComplexVector* z, Real k);
RealVector* complex_vector_abs(const ComplexVector* z);
void complex_vector_abs_in_place(ComplexVector* z);

// Full n-point spectrum of x[start ...] (count samples, clipped at the end of x,
// zero-padded to n) into out; with reverse set, the piece stands reversed at
// the front. out holds at least n elements.
void real_fft_segment(const RealVector* x, uint32_t start, uint32_t count, int reverse, ComplexVector* out,
                      uint32_t n);
// Its bins 0 .. n/2 only (not reversed), the others being their conjugates:
// out holds at least n/2 + 1 elements.
void real_fft_segment_half(const RealVector* x, uint32_t start, uint32_t count, ComplexVector* out, uint32_t n);
// n-point forward (inverse = 0) or inverse scaled by 1/n (inverse = 1) transform
// of the first n elements of in into out (at least n elements; may be in).
void complex_fft(const ComplexVector* in, ComplexVector* out, uint32_t n, int inverse);

// complex_fft of the points re[k] + i im[k] (k < n) without its copy out: the
// n transformed points interleaved (re, im) in the work buffer below,
// unscaled (complex_fft's inverse has them times 1/n), valid until the next
// transform of size n.
const Real* complex_fft_split_work(const Real* re, const Real* im, uint32_t n, int inverse);
// The copy out of such interleaved points: out[k] += p[2 k] * scale for
// k < count or, with assign, out[k] = p[2 k] * scale + 0, which keeps what
// adding into zeros gives, down to a negative zero turning positive.
void add_scaled_part(Real* out, const Real* p, uint32_t count, Real scale, bool assign);

// One block of overlap-add filtering: the n-point spectrum of x[start ...] (as
// real_fft_segment, not reversed) times h (n points), transformed back with
// 1/n, added into out_re[base + k] and, unless null, out_im[base + k] for
// 0 <= base + k < out_count. The same values as those three steps done
// one by one, without the full-length intermediates.
// With written set, the outputs need not be zeroed beforehand: *written is
// the end of the prefix filled so far, elements from there on are assigned
// (a gap before the block is zeroed) and *written moves on; what is past it
// at the end is the caller's to zero.
void fft_filter_block_add(const RealVector* x, uint32_t start, uint32_t count, const ComplexVector* h, uint32_t n,
                          int64_t base, Real* out_re, Real* out_im, uint32_t out_count, uint32_t* written);

// complex_fft's work buffer for size n: n interleaved points (re, im), to be
// filled by the caller and then transformed in place by
// complex_fft_work_inverse_add, which adds the inverse (with 1/n) as
// fft_filter_block_add does. Any other transform of size n in between may
// overwrite the buffer.
Real* complex_fft_work(uint32_t n);
void complex_fft_work_inverse_add(uint32_t n, int64_t base, Real* out_re, Real* out_im, uint32_t out_count,
                                  uint32_t* written);
// The same for a buffer that would hold the products (sr hr - si hi, sr hi +
// si hr) of the first count points and zeros after them, without filling it
// first: the products are made as the transform reads them.
void complex_fft_product_inverse_add(uint32_t n, const Real* sr, const Real* si, const Real* hr, const Real* hi,
                                     uint32_t count, int64_t base, Real* out_re, Real* out_im, uint32_t out_count,
                                     uint32_t* written);

// Conveniences built on complex_fft.
ComplexVector* complex_fft_new(const ComplexVector* z, uint32_t n);
ComplexVector* complex_ifft_new(const ComplexVector* z, uint32_t n);
ComplexVector* segment_fft(const RealVector* x, uint32_t offset, uint32_t count, uint32_t n);  // null when n < count
ComplexVector* segment_fft_windowed(const RealVector* x, const RealVector* window, uint32_t offset, uint32_t count,
                                    uint32_t n);
void segment_fft_windowed_into(const RealVector* x, ComplexVector* out, const RealVector* window, uint32_t offset,
                               uint32_t count, uint32_t n);
RealVector* spectrum_magnitude_64k(const RealVector* x);  // x at least 65536 samples
RealVector* spectrum_real_part_64k(const RealVector* x);

uint32_t bit_reverse_bits(uint32_t v, uint32_t k);
double fft_bin_frequency(uint32_t n, uint32_t k);  // cycles per sample, signed
uint32_t log2_pow2(uint32_t n);                     // kLogarithmOutOfDomain for 0 and 1

// For tests: releases the work buffers and forgets their sizes.
void fft_work_buffers_reset();
// For tests: the size each wrapper's buffers were last made for (0 = none).
uint32_t real_fft_buffer_size();
uint32_t complex_fft_buffer_size();
