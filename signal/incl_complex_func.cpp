#include "incl_complex_func.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "incl_fft8g.h"
#include "incl_kernel_path.h"
#include "incl_platform.h"
#include "incl_utils.h"

namespace {

ComplexVector* new_record() {
  ComplexVector* z = new (std::nothrow) ComplexVector{nullptr, nullptr};
  if (z == nullptr) raise_error(kOutOfMemory);
  return z;
}

ComplexVector* wrap(RealVector* re, RealVector* im) {
  ComplexVector* z = new (std::nothrow) ComplexVector{re, im};
  if (z == nullptr) {
    real_vector_free(&re);
    real_vector_free(&im);
    raise_error(kOutOfMemory);
  }
  return z;
}

uint32_t length_of(const ComplexVector* z) { return z->re->count; }

bool is_fft_size(uint32_t n) { return n >= 2 && (n & (n - 1)) == 0; }

// One wrapper's data buffer, integer work area and table area, made for size.
struct FftBuffers {
  uint32_t size;
  Real* data;
  int32_t* ip;
  Real* w;
};

FftBuffers real_buffers = {0, nullptr, nullptr, nullptr};
FftBuffers complex_buffers = {0, nullptr, nullptr, nullptr};

void release(FftBuffers& b) {
  free_aligned(b.data);
  free_aligned(b.ip);
  free_aligned(b.w);
  b = FftBuffers{0, nullptr, nullptr, nullptr};
}

// Buffers for size n; a changed size drops the old ones and the tables.
FftBuffers& take(FftBuffers& b, uint32_t n, size_t data_reals, size_t ints, size_t table_reals) {
  if (b.size == n) return b;
  release(b);
  b.data = static_cast<Real*>(allocate_aligned(data_reals * sizeof(Real)));
  b.ip = static_cast<int32_t*>(allocate_aligned(ints * sizeof(int32_t)));
  b.w = static_cast<Real*>(allocate_aligned(table_reals * sizeof(Real)));
  if (b.data == nullptr || b.ip == nullptr || b.w == nullptr) {
    release(b);
    raise_error(kOutOfMemory);
  }
  b.ip[0] = 0;
  b.ip[1] = 0;
  b.size = n;
  return b;
}

// The piece of x that a segment transform reads, zero-padded to size.
RealVector* padded_piece(const RealVector* x, uint32_t offset, uint32_t count, uint32_t size) {
  return real_vector_slice_padded(x, offset, count, size);
}

ComplexVector* transform_of_real(RealVector* re, uint32_t n) {
  ComplexVector* in = wrap(re, real_vector_new(re->count));
  ComplexVector* out = complex_vector_new(n);
  complex_fft(in, out, n, 0);
  complex_vector_free(in);
  return out;
}

RealVector* spectrum_64k(const RealVector* x, bool magnitude) {
  const uint32_t n = 65536;
  ComplexVector* spectrum = transform_of_real(real_vector_slice_padded(x, 0, n, n), n);
  RealVector* result = magnitude ? complex_vector_abs(spectrum) : real_vector_copy(spectrum->re);
  complex_vector_free(spectrum);
  return result;
}

}  // namespace

ComplexVector* complex_vector_new(uint32_t n) {
  ComplexVector* z = new_record();
  z->re = real_vector_new(n);
  z->im = real_vector_new(n);
  return z;
}

ComplexVector* complex_vector_new_unset(uint32_t n) {
  ComplexVector* z = new_record();
  z->re = real_vector_new_unset(n);
  z->im = real_vector_new_unset(n);
  return z;
}

ComplexVector* complex_vector_zeros(uint32_t n) {
  ComplexVector* z = complex_vector_new(n);
  real_vector_clear(z->re);
  real_vector_clear(z->im);
  return z;
}

void complex_vector_free(ComplexVector* z) {
  if (z == nullptr) return;
  real_vector_free(&z->re);
  real_vector_free(&z->im);
  delete z;
}

ComplexVector* complex_vector_copy(const ComplexVector* z) {
  ComplexVector* c = new_record();
  c->re = real_vector_copy(z->re);
  c->im = real_vector_copy(z->im);
  return c;
}

ComplexVector* complex_vector_from_real(const RealVector* x) {
  ComplexVector* z = new_record();
  z->re = real_vector_copy(x);
  z->im = real_vector_new(x->count);
  return z;
}

ComplexVector* complex_vector_add(const ComplexVector* a, const ComplexVector* b) {
  ComplexVector* z = new_record();
  z->re = real_vector_add(a->re, b->re);
  z->im = real_vector_add(a->im, b->im);
  return z;
}

void complex_vector_add_in_place(ComplexVector* a, const ComplexVector* b) {
  real_vector_add_in_place(a->re, b->re);
  real_vector_add_in_place(a->im, b->im);
}

ComplexVector* complex_vector_slice(const ComplexVector* z, uint32_t offset, uint32_t count) {
  ComplexVector* s = new_record();
  s->re = real_vector_slice(z->re, offset, count);
  s->im = real_vector_slice(z->im, offset, count);
  return s;
}

ComplexVector* complex_vector_tail(const ComplexVector* z, uint32_t n) {
  ComplexVector* t = new_record();
  t->re = real_vector_tail(z->re, n);
  t->im = real_vector_tail(z->im, n);
  return t;
}

ComplexVector* complex_vector_padded(const ComplexVector* z, uint32_t n) {
  ComplexVector* p = new_record();
  p->re = real_vector_padded(z->re, n);
  p->im = real_vector_padded(z->im, n);
  return p;
}

void complex_vector_copy_into(ComplexVector* a, const ComplexVector* b, uint32_t offset) {
  real_vector_copy_into_at(a->re, b->re, offset);
  real_vector_copy_into_at(a->im, b->im, offset);
}

void complex_vector_add_at(ComplexVector* a, const ComplexVector* b, uint32_t offset) {
  const uint32_t la = length_of(a), lb = length_of(b);
  if (offset >= la) return;
  const uint32_t n = min_unsigned(min_unsigned(la, lb), la - offset);
  Real* __restrict ar = a->re->data + offset;
  Real* __restrict ai = a->im->data + offset;
  const Real* br = b->re->data;
  const Real* bi = b->im->data;
  for (uint32_t i = 0; i < n; ++i) {
    ar[i] += br[i];
    ai[i] += bi[i];
  }
}

ComplexVector* complex_vector_mul(const ComplexVector* a, const ComplexVector* b) {
  if (length_of(a) != length_of(b)) return nullptr;
  ComplexVector* z = complex_vector_copy(a);
  complex_vector_mul_in_place(z, b);
  return z;
}

void complex_vector_mul_in_place(ComplexVector* a, const ComplexVector* b) {
  const uint32_t n = length_of(a);
  if (n == 0 || n != length_of(b)) return;
  Real* __restrict ar = a->re->data;
  Real* __restrict ai = a->im->data;
  const Real* br = b->re->data;
  const Real* bi = b->im->data;
  for (uint32_t i = 0; i < n; ++i) {
    const Real r = ar[i] * br[i] - ai[i] * bi[i];
    ai[i] = ar[i] * bi[i] + ai[i] * br[i];
    ar[i] = r;
  }
}

void complex_vector_mul_real_in_place(ComplexVector* z, const RealVector* r) {
  const uint32_t n = min_unsigned(length_of(z), r->count);
  for (uint32_t i = 0; i < n; ++i) {
    z->re->data[i] *= r->data[i];
    z->im->data[i] *= r->data[i];
  }
}

void complex_vector_scale_in_place(ComplexVector* z, Real k) {
  real_vector_scale_in_place(z->re, k);
  real_vector_scale_in_place(z->im, k);
}

RealVector* complex_vector_abs(const ComplexVector* z) {
  const uint32_t n = length_of(z);
  RealVector* m = real_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) m->data[i] = std::sqrt(z->re->data[i] * z->re->data[i] + z->im->data[i] * z->im->data[i]);
  return m;
}

void complex_vector_abs_in_place(ComplexVector* z) {
  const uint32_t n = length_of(z);
  for (uint32_t i = 0; i < n; ++i) {
    z->re->data[i] = std::sqrt(z->re->data[i] * z->re->data[i] + z->im->data[i] * z->im->data[i]);
    z->im->data[i] = 0;
  }
}

namespace {

// The packed spectrum of x[start ...] as real_fft_segment describes it, in
// the real wrapper's buffer.
const Real* packed_segment_spectrum(const RealVector* x, uint32_t start, uint32_t count, int reverse, uint32_t n) {
  FftBuffers& b = take(real_buffers, n, n, n / 2 < 2 ? 2 : n / 2, n / 2);
  Real* a = b.data;
  const uint32_t length = x->count;
  const uint32_t piece = min_unsigned(count, n);  // never more than the buffer holds
  uint32_t filled = 0;
  if (!reverse) {
    // read straight from x in the transform's first pass
    const uint32_t taken = start < length ? min_unsigned(piece, length - start) : 0;
    fft_real_from(n, taken > 0 ? x->data + start : x->data, taken, a, b.ip, b.w);
    return a;
  }
  if (piece > 0 && length > 0 && start < length) {
    const uint64_t end = static_cast<uint64_t>(start) + piece - 1;
    const uint32_t last = end < length ? static_cast<uint32_t>(end) : length - 1;
    filled = last - start + 1;
    const Real* src = x->data + last;
    for (uint32_t i = 0; i < filled; ++i) a[i] = *(src - i);
  }
  for (uint32_t i = filled; i < n; ++i) a[i] = 0;
  fft_real_inplace(n, +1, a, b.ip, b.w);
  return a;
}

}  // namespace

namespace {

// Bins 0 .. n/2 of a packed spectrum into out.
void unpack_lower_bins(const Real* a, ComplexVector* out, uint32_t n) {
  Real* __restrict re = out->re->data;
  Real* __restrict im = out->im->data;
  const uint32_t half = n / 2;
  re[0] = a[0];
  im[0] = 0;
  re[half] = a[1];
  im[half] = 0;
  for (uint32_t k = 1; k < half; ++k) {
    re[k] = a[2 * k];
    im[k] = a[2 * k + 1];
  }
}

}  // namespace

void real_fft_segment_half(const RealVector* x, uint32_t start, uint32_t count, ComplexVector* out, uint32_t n) {
  if (!is_fft_size(n) || length_of(out) < n / 2 + 1) raise_error(kInvalidSizeOrTable);
  unpack_lower_bins(packed_segment_spectrum(x, start, count, 0, n), out, n);
}

void real_fft_segment(const RealVector* x, uint32_t start, uint32_t count, int reverse, ComplexVector* out,
                      uint32_t n) {
  if (!is_fft_size(n) || length_of(out) < n) raise_error(kInvalidSizeOrTable);
  const Real* a = packed_segment_spectrum(x, start, count, reverse, n);
  unpack_lower_bins(a, out, n);
  Real* __restrict re = out->re->data;
  Real* __restrict im = out->im->data;
  for (uint32_t k = 1; k < n / 2; ++k) {
    re[n - k] = a[2 * k];
    im[n - k] = -a[2 * k + 1];
  }
}

void complex_fft(const ComplexVector* in, ComplexVector* out, uint32_t n, int inverse) {
  if (!is_fft_size(n) || n > length_of(in) || length_of(out) < n) raise_error(kInvalidSizeOrTable);
  FftBuffers& b = take(complex_buffers, n, 2 * static_cast<size_t>(n), n, n / 2);
  Real* __restrict a = b.data;
  // the interleaving copy rides on the transform's first pass
  fft_complex_from_split(2 * n, inverse ? -1 : +1, in->re->data, in->im->data, a, b.ip, b.w);
  Real* out_re = out->re->data;
  Real* out_im = out->im->data;
  if (inverse) {
    const Real scale = static_cast<Real>(1) / static_cast<Real>(n);
    for (uint32_t k = 0; k < n; ++k) {
      out_re[k] = a[2 * k] * scale;
      out_im[k] = a[2 * k + 1] * scale;
    }
  } else {
    for (uint32_t k = 0; k < n; ++k) {
      out_re[k] = a[2 * k];
      out_im[k] = a[2 * k + 1];
    }
  }
}

const Real* complex_fft_split_work(const Real* re, const Real* im, uint32_t n, int inverse) {
  if (!is_fft_size(n)) raise_error(kInvalidSizeOrTable);
  FftBuffers& b = take(complex_buffers, n, 2 * static_cast<size_t>(n), n, n / 2);
  fft_complex_from_split(2 * n, inverse ? -1 : +1, re, im, b.data, b.ip, b.w);
  return b.data;
}

void fft_filter_block_add(const RealVector* x, uint32_t start, uint32_t count, const ComplexVector* h, uint32_t n,
                          int64_t base, Real* out_re, Real* out_im, uint32_t out_count, uint32_t* written) {
  if (!is_fft_size(n) || length_of(h) < n) raise_error(kInvalidSizeOrTable);
  const Real* s = packed_segment_spectrum(x, start, count, 0, n);
  Real* __restrict p = complex_fft_work(n);
  const Real* __restrict hr = h->re->data;
  const Real* __restrict hi = h->im->data;
  const uint32_t half = n / 2;
  // the products complex_fft would get from real_fft_segment's full spectrum
  // (the same operations, so the same values), straight into its layout
  auto product = [&](uint32_t k, Real sr, Real si) {
    p[2 * k] = sr * hr[k] - si * hi[k];
    p[2 * k + 1] = sr * hi[k] + si * hr[k];
  };
  const Real zero = 0;
  product(0, s[0], zero);
  if (half > 0) product(half, s[1], zero);
  for (uint32_t k = 1; k < half; ++k) product(k, s[2 * k], s[2 * k + 1]);
  for (uint32_t k = half + 1; k < n; ++k) product(k, s[2 * (n - k)], -s[2 * (n - k) + 1]);
  complex_fft_work_inverse_add(n, base, out_re, out_im, out_count, written);
}

Real* complex_fft_work(uint32_t n) {
  if (!is_fft_size(n)) raise_error(kInvalidSizeOrTable);
  return take(complex_buffers, n, 2 * static_cast<size_t>(n), n, n / 2).data;
}

namespace {

SNVL_KERNEL void add_scaled_part_kernel(Real* __restrict out, const Real* __restrict p, uint32_t count,
                                        Real scale, bool assign) {
  const Real zero = 0;  // see add_scaled_part
  if (assign) {
    for (uint32_t k = 0; k < count; ++k) out[k] = p[2 * k] * scale + zero;
  } else {
    for (uint32_t k = 0; k < count; ++k) out[k] += p[2 * k] * scale;
  }
}

}  // namespace

void add_scaled_part(Real* out, const Real* p, uint32_t count, Real scale, bool assign) {
  run_kernel<add_scaled_part_kernel>(out, p, count, scale, assign);
}

namespace {

// The inverse transform in the work buffer, with 1/n, added into the outputs
// as fft_filter_block_add describes.
void add_inverse(const Real* __restrict p, uint32_t n, int64_t base, Real* out_re, Real* out_im, uint32_t out_count,
                 uint32_t* written) {
  const Real scale = static_cast<Real>(1) / static_cast<Real>(n);
  const int64_t k0 = base < 0 ? -base : 0;
  int64_t k1 = static_cast<int64_t>(out_count) - base;
  if (k1 > n) k1 = n;
  if (k1 <= k0) return;
  int64_t fresh = k1;  // from here on assigned rather than added
  if (written != nullptr) {
    const int64_t done = *written;
    for (int64_t i = done; i < base + k0; ++i) {  // a gap before this block's first sample
      out_re[i] = 0;
      if (out_im != nullptr) out_im[i] = 0;
    }
    fresh = done - base < k0 ? k0 : done - base < k1 ? done - base : k1;
    if (base + k1 > done) *written = static_cast<uint32_t>(base + k1);
  }
  for (uint32_t part = 0; part < (out_im != nullptr ? 2 : 1); ++part) {
    Real* out = part == 0 ? out_re : out_im;
    add_scaled_part(out + base + k0, p + 2 * k0 + part, static_cast<uint32_t>(fresh - k0), scale, false);
    add_scaled_part(out + base + fresh, p + 2 * fresh + part, static_cast<uint32_t>(k1 - fresh), scale, true);
  }
}

}  // namespace

void complex_fft_work_inverse_add(uint32_t n, int64_t base, Real* out_re, Real* out_im, uint32_t out_count,
                                  uint32_t* written) {
  if (complex_buffers.size != n) raise_error(kInvalidSizeOrTable);
  Real* __restrict p = complex_buffers.data;
  fft_complex_inplace(2 * n, -1, p, complex_buffers.ip, complex_buffers.w);
  add_inverse(p, n, base, out_re, out_im, out_count, written);
}

void complex_fft_product_inverse_add(uint32_t n, const Real* sr, const Real* si, const Real* hr, const Real* hi,
                                     uint32_t count, int64_t base, Real* out_re, Real* out_im, uint32_t out_count,
                                     uint32_t* written) {
  if (!is_fft_size(n)) raise_error(kInvalidSizeOrTable);
  FftBuffers& b = take(complex_buffers, n, 2 * static_cast<size_t>(n), n, n / 2);
  fft_complex_from_product(2 * n, -1, sr, si, hr, hi, count, b.data, b.ip, b.w);
  add_inverse(b.data, n, base, out_re, out_im, out_count, written);
}

ComplexVector* complex_fft_new(const ComplexVector* z, uint32_t n) {
  if (!is_fft_size(n) || n > length_of(z)) raise_error(kInvalidSizeOrTable);
  ComplexVector* out = complex_vector_new(n);
  complex_fft(z, out, n, 0);
  return out;
}

ComplexVector* complex_ifft_new(const ComplexVector* z, uint32_t n) {
  if (!is_fft_size(n) || n > length_of(z)) raise_error(kInvalidSizeOrTable);
  ComplexVector* out = complex_vector_new(n);
  complex_fft(z, out, n, 1);
  return out;
}

ComplexVector* segment_fft(const RealVector* x, uint32_t offset, uint32_t count, uint32_t n) {
  if (n < count) return nullptr;
  if (!is_fft_size(n)) raise_error(kInvalidSizeOrTable);
  RealVector* piece = padded_piece(x, offset, count, n);
  if (piece == nullptr) return nullptr;  // offset past the end
  return transform_of_real(piece, n);
}

ComplexVector* segment_fft_windowed(const RealVector* x, const RealVector* window, uint32_t offset, uint32_t count,
                                    uint32_t n) {
  if (n < count) return nullptr;
  if (!is_fft_size(n)) raise_error(kInvalidSizeOrTable);
  RealVector* piece = padded_piece(x, offset, count, n);
  if (piece == nullptr) return nullptr;
  real_vector_mul_in_place(piece, window);
  return transform_of_real(piece, n);
}

void segment_fft_windowed_into(const RealVector* x, ComplexVector* out, const RealVector* window, uint32_t offset,
                               uint32_t count, uint32_t n) {
  if (n < count) return;
  ComplexVector* spectrum = segment_fft_windowed(x, window, offset, count, n);
  if (spectrum == nullptr) return;
  complex_vector_copy_into(out, spectrum, 0);
  complex_vector_free(spectrum);
}

RealVector* spectrum_magnitude_64k(const RealVector* x) { return spectrum_64k(x, true); }

RealVector* spectrum_real_part_64k(const RealVector* x) { return spectrum_64k(x, false); }

uint32_t bit_reverse_bits(uint32_t v, uint32_t k) {
  uint32_t r = 0;
  for (uint32_t b = 0; b < k; ++b) r |= ((v >> b) & 1u) << (k - 1 - b);
  return r;
}

double fft_bin_frequency(uint32_t n, uint32_t k) {
  if (k >= n) return 0;
  if (k > n / 2) return -static_cast<double>(n - k) / n;
  return static_cast<double>(k) / n;
}

uint32_t log2_pow2(uint32_t n) {
  if (n <= 1) raise_error(kLogarithmOutOfDomain);
  uint32_t bit = 0;
  while (((n >> bit) & 1u) == 0) ++bit;
  return bit;
}

void fft_work_buffers_reset() {
  release(real_buffers);
  release(complex_buffers);
}

uint32_t real_fft_buffer_size() { return real_buffers.size; }
uint32_t complex_fft_buffer_size() { return complex_buffers.size; }
