// Holds one registered vector and frees it when the holder goes out of scope,
// so that a function's working vectors need no hand-written free on each way
// out, a raised error included. The vector stays in its registry and is
// counted there like any other; the holder only decides when it is released.
// reset frees the vector early (where the peak memory depends on it) or swaps
// in the next one; take hands the vector to the caller, who then frees it.
// A holder cannot be copied; an absent (null) vector is harmless.
#pragma once

#include "incl_complex_func.h"
#include "incl_int_func.h"
#include "incl_real_func.h"

template <typename Vector, void (*release)(Vector**)>
class Held {
 public:
  explicit Held(Vector* v) : v_(v) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { release(&v_); }

  Vector* get() const { return v_; }
  Vector* operator->() const { return v_; }
  void reset(Vector* v = nullptr) {
    release(&v_);
    v_ = v;
  }
  Vector* take() {
    Vector* v = v_;
    v_ = nullptr;
    return v;
  }

 private:
  Vector* v_;
};

inline void complex_vector_release(ComplexVector** z) {
  complex_vector_free(*z);
  *z = nullptr;
}

using HeldRealVector = Held<RealVector, real_vector_free>;
using HeldIntVector = Held<IntVector, int_vector_free>;
using HeldComplexVector = Held<ComplexVector, complex_vector_release>;
