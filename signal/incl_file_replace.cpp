#include "incl_file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

namespace {

// A new file, created exclusively; -1 when the name exists or cannot be made.
int create_exclusively(const std::string& path, mode_t mode) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

// The file a link points to, or the path itself when it is none (or dangles).
std::string followed(const char* path) {
  struct stat link {};
  if (lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* resolved = realpath(path, nullptr);
  if (!resolved) return path;
  std::string target = resolved;
  free(resolved);
  return target;
}

}  // namespace

bool replacement_begin(FileReplacement* r, const char* target, ReplaceMode mode) {
  *r = FileReplacement{};
#ifdef SIGXFSZ
  // Past a file-size limit a write then fails (and is reported) instead of
  // ending the process.
  signal(SIGXFSZ, SIG_IGN);
#endif
  r->target = mode == kFollowTarget ? followed(target) : target;
  struct stat existing {};
  const bool exists = (mode == kFollowTarget ? stat(r->target.c_str(), &existing) : lstat(target, &existing)) == 0;
  if (mode == kFollowTarget && exists && !S_ISREG(existing.st_mode)) {
    r->stream = fopen(r->target.c_str(), "wb");
    return r->stream != nullptr;
  }
  // A replaced file keeps its permissions; a new one gets the usual ones.
  const bool keep = exists && S_ISREG(existing.st_mode);
  const mode_t permissions = keep ? (existing.st_mode & 07777) : 0666;
  for (unsigned n = 0; n < 100; ++n) {
    const std::string name = r->target + "." + std::to_string(getpid()) + "." + std::to_string(n) + ".part";
    const int fd = create_exclusively(name, permissions);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (keep) fchmod(fd, permissions);  // past the umask, as the old file had them
    r->stream = fdopen(fd, "wb");
    if (!r->stream) {
      close(fd);
      unlink(name.c_str());
      return false;
    }
    r->temporary = name;
    return true;
  }
  return false;
}

bool replacement_finish(FileReplacement* r, bool complete) {
  if (!r->stream) return false;
  // A failed write sets the stream's error flag; the last buffered bytes
  // reach the file only at the close, so a full disk may show there.
  const bool written = !ferror(r->stream);
  const bool closed = fclose(r->stream) == 0 && written;
  r->stream = nullptr;
  if (r->temporary.empty()) return complete && closed;
  bool done = complete && closed && rename(r->temporary.c_str(), r->target.c_str()) == 0;
  if (!done) unlink(r->temporary.c_str());
  r->temporary.clear();
  return done;
}
