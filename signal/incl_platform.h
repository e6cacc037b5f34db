// The few services that POSIX systems and Windows offer in different forms.
// Everything else in the tree uses only standard C++ and its C library, so
// this file pair is the one place that knows which system it is built for.
//
// - allocate_aligned / free_aligned: a block of at least `bytes` bytes (at
//   least one) whose address is a multiple of 64, or null when memory is
//   short. Such a block is released only by free_aligned: Windows keeps
//   aligned blocks apart from those of malloc.
// - run_program: runs the program at the path argv[0] (taken as it is, never
//   looked for in the search path) with the null-terminated argument list;
//   each argument arrives as one argument, whatever blanks, quotes or
//   backslashes it holds. Standard input is empty (the null device); standard
//   output and error are the caller's. Waits for the program and returns its
//   exit status, or -1 when it could not be started or did not end by itself.
// - same_existing_file: 1 when both paths name one existing file (also
//   through links or different spellings of the path), 0 otherwise.
#pragma once

#include <cstddef>

void* allocate_aligned(size_t bytes);
void free_aligned(void* block);

int run_program(const char* const* argv);

int same_existing_file(const char* a, const char* b);
