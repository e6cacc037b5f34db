// The path the vector kernels take. A kernel with a wide path (AVX2 on
// x86-64) keeps a plain one beside it; both do the same operations in the
// same order, so they give identical bits. The wide path is taken where the
// processor has AVX2 and FMA; tests can force the plain path, so that the
// claim is checked on any machine, whatever its processor would pick.
//
// Two kinds of kernel, one choice:
//  - a kernel written in plain C++ (SNVL_KERNEL, inlined into its caller) is
//    run through run_kernel<kernel>(args...), which calls a copy of it
//    compiled for AVX2 or the plain copy;
//  - a kernel written with AVX2 intrinsics (SNVL_WIDE_TARGET or
//    SNVL_WIDE_FMA_TARGET, under SNVL_WIDE_KERNELS) is called only while
//    wide_kernels() holds, its plain loop otherwise.
// The choice is process-wide and changes only through force_plain_kernels.
#pragma once

#include <utility>

// Forced into every caller, so that it is compiled for the caller's target.
#define SNVL_KERNEL inline __attribute__((always_inline))

#if defined(__x86_64__) && defined(__GNUC__)
#define SNVL_WIDE_KERNELS 1
// No FMA for kernels that the compiler vectorises: a fused multiply-add would
// round differently from the plain path.
#define SNVL_WIDE_TARGET __attribute__((target("avx2")))
#define SNVL_WIDE_FMA_TARGET __attribute__((target("avx2,fma")))
#if defined(__linux__)
// The compiled AVX2 copies of plain kernels; on Windows only the intrinsic
// kernels have a wide path, as they always had.
#define SNVL_WIDE_COPIES 1
#endif
#endif

// Whether the kernels take their wide path now. Set at start-up from the
// processor (false in a build without wide kernels).
extern bool wide_kernels_on;
inline bool wide_kernels() { return wide_kernels_on; }
// Whether this build on this processor has a wide path at all.
bool wide_kernels_available();
// true: every kernel takes its plain path; false: the best path again.
void force_plain_kernels(bool plain);
// The best path again (for the tests' reset of process-wide state).
void kernel_path_reset();

#ifdef SNVL_WIDE_COPIES
template <auto kernel, class... Args>
SNVL_WIDE_TARGET void wide_copy(Args&&... args) {
  kernel(std::forward<Args>(args)...);
}
#endif

// Runs kernel on the path in use.
template <auto kernel, class... Args>
SNVL_KERNEL void run_kernel(Args&&... args) {
#ifdef SNVL_WIDE_COPIES
  if (wide_kernels()) return wide_copy<kernel>(std::forward<Args>(args)...);
#endif
  kernel(std::forward<Args>(args)...);
}
