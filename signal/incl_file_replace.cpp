#include "incl_file_replace.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "incl_platform.h"

namespace {

// The process number keeps runs apart; n, files of one run.
std::string part_name(const std::string& target, unsigned n) {
  return target + "." + std::to_string(process_id()) + "." + std::to_string(n) + ".part";
}

}  // namespace

bool replacement_begin(FileReplacement* r, const char* target, ReplaceMode mode) {
  *r = FileReplacement{};
#ifdef SIGXFSZ
  // Past a file-size limit a write then fails (and is reported) instead of
  // ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  r->target = mode == kFollowTarget ? link_target(target) : target;
  if (mode == kFollowTarget && path_kind(r->target.c_str()) == kPathOther) {
    r->stream = std::fopen(r->target.c_str(), "wb");
    return r->stream != nullptr;
  }
  for (unsigned n = 0; n < 1000; ++n) {
    const std::string name = part_name(r->target, n);
    bool taken = false;
    r->stream = create_file_exclusively(name.c_str(), &taken);
    if (!r->stream && taken) continue;
    if (!r->stream) return false;
    // A replaced file keeps its permissions.
    if (path_kind(r->target.c_str()) == kPathRegular) copy_permissions(r->stream, r->target.c_str());
    r->temporary = name;
    remove_on_termination(name.c_str());
    return true;
  }
  return false;
}

bool replacement_finish(FileReplacement* r, bool complete) {
  if (!r->stream) return false;
  // A failed write sets the stream's error flag; the last buffered bytes
  // reach the file only at the close, so a full disk may show there.
  const bool written = !std::ferror(r->stream);
  const bool closed = std::fclose(r->stream) == 0 && written;
  r->stream = nullptr;
  if (r->temporary.empty()) return complete && closed;
  const bool done = complete && closed && replace_file(r->temporary.c_str(), r->target.c_str()) == 0;
  if (!done) std::remove(r->temporary.c_str());
  forget_on_termination(r->temporary.c_str());
  r->temporary.clear();
  return done;
}
