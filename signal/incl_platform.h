// The few file and process services whose form depends on the system. This
// is the POSIX implementation.
//
// - create_file_exclusively: a new empty file under a name that no entry
//   (file, folder or link) holds yet, open for binary writing with the usual
//   permissions; null when it cannot be made, *name_taken telling whether the
//   name was already in use.
// - copy_permissions: gives an open file the permissions of the regular file
//   at model (nothing when model is none).
// - replace_file: renames from over to, replacing the entry named to (a link
//   there is replaced, not followed); 0 on success.
// - path_kind: what an entry is, looked at without following a link.
// - link_target: the file that a link leads to, or the path itself when it
//   is no link or leads nowhere.
// - same_existing_file: 1 when both paths name one existing file (also
//   through links or different spellings of the path), 0 otherwise.
// - process_id: this process's number.
// - usable_memory_bytes: physical memory and swap together, or the
//   address-space limit when one is set and lower; 0 when unknown.
// - Termination: when the process is stopped by SIGTERM, SIGINT or SIGHUP,
//   the child named by end_child_on_termination is ended and waited for,
//   every file named by remove_on_termination is removed, and the process
//   then ends by the same signal. Up to kTerminationFiles files at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

FILE* create_file_exclusively(const char* path, bool* name_taken);
void copy_permissions(FILE* file, const char* model);
int replace_file(const char* from, const char* to);

enum PathKind { kPathMissing, kPathRegular, kPathLink, kPathOther };
PathKind path_kind(const char* path);
std::string link_target(const char* path);

int same_existing_file(const char* a, const char* b);
long process_id();
uint64_t usable_memory_bytes();

constexpr int kTerminationFiles = 4;
void remove_on_termination(const char* path);  // longer paths are not kept
void forget_on_termination(const char* path);
void end_child_on_termination(long pid);  // 0: none
