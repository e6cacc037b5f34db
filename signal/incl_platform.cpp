#include "incl_platform.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32

#include <malloc.h>
#include <windows.h>

#include <string>

namespace {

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

}  // namespace

void* allocate_aligned(size_t bytes) { return _aligned_malloc(bytes < 64 ? 64 : bytes, 64); }

void free_aligned(void* block) { _aligned_free(block); }

int run_program(const char* const* argv) {
  std::fflush(stdout);
  // Programs are named without ".exe" as often as with it.
  std::string program(argv[0]);
  if (!is_file(program) && is_file(program + ".exe")) program += ".exe";
  std::string line;
  for (const char* const* a = argv; *a != nullptr; ++a) {
    if (a != argv) line += ' ';
    append_quoted(line, *a);
  }

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &child);
  close_if_open(startup.hStdInput);
  close_if_open(startup.hStdOutput);
  close_if_open(startup.hStdError);
  if (!started) return -1;
  CloseHandle(child.hThread);
  DWORD status = 0;
  const bool waited = WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  // Codes from 0xC0000000 up report a crash, not an exit.
  if (!waited || status >= 0xC0000000u) return -1;
  return static_cast<int>(status);
}

int same_existing_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION info[2]{};
  const char* paths[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    // Opened for no access at all: enough to ask for the identity, also of a
    // file that another program holds open.
    const HANDLE h = CreateFileA(paths[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    const BOOL known = GetFileInformationByHandle(h, &info[i]);
    CloseHandle(h);
    if (!known) return 0;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

#else

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

void* allocate_aligned(size_t bytes) {
  void* p = nullptr;
  if (posix_memalign(&p, 64, bytes < 64 ? 64 : bytes) != 0) return nullptr;
  return p;
}

void free_aligned(void* block) { std::free(block); }

int run_program(const char* const* argv) {
  std::fflush(stdout);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  // The program must not read our input (a terminal, or the front-end's pipe).
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int same_existing_file(const char* a, const char* b) {
  struct stat sa {}, sb {};
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_ino != 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

#endif
