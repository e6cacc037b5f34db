// Files written whole under a name of their own beside their target and
// renamed over it only when complete: a full disk, a size limit or a stopped
// run leave the old file as it was, and two runs never share a half-written
// file.
//
// The new file is created exclusively (never through an existing name or a
// link planted under it) as "<target>.<pid>.<n>.part". On failure it is
// removed and the target is untouched.
//
// kReplaceEntry renames over the target's own directory entry: a link found
// under the name is replaced, never followed (cache files). kFollowTarget
// replaces the file that a link points to, and writes in place into a target
// that is no regular file (a device or a pipe), as the user named it (outputs).
#pragma once

#include <cstdio>
#include <string>

enum ReplaceMode { kReplaceEntry, kFollowTarget };

struct FileReplacement {
  FILE* stream = nullptr;
  std::string target;     // what the file becomes
  std::string temporary;  // empty when writing in place
};

// Opens the stream; false (nothing created) when no file can be made.
bool replacement_begin(FileReplacement* r, const char* target, ReplaceMode mode);

// Closes the stream; when complete is true and every byte reached the file,
// renames it over the target and returns true. Otherwise removes the new
// file and returns false.
bool replacement_finish(FileReplacement* r, bool complete);
