// The few memory, file and process services whose form depends on the
// system: POSIX or Windows. Everything else in the tree uses only standard
// C++ and its C library, so this file pair is the one place that knows which
// system it is built for.
//
// - allocate_aligned / free_aligned: a block of at least `bytes` bytes (at
//   least one) whose address is a multiple of 64, or null when memory is
//   short. Such a block is released only by free_aligned: Windows keeps
//   aligned blocks apart from those of malloc.
// - prefer_huge_pages: asks for huge pages behind the whole 2 MB pages of a
//   large block, where the system allows it (Linux): memory the run touches
//   first then costs one fault per 2 MB in place of 512. A hint only; nothing
//   changes when it is refused.
// - reserve_heap: grows the heap at once to hold `bytes` and asks for huge
//   pages behind all of it before anything is written there (glibc on Linux;
//   elsewhere nothing). Meant for a run that keeps large blocks in the heap
//   and never trims it: its vectors then fault 2 MB at a time from end to end,
//   where a hint given after malloc has written a block's headers leaves 4 KB
//   pages around the block's ends. Nothing changes when it is refused.
// - keep_freed_memory: blocks below block_bytes stay in the heap when freed,
//   and up to top_bytes of free memory at its top, for the next allocations
//   (glibc; elsewhere nothing changes). Blocks made and dropped by the
//   thousand then cost no page faults each time.
// - return_freed_memory: hands the free memory that the heap keeps back to
//   the system (glibc; elsewhere nothing).
// - run_program: runs the program at the path argv[0] (taken as it is, never
//   looked for in the search path; on Windows ".exe" may be left out) with
//   the null-terminated argument list; each argument arrives as one argument,
//   whatever blanks, quotes or backslashes it holds. Standard input is empty
//   (the null device); standard output and error are the caller's. Waits for
//   the program and returns its exit status, or -1 when it could not be
//   started or did not end by itself. A run that is stopped meanwhile ends
//   the program first (see Termination).
// - windows_command_line: the command line that hands the arguments to a
//   Windows program unchanged, as its C runtime splits the line again. Made
//   on every system (so that it can be checked anywhere), used on Windows.
// - create_file_exclusively: a new empty file under a name that no entry
//   (file, folder or link) holds yet, open for binary writing with the usual
//   permissions; null when it cannot be made, *name_taken telling whether the
//   name was already in use.
// - copy_permissions: gives an open file the permissions of the regular file
//   at model (nothing when model is none). Windows files take their access
//   rights from their folder, so there it does nothing.
// - replace_file: renames from over to, replacing the entry named to (a link
//   there is replaced, not followed); 0 on success.
// - stream_is_folder: 1 when the open stream reads a folder (POSIX opens
//   folders for reading; they hold no bytes to read), 0 otherwise.
// - path_kind: what an entry is, looked at without following a link.
// - link_target: the file that a link leads to, or the path itself when it
//   is no link or leads nowhere.
// - same_existing_file: 1 when both paths name one existing file (also
//   through links or different spellings of the path), 0 otherwise.
// - process_id: this process's number.
// - usable_memory_bytes: physical memory and swap together (Windows: the
//   commit limit), or the address-space limit when one is set and lower; 0
//   when unknown.
// - Termination: when the process is stopped (POSIX: SIGTERM, SIGINT or
//   SIGHUP; Windows: Ctrl-C, Ctrl-Break or the console closing), the program
//   that run_program waits for is ended and waited for, every file named by
//   remove_on_termination is removed, and the process then ends as it would
//   have without this. Up to kTerminationFiles files at once. On Windows a
//   run that is killed outright still ends its program, which runs in a job
//   that closes with the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

void* allocate_aligned(size_t bytes);
void free_aligned(void* block);
void prefer_huge_pages(void* data, size_t bytes);
void reserve_heap(size_t bytes);
void keep_freed_memory(size_t block_bytes, size_t top_bytes);
void return_freed_memory();

int run_program(const char* const* argv);
std::string windows_command_line(const char* const* argv);

FILE* create_file_exclusively(const char* path, bool* name_taken);
void copy_permissions(FILE* file, const char* model);
int replace_file(const char* from, const char* to);

int stream_is_folder(FILE* stream);
enum PathKind { kPathMissing, kPathRegular, kPathLink, kPathOther };
PathKind path_kind(const char* path);
std::string link_target(const char* path);

int same_existing_file(const char* a, const char* b);
long process_id();
uint64_t usable_memory_bytes();

constexpr int kTerminationFiles = 4;
void remove_on_termination(const char* path);  // longer paths are not kept
void forget_on_termination(const char* path);
