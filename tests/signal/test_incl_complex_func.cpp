/*
 * Checks transforms, complex vectors and block filtering against a slow double-precision DFT,
 * hand-worked values or the same steps done one by one. Inputs come from short literal lists or
 * from seeded noise, and failures inside the library arrive as a RaisedError whose code is
 * compared. Some tests assert exact live-vector counts and an initial FFT buffer size of zero,
 * while others leave vectors unfreed, so these assertions hold only when a test starts with an
 * empty registry and no FFT buffers.
 */
#include "incl_complex_func.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "incl_utils.h"
#include "test_random.h"
#include "test_vectors.h"

namespace {

using ComplexFunc = testing::Test;

// Takes a plain function pointer, so a lambda passed here cannot capture anything. A result of 0
// means that f returned normally, and vectors which f allocated before raising are not freed here.
uint32_t raised_code(void (*f)()) {
  try {
    f();
  } catch (const RaisedError& e) {
    return e.code;
  }
  return 0;
}

// Both parts draw in turn from one generator, so they hold different values. The caller owns the
// result.
ComplexVector* noise(uint32_t n, uint32_t seed) {
  ComplexVector* z = complex_vector_new(n);
  TestRandom random(seed);
  for (uint32_t i = 0; i < n; ++i) {
    z->re->data[i] = static_cast<Real>(random.centred());
    z->im->data[i] = static_cast<Real>(random.centred());
  }
  return z;
}

// Naive forward DFT (+1 exponent) of a real buffer.
std::vector<std::complex<double>> naive_dft(const std::vector<double>& x) {
  const size_t n = x.size();
  // The bins start at zero, which the summing below needs.
  std::vector<std::complex<double>> X(n);
  for (size_t k = 0; k < n; ++k) {
    // The exponential repeats after n steps, so j * k is reduced modulo n first to keep the angle
    // below one turn and the sine and cosine accurate. With n = 8, j = 3 and k = 5, 15 becomes 7
    // and the angle is 7/8 of a turn.
    for (size_t j = 0; j < n; ++j) X[k] += x[j] * std::polar(1.0, 2 * M_PI * double((j * k) % n) / double(n));
  }
  return X;
}

// The tolerance follows the width of Real. Tests multiply it by 10 or 100 where values are larger
// or rounding adds up over two transforms.
const double kTol = sizeof(Real) == 4 ? 2e-5 : 1e-12;

}  // namespace

// Sizes 0 and 1 are refused like 3 and 12; 2 is the smallest size that other tests here transform.
// A proper power of two is refused too when a vector is too short for it.
TEST_F(ComplexFunc, SizesThatAreNotPowersOfTwoRaise102) {
  EXPECT_EQ(raised_code([] {
              RealVector* x = real_vector_new(8);
              ComplexVector* out = complex_vector_new(8);
              real_fft_segment(x, 0, 1, 0, out, 0);
            }),
            102u);
  for (uint32_t n : {0u, 1u, 3u, 12u}) {
    SCOPED_TRACE(n);
    // The lambdas below cannot capture, but they may read a static local. The value is assigned
    // separately because an initialiser on the static would run in the first round only.
    static uint32_t size;
    size = n;
    EXPECT_EQ(raised_code([] {
                RealVector* x = real_vector_new(16);
                ComplexVector* out = complex_vector_new(16);
                real_fft_segment(x, 0, 1, 0, out, size);
              }),
              102u);
    EXPECT_EQ(raised_code([] {
                ComplexVector* z = complex_vector_new(16);
                complex_fft(z, z, size, 0);
              }),
              102u);
  }
  // larger than the input, or than the output can hold
  EXPECT_EQ(raised_code([] {
              // Here the input is too short: 4 elements for a transform of 8.
              ComplexVector* z = complex_vector_new(4);
              ComplexVector* out = complex_vector_new(8);
              complex_fft(z, out, 8, 0);
            }),
            102u);
  // Now the input is long enough and the output is the short one.
  EXPECT_EQ(raised_code([] {
              ComplexVector* z = complex_vector_new(8);
              ComplexVector* out = complex_vector_new(4);
              complex_fft(z, out, 8, 0);
            }),
            102u);
  EXPECT_EQ(raised_code([] {
              RealVector* x = real_vector_new(8);
              ComplexVector* out = complex_vector_new(4);
              real_fft_segment(x, 0, 8, 0, out, 8);
            }),
            102u);
  // The logarithm has its own code, 101, so the two kinds of refusal can be told apart.
  EXPECT_EQ(raised_code([] { log2_pow2(1); }), 101u);
  EXPECT_EQ(raised_code([] { log2_pow2(0); }), 101u);
}

// The buffer that is transformed, read back through a naive DFT of the
// expected buffer: zero padding, clipping and reversal.
TEST_F(ComplexFunc, RealFftSegmentTransformsThePaddedPiece) {
  // Row 2 takes 2, 3, 4 and reverses them to 4, 3, 2 before the zeros. A start of 3 leaves just 4
  // and 5 of the five requested samples, and a start equal to the length leaves nothing. With
  // count 9 and n = 4 the piece is cut to 1, 2, 3, 4 before it is reversed; reversing first would
  // give 5, 4, 3, 2.
  const struct {
    std::vector<double> x;
    uint32_t start, count;
    int reverse;
    uint32_t n;
    // An empty list stands for x itself, padded with zeros to n.
    std::vector<double> buffer;
  } cases[] = {
      {{1}, 0, 1, 0, 4, {1, 0, 0, 0}},
      {{1, 2, 3, 4, 5}, 1, 3, 1, 8, {4, 3, 2, 0, 0, 0, 0, 0}},
      {{1, 2, 3, 4, 5}, 3, 5, 0, 8, {4, 5, 0, 0, 0, 0, 0, 0}},
      {{1, 2, 3, 4, 5}, 3, 5, 1, 8, {5, 4, 0, 0, 0, 0, 0, 0}},
      {{1, 2, 3, 4, 5}, 5, 2, 0, 2, {0, 0}},
      {{1, 2, 3, 4, 5}, 0, 9, 0, 4, {1, 2, 3, 4}},  // never more than n samples
      {{1, 2, 3, 4, 5}, 0, 9, 1, 4, {4, 3, 2, 1}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 0, 17, 0, 32, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count << " reverse " << c.reverse);
    RealVector* x = vector_of(c.x);
    // Three spare elements follow the spectrum to show a write past n. The later comparison with
    // zero relies on a new vector being zeroed.
    ComplexVector* out = complex_vector_new(c.n + 3);
    real_fft_segment(x, c.start, c.count, c.reverse, out, c.n);
    std::vector<double> buffer = c.buffer;
    if (buffer.empty()) {
      buffer = c.x;
      buffer.resize(c.n, 0);
    }
    const auto want = naive_dft(buffer);
    // Bin 0 of the longest case is 1 + 2 + ... + 17 = 153, so the tolerance is wider than for
    // values near 1.
    for (uint32_t k = 0; k < c.n; ++k) {
      EXPECT_NEAR(out->re->data[k], want[k].real(), kTol * 100) << k;
      EXPECT_NEAR(out->im->data[k], want[k].imag(), kTol * 100) << k;
    }
    // the spectrum of a real input is Hermitian, and exactly so
    EXPECT_EQ(out->im->data[0], 0);
    // At bin n / 2 each factor is +1 or -1, so a real input leaves no imaginary part.
    EXPECT_EQ(out->im->data[c.n / 2], 0);
    // Bins 0 and n / 2 are their own mirror images and stay out of the loop. For n = 2 there are
    // no pairs at all.
    for (uint32_t k = 1; k < c.n / 2; ++k) {
      EXPECT_EQ(out->re->data[c.n - k], out->re->data[k]);
      EXPECT_EQ(out->im->data[c.n - k], -out->im->data[k]);
    }
    for (uint32_t k = c.n; k < c.n + 3; ++k) EXPECT_EQ(out->re->data[k], 0);  // nothing beyond n
    if (!c.reverse) {  // the lower half alone, bit for bit, and nothing above it
      ComplexVector* half = complex_vector_new(c.n + 3);
      // The half version takes no reverse argument, so just the unreversed cases can be compared.
      real_fft_segment_half(x, c.start, c.count, half, c.n);
      // The bound is inclusive: n = 8 gives the five bins 0 to 4, and 5 to 10 must stay zero.
      for (uint32_t k = 0; k <= c.n / 2; ++k) {
        EXPECT_EQ(half->re->data[k], out->re->data[k]) << k;
        EXPECT_EQ(half->im->data[k], out->im->data[k]) << k;
      }
      for (uint32_t k = c.n / 2 + 1; k < c.n + 3; ++k) EXPECT_EQ(half->re->data[k], 0) << k;
      complex_vector_free(half);
    }
  }
}

TEST_F(ComplexFunc, ComplexFftRoundTripAlsoInPlace) {
  // The range runs from the smallest accepted size to one with twelve halvings.
  for (uint32_t n : {2u, 8u, 64u, 4096u}) {
    SCOPED_TRACE(n);
    ComplexVector* z = noise(n + 5, n);  // only the first n elements take part
    ComplexVector* spectrum = complex_vector_new(n);
    complex_fft(z, spectrum, n, 0);
    // forward with +1: bin 1 of a unit at index 1 is exp(2 pi i / n)
    ComplexVector* back = complex_vector_copy(spectrum);
    // Input and output are the same vector here. The inverse must also divide by n, because the
    // result is compared with z without any scaling.
    complex_fft(back, back, n, 1);
    for (uint32_t i = 0; i < n; ++i) {
      // ASSERT stops at the first wrong element instead of reporting up to 4096 of them.
      ASSERT_NEAR(back->re->data[i], z->re->data[i], kTol * 10) << i;
      ASSERT_NEAR(back->im->data[i], z->im->data[i], kTol * 10) << i;
    }
  }
  // For n = 8 bin 1 is cos 45 + i sin 45, about 0.7071 in both parts. The positive imaginary part
  // fixes the sign of the exponent.
  ComplexVector* unit = complex_vector_new(8);
  unit->re->data[1] = 1;
  ComplexVector* spectrum = complex_fft_new(unit, 8);
  EXPECT_NEAR(spectrum->re->data[1], std::cos(2 * M_PI / 8), kTol);
  EXPECT_NEAR(spectrum->im->data[1], std::sin(2 * M_PI / 8), kTol);
  ComplexVector* back = complex_ifft_new(spectrum, 8);
  // The unit must return to index 1; using the forward transform again would put it at index 7.
  EXPECT_NEAR(back->re->data[1], 1, kTol);
  EXPECT_NEAR(back->re->data[2], 0, kTol);
}

TEST_F(ComplexFunc, WorkBuffersFollowTheSize) {
  // This holds only before the first real transform, so it has to stay ahead of the loop.
  EXPECT_EQ(real_fft_buffer_size(), 0u);
  RealVector* x = vector_of({1, -2, 3, 0.5, 7, 1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<double> padded(x->data, x->data + x->count);
  // alternating sizes rebuild buffers and tables every time, and stay right
  for (uint32_t n : {16u, 32u, 16u, 64u, 64u, 8u}) {
    SCOPED_TRACE(n);
    ComplexVector* out = complex_vector_new(n);
    real_fft_segment(x, 0, 8, 0, out, n);
    EXPECT_EQ(real_fft_buffer_size(), n);
    std::vector<double> buffer(padded.begin(), padded.begin() + 8);
    buffer.resize(n, 0);
    const auto want = naive_dft(buffer);
    for (uint32_t k = 0; k < n; ++k) ASSERT_NEAR(out->im->data[k], want[k].imag(), kTol * 100) << k;
    ComplexVector* back = complex_vector_new(n);
    complex_fft(out, back, n, 1);
    // The complex transform reports its buffer size separately from the real one.
    EXPECT_EQ(complex_fft_buffer_size(), n);
    for (uint32_t i = 0; i < n; ++i) ASSERT_NEAR(back->re->data[i], buffer[i], kTol * 100) << i;
    complex_vector_free(out);
    complex_vector_free(back);
  }
  // the buffers are not registered vectors
  EXPECT_EQ(real_vector_live_count(), 1u);
}

TEST_F(ComplexFunc, VectorsAreRegisteredPairs) {
  ComplexVector* z = complex_vector_new(5);
  // A pair counts as two real vectors, so 5 complex elements make 10 registered ones.
  EXPECT_EQ(real_vector_live_count(), 2u);
  EXPECT_EQ(real_vector_live_elements(), 10u);
  ComplexVector* zeros = complex_vector_zeros(3);
  EXPECT_EQ(zeros->im->data[2], 0);
  complex_vector_free(zeros);
  complex_vector_free(z);
  // Freeing null must be accepted and leave the counts alone.
  complex_vector_free(nullptr);
  EXPECT_EQ(real_vector_live_count(), 0u);

  RealVector* x = vector_of({1, 2, 3});
  ComplexVector* c = complex_vector_from_real(x);
  EXPECT_EQ(c->re->data[2], 3);
  EXPECT_EQ(c->im->count, 3u);
  EXPECT_EQ(c->im->data[2], 0);
  ComplexVector* copy = complex_vector_copy(c);
  // The copy needs parts of its own, or freeing one vector would invalidate the other.
  EXPECT_NE(copy->re, c->re);
  EXPECT_EQ(copy->re->data[1], 2);
}

TEST_F(ComplexFunc, SlicesClipAtTheEnd) {
  ComplexVector* z = noise(4, 1);
  const struct {
    uint32_t offset, count;
    bool present;
    // From 4 elements, offset 2 with count 5 leaves 2. An offset equal to the length gives parts
    // of length 0, whereas a larger one gives a pair whose parts are null.
    uint32_t length;
  } cases[] = {{2, 5, true, 2}, {4, 1, true, 0}, {5, 1, false, 0}, {0, 2, true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    ComplexVector* s = complex_vector_slice(z, c.offset, c.count);
    ASSERT_EQ(s->re != nullptr, c.present);
    ASSERT_EQ(s->im != nullptr, c.present);
    if (c.present) {
      EXPECT_EQ(s->re->count, c.length);
      if (c.length > 0) {
        EXPECT_EQ(s->im->data[0], z->im->data[c.offset]);
      }
    }
    // For offset 5 this frees a pair without parts, which must work too.
    complex_vector_free(s);
  }
  // The last 3 of 4 elements begin at index 1.
  ComplexVector* tail = complex_vector_tail(z, 3);
  EXPECT_EQ(tail->re->data[0], z->re->data[1]);
  ComplexVector* padded = complex_vector_padded(z, 6);
  EXPECT_EQ(padded->im->data[3], z->im->data[3]);
  EXPECT_EQ(padded->im->data[5], 0);
}

TEST_F(ComplexFunc, ElementWiseOperations) {
  ComplexVector* a = complex_vector_new(3);
  ComplexVector* b = complex_vector_new(3);
  for (uint32_t i = 0; i < 3; ++i) {
    a->re->data[i] = static_cast<Real>(i + 1);  // 1+2i, 2+3i, 3+4i
    a->im->data[i] = static_cast<Real>(i + 2);
    b->re->data[i] = 2;  // 2-i
    b->im->data[i] = -1;
  }
  ComplexVector* p = complex_vector_mul(a, b);
  EXPECT_EQ(p->re->data[0], 4);  // (1+2i)(2-i) = 4+3i
  EXPECT_EQ(p->im->data[0], 3);
  ComplexVector* longer = complex_vector_new(4);
  // Multiplication refuses different lengths, while the addition below settles for the shorter
  // one.
  EXPECT_EQ(complex_vector_mul(a, longer), nullptr);
  complex_vector_mul_in_place(a, longer);  // lengths differ: nothing
  EXPECT_EQ(a->re->data[0], 1);

  ComplexVector* sum = complex_vector_add(a, longer);
  EXPECT_EQ(sum->re->count, 3u);
  complex_vector_add_in_place(longer, a);
  EXPECT_EQ(longer->im->data[2], 4);
  EXPECT_EQ(longer->im->data[3], 0);
  // Elements 0 and 1 of a land on indexes 2 and 3, and element 2 is dropped. Index 3 was still
  // zero, so its real part becomes 2.
  complex_vector_add_at(longer, a, 2);  // only two fit
  EXPECT_EQ(longer->re->data[2], 3 + 1);
  EXPECT_EQ(longer->re->data[3], 2);
  // This overwrites instead of adding: index 3 held 2+3i and becomes 2-i, the first element of b.
  // The other two do not fit.
  complex_vector_copy_into(longer, b, 3);
  EXPECT_EQ(longer->re->data[3], 2);
  EXPECT_EQ(longer->im->data[3], -1);

  RealVector* r = vector_of({2, 3});
  // 2+3i times 3 gives 6+9i; the third element has no partner in r and stays as it was.
  complex_vector_mul_real_in_place(a, r);
  EXPECT_EQ(a->re->data[1], 6);
  EXPECT_EQ(a->im->data[1], 9);
  EXPECT_EQ(a->re->data[2], 3);  // beyond the shorter length
  complex_vector_scale_in_place(a, -1);
  EXPECT_EQ(a->im->data[0], -4);

  ComplexVector* m = complex_vector_new(1);
  m->re->data[0] = 3;
  m->im->data[0] = -4;
  RealVector* magnitude = complex_vector_abs(m);
  EXPECT_EQ(magnitude->data[0], 5);
  // The magnitude goes into the real part and the imaginary part is cleared.
  complex_vector_abs_in_place(m);
  EXPECT_EQ(m->re->data[0], 5);
  EXPECT_EQ(m->im->data[0], 0);
}

TEST_F(ComplexFunc, SegmentConveniences) {
  RealVector* x = vector_of({1, 2, 3, 4, 5, 6});
  // Unlike real_fft_segment, which cuts the piece to n, this returns null when count exceeds n.
  EXPECT_EQ(segment_fft(x, 0, 5, 4), nullptr);  // n < count
  ComplexVector* s = segment_fft(x, 4, 4, 4);    // (5, 6, 0, 0)
  const auto want = naive_dft({5, 6, 0, 0});
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(s->re->data[k], want[k].real(), kTol);
    EXPECT_NEAR(s->im->data[k], want[k].imag(), kTol);
  }
  RealVector* window = vector_of({0.5, 2, 1, 1});
  // The window is indexed from the start of the piece, not of x: 2 * 0.5 = 1 and 3 * 2 = 6.
  ComplexVector* sw = segment_fft_windowed(x, window, 1, 2, 4);  // (1, 6, 0, 0)
  const auto want_w = naive_dft({1, 6, 0, 0});
  ComplexVector* into = complex_vector_new(5);
  segment_fft_windowed_into(x, into, window, 1, 2, 4);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(sw->im->data[k], want_w[k].imag(), kTol);
    EXPECT_NEAR(into->im->data[k], want_w[k].imag(), kTol);
  }

  // The tone makes exactly 1000 turns in 65536 samples, so it falls on one bin and its mirror
  // image, each of size 65536 / 2 = 32768, and bin 999 stays near zero. The vector is longer than
  // the transform, and the result must still have 65536 elements.
  RealVector* tone = real_vector_new(70000);
  for (uint32_t i = 0; i < tone->count; ++i) tone->data[i] = static_cast<Real>(std::cos(2 * M_PI * 1000.0 * i / 65536));
  RealVector* magnitude = spectrum_magnitude_64k(tone);
  RealVector* real_part = spectrum_real_part_64k(tone);
  ASSERT_EQ(magnitude->count, 65536u);
  EXPECT_NEAR(magnitude->data[1000], 32768, 0.05);
  EXPECT_NEAR(magnitude->data[65536 - 1000], 32768, 0.05);
  EXPECT_NEAR(real_part->data[1000], 32768, 0.05);
  EXPECT_NEAR(magnitude->data[999], 0, 0.05);
}

TEST(ComplexHelpers, BitsBinsAndLogarithms) {
  EXPECT_EQ(bit_reverse_bits(1, 3), 4u);
  EXPECT_EQ(bit_reverse_bits(6, 3), 3u);
  // The lowest four bits of 0xF1 are 0001, which reverse to 1000, or 8.
  EXPECT_EQ(bit_reverse_bits(0xF1, 4), 8u);  // only the lowest k bits
  EXPECT_EQ(fft_bin_frequency(8, 0), 0);
  // Half the sampling rate keeps its positive sign; later bins wrap to (k - n) / n, so bin 5 of 8
  // gives -3/8 and bin 8 gives 0.
  EXPECT_EQ(fft_bin_frequency(8, 4), 0.5);
  EXPECT_EQ(fft_bin_frequency(8, 5), -3.0 / 8);
  EXPECT_EQ(fft_bin_frequency(8, 8), 0);
  EXPECT_EQ(fft_bin_frequency(7, 4), -3.0 / 7);
  EXPECT_EQ(log2_pow2(2), 1u);
  EXPECT_EQ(log2_pow2(65536), 16u);
  // 12 is not a power of two yet raises nothing. The result is the position of its lowest set bit,
  // 2, rather than the rounded-down logarithm 3.
  EXPECT_EQ(log2_pow2(12), 2u);
}

// fft_filter_block_add against real_fft_segment, the product, complex_fft and
// the additions done one by one (bit for bit), for blocks that start before
// the output, run past its end or leave a gap; once added into zeroed outputs
// and once assigned into unset ones through the written prefix.
TEST_F(ComplexFunc, FilterBlockAddMatchesTheStepsOneByOne) {
  struct Block {
    // Signed, because a block may begin before the first output element.
    uint32_t start;
    int64_t base;
  };
  const struct Case {
    uint32_t n, count, out_count;
    bool with_im;
    std::vector<Block> blocks;
  } cases[] = {
      {64, 40, 150, true, {{0, -10}, {40, 30}, {80, 70}, {120, 110}}},  // overlapping, the last cut short
      {64, 40, 150, false, {{0, 5}, {40, 45}}},                          // a gap before the first, a tail after
      {16, 16, 40, true, {{0, 0}, {10, 30}, {20, 60}}},                  // a gap between, a block past the end
      {256, 200, 100, true, {{0, -300}, {0, -50}}},                       // wholly before, then clipped
  };
  ComplexVector* x = noise(300, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " blocks " << c.blocks.size());
    ComplexVector* h = noise(c.n, c.n);
    ComplexVector* want = complex_vector_zeros(c.out_count);
    ComplexVector* added = complex_vector_zeros(c.out_count);
    ComplexVector* assigned = complex_vector_new(c.out_count);
    // NaN marks what has not been set: adding to such an element, or skipping it inside the
    // prefix, would leave a NaN that the final comparison finds.
    for (uint32_t i = 0; i < c.out_count; ++i) assigned->re->data[i] = assigned->im->data[i] = NAN;
    // One counter serves both parts and is carried from block to block.
    uint32_t written = 0;
    ComplexVector* block = complex_vector_new(c.n);
    for (const Block& b : c.blocks) {
      real_fft_segment(x->re, b.start, c.count, 0, block, c.n);
      complex_vector_mul_in_place(block, h);
      complex_fft(block, block, c.n, 1);
      for (uint32_t k = 0; k < c.n; ++k) {
        // The sum is formed in 64 signed bits, so positions before the output really are negative
        // and can be skipped.
        const int64_t p = b.base + k;
        if (p < 0 || p >= c.out_count) continue;
        want->re->data[p] += block->re->data[k];
        if (c.with_im) want->im->data[p] += block->im->data[k];
      }
      // Without a counter the block is added to what is there, which is why this output starts at
      // zero.
      fft_filter_block_add(x->re, b.start, c.count, h, c.n, b.base, added->re->data,
                           c.with_im ? added->im->data : nullptr, c.out_count, nullptr);
      fft_filter_block_add(x->re, b.start, c.count, h, c.n, b.base, assigned->re->data,
                           c.with_im ? assigned->im->data : nullptr, c.out_count, &written);
    }
    // Elements after the prefix are left to the caller. Gaps inside it get no help here, so the
    // function itself has to zero them.
    for (uint32_t i = written; i < c.out_count; ++i) assigned->re->data[i] = assigned->im->data[i] = 0;
    // Without an imaginary output those elements are still NaN, while the expected vector has
    // zeros there.
    if (!c.with_im) {
      for (uint32_t i = 0; i < c.out_count; ++i) assigned->im->data[i] = 0;
    }
    const size_t bytes = c.out_count * sizeof(Real);
    // Comparing bytes also tells -0 from +0, so assigning must give the same bits as adding the
    // value to zero.
    EXPECT_EQ(0, std::memcmp(want->re->data, added->re->data, bytes));
    EXPECT_EQ(0, std::memcmp(want->im->data, added->im->data, bytes));
    EXPECT_EQ(0, std::memcmp(want->re->data, assigned->re->data, bytes));
    EXPECT_EQ(0, std::memcmp(want->im->data, assigned->im->data, bytes));
    for (ComplexVector* z : {h, want, added, assigned, block}) complex_vector_free(z);
  }
  complex_vector_free(x);
}
