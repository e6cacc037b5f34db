// The sample and coefficient type of the signal library. The embedder is built
// with single precision (SNVL_REAL_FLOAT defined), the decoder with double
// precision; nothing else in the library knows which program it serves.
#pragma once

#ifdef SNVL_REAL_FLOAT
typedef float Real;
#else
typedef double Real;
#endif
