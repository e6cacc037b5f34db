#include "incl_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysinfo.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

FILE* create_file_exclusively(const char* path, bool* name_taken) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *name_taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(path);
  }
  return file;
}

void copy_permissions(FILE* file, const char* model) {
  struct stat s {};
  if (stat(model, &s) == 0 && S_ISREG(s.st_mode)) fchmod(fileno(file), s.st_mode & 07777);
}

int replace_file(const char* from, const char* to) { return rename(from, to); }

PathKind path_kind(const char* path) {
  struct stat s {};
  if (lstat(path, &s) != 0) return kPathMissing;
  if (S_ISLNK(s.st_mode)) return kPathLink;
  return S_ISREG(s.st_mode) ? kPathRegular : kPathOther;
}

std::string link_target(const char* path) {
  if (path_kind(path) != kPathLink) return path;
  char* resolved = realpath(path, nullptr);
  if (!resolved) return path;
  std::string target = resolved;
  free(resolved);
  return target;
}

int same_existing_file(const char* a, const char* b) {
  struct stat sa {}, sb {};
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

long process_id() { return static_cast<long>(getpid()); }

uint64_t usable_memory_bytes() {
  uint64_t usable = 0;
#ifdef __linux__
  struct sysinfo info {};
  if (sysinfo(&info) == 0)
    usable = (static_cast<uint64_t>(info.totalram) + info.totalswap) * static_cast<uint64_t>(info.mem_unit);
#else
  const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) usable = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
#endif
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      (usable == 0 || limit.rlim_cur < usable))
    usable = static_cast<uint64_t>(limit.rlim_cur);
  return usable;
}

namespace {

// Read by the signal handler: a slot's path is complete before it is marked used.
struct TerminationFile {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};
TerminationFile termination_files[kTerminationFiles];
volatile pid_t termination_child = 0;

void on_termination(int signal_number) {
  const pid_t child = termination_child;
  if (child > 0) {
    kill(child, SIGKILL);  // it could otherwise write the file again
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (TerminationFile& f : termination_files)
    if (f.used) unlink(f.path);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void install_termination_handler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = on_termination;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    // A signal that was ignored when the program started stays ignored.
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

}  // namespace

void remove_on_termination(const char* path) {
  if (strlen(path) >= PATH_MAX) return;
  install_termination_handler();
  for (TerminationFile& f : termination_files) {
    if (f.used) continue;
    strcpy(f.path, path);
    f.used = 1;
    return;
  }
}

void forget_on_termination(const char* path) {
  for (TerminationFile& f : termination_files)
    if (f.used && strcmp(f.path, path) == 0) {
      f.used = 0;
      return;
    }
}

void end_child_on_termination(long pid) {
  install_termination_handler();
  termination_child = static_cast<pid_t>(pid);
}
