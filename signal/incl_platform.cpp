#include "incl_platform.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <windows.h>
#else
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysinfo.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;
#endif

namespace {

// Read by the stop handler: a slot's path is complete before it is marked used.
struct TerminationFile {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};
TerminationFile termination_files[kTerminationFiles];

void install_termination_handler();

// One argument as the C runtime of the child splits its command line again:
// quoted when it holds a blank or a quote or is empty; backslashes are doubled
// only where they precede a quote.
void append_quoted(std::string& line, const char* argument) {
  const std::string text(argument);
  if (!text.empty() && text.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    line += c;
    backslashes = 0;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

std::string windows_command_line(const char* const* argv) {
  std::string line;
  for (const char* const* a = argv; *a != nullptr; ++a) {
    if (a != argv) line += ' ';
    append_quoted(line, *a);
  }
  return line;
}

void remove_on_termination(const char* path) {
  if (std::strlen(path) >= PATH_MAX) return;
  install_termination_handler();
  for (TerminationFile& f : termination_files) {
    if (f.used) continue;
    std::strcpy(f.path, path);
    f.used = 1;
    return;
  }
}

void forget_on_termination(const char* path) {
  for (TerminationFile& f : termination_files)
    if (f.used && std::strcmp(f.path, path) == 0) {
      f.used = 0;
      return;
    }
}

#ifdef _WIN32

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE volatile termination_child = nullptr;

// Runs on a thread of its own when the console asks the process to stop.
BOOL WINAPI on_console_stop(DWORD) {
  const HANDLE child = termination_child;
  if (child) {
    TerminateProcess(child, 1);  // it could otherwise write the file again
    WaitForSingleObject(child, INFINITE);
  }
  for (TerminationFile& f : termination_files)
    if (f.used) DeleteFileA(f.path);
  return FALSE;  // the default handling then ends the process
}

void install_termination_handler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(on_console_stop, TRUE);
}

// A job whose processes end when its last handle closes, that is when this
// process ends in whatever way; null where no such job can be made.
HANDLE child_job() {
  static const HANDLE job = [] {
    HANDLE j = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (j && !SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(j);
      j = nullptr;
    }
    return j;
  }();
  return job;
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A copy of one of our standard handles that the child may inherit.
HANDLE inheritable(DWORD which) {
  const HANDLE own = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

void close_if_open(HANDLE h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// Opened for no access at all: enough to ask about the file, also one that
// another program holds open. flags 0 follows a link.
HANDLE open_for_query(const char* path, DWORD flags) {
  return CreateFileA(path, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

}  // namespace

void* allocate_aligned(size_t bytes) { return _aligned_malloc(bytes < 64 ? 64 : bytes, 64); }

void free_aligned(void* block) { _aligned_free(block); }

void prefer_huge_pages(void*, size_t) {}

void reserve_heap(size_t) {}

void keep_freed_memory(size_t, size_t) {}

void return_freed_memory() {}

int run_program(const char* const* argv) {
  std::fflush(stdout);
  install_termination_handler();
  // Programs are named without ".exe" as often as with it.
  std::string program(argv[0]);
  if (!is_file(program) && is_file(program + ".exe")) program += ".exe";
  std::string line = windows_command_line(argv);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = CreateFileA("NUL", GENERIC_READ, kShareAll, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  // Started suspended, so that it is in the job before it can do anything.
  const BOOL started = CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                      nullptr, &startup, &child);
  close_if_open(startup.hStdInput);
  close_if_open(startup.hStdOutput);
  close_if_open(startup.hStdError);
  if (!started) return -1;
  if (const HANDLE job = child_job()) AssignProcessToJobObject(job, child.hProcess);
  termination_child = child.hProcess;
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  DWORD status = 0;
  const bool waited = WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(child.hProcess, &status);
  termination_child = nullptr;
  CloseHandle(child.hProcess);
  // Codes from 0xC0000000 up report a crash, not an exit.
  if (!waited || status >= 0xC0000000u) return -1;
  return static_cast<int>(status);
}

FILE* create_file_exclusively(const char* path, bool* name_taken) {
  // A link under the name counts as taken: it is not followed.
  const HANDLE h = CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                  GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    return nullptr;
  }
  *name_taken = false;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    DeleteFileA(path);
    return nullptr;
  }
  FILE* file = _fdopen(fd, "wb");
  if (!file) {
    _close(fd);
    DeleteFileA(path);
  }
  return file;
}

void copy_permissions(FILE*, const char*) {}

int stream_is_folder(FILE* stream) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  BY_HANDLE_FILE_INFORMATION info{};
  return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int replace_file(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}

PathKind path_kind(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kPathLink;
    return attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ? kPathOther : kPathRegular;
  }
  // Devices such as NUL have no attributes, but they open.
  const HANDLE h = open_for_query(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (h == INVALID_HANDLE_VALUE) return kPathMissing;
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk ? kPathRegular : kPathOther;
}

std::string link_target(const char* path) {
  if (path_kind(path) != kPathLink) return path;
  const HANDLE h = open_for_query(path, 0);
  if (h == INVALID_HANDLE_VALUE) return path;
  char buffer[4 * MAX_PATH];
  const DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= sizeof buffer) return path;
  // The answer is in the long form: \\?\C:\... or \\?\UNC\server\share\...
  const std::string target(buffer, n);
  if (target.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + target.substr(8);
  if (target.rfind("\\\\?\\", 0) == 0) return target.substr(4);
  return target;
}

int same_existing_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION info[2]{};
  const char* paths[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    const HANDLE h = open_for_query(paths[i], 0);
    if (h == INVALID_HANDLE_VALUE) return 0;
    const BOOL known = GetFileInformationByHandle(h, &info[i]);
    CloseHandle(h);
    if (!known) return 0;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

long process_id() { return static_cast<long>(GetCurrentProcessId()); }

uint64_t usable_memory_bytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  // A 32-bit process reaches less than the machine has.
  return status.ullTotalPageFile < status.ullTotalVirtual ? status.ullTotalPageFile : status.ullTotalVirtual;
}

#else

namespace {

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

void* allocate_aligned(size_t bytes) {
  void* p = nullptr;
  if (posix_memalign(&p, 64, bytes < 64 ? 64 : bytes) != 0) return nullptr;
  return p;
}

void free_aligned(void* block) { std::free(block); }

void prefer_huge_pages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t huge = uintptr_t(2) << 20;
  if (data == nullptr || bytes < 2 * huge) return;  // smaller blocks seldom hold a whole huge page
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void reserve_heap(size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
  void* block = std::malloc(bytes);
  if (block == nullptr) return;
  prefer_huge_pages(block, bytes);
  std::free(block);  // back into the heap's top, advised and still untouched
#else
  (void)bytes;
#endif
}

void keep_freed_memory(size_t block_bytes, size_t top_bytes) {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(block_bytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(top_bytes));
#else
  (void)block_bytes;
  (void)top_bytes;
#endif
}

void return_freed_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

int run_program(const char* const* argv) {
  std::fflush(stdout);
  install_termination_handler();
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  // The program must not read our input (a terminal, or the front-end's pipe).
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A stop between the start and the registration must not miss the child:
  // the stopping signals wait until it is registered; the child starts with
  // the mask of before.
  sigset_t stopping, before;
  sigemptyset(&stopping);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopping, s);
  sigprocmask(SIG_BLOCK, &stopping, &before);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &before);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (started == 0) termination_child = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (started != 0) return -1;
  int status = 0;
  int waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  termination_child = 0;
  if (waited < 0) return -1;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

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

int stream_is_folder(FILE* stream) {
  struct stat info {};
  return fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode);
}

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
  std::free(resolved);
  return target;
}

int same_existing_file(const char* a, const char* b) {
  struct stat sa {}, sb {};
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_ino != 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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

#endif
