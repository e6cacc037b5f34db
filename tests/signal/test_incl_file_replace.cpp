/*
 * Runs file replacements from begin to finish in scratch folders and checks what is left on disk.
 * The tests go through write_through, which begins a replacement, puts text in its stream and
 * finishes it as complete or not. They then compare the target's text and the folder listing, so a
 * leftover temporary file fails a test just as wrong content does.
 */
#include "incl_file_replace.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "wav_bytes.h"

namespace {

std::string text_of(const std::string& path) {
  const Bytes b = read_whole_file(path);
  return std::string(b.begin(), b.end());
}

void put_text(const std::string& path, const std::string& text) {
  write_whole_file(path, Bytes(text.begin(), text.end()));
}

bool write_through(const std::string& target, ReplaceMode mode, const std::string& text, bool complete) {
  FileReplacement r;
  if (!replacement_begin(&r, target.c_str(), mode)) return false;
  // The result of fputs is not looked at, so a failed write has to show in what replacement_finish
  // returns.
  fputs(text.c_str(), r.stream);
  return replacement_finish(&r, complete);
}

TEST(FileReplacement, TheTargetChangesOnlyWhenTheNewFileIsComplete) {
  TempDir dir;
  const std::string target = dir.file("out.wav");
  put_text(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);

  EXPECT_FALSE(write_through(target, kFollowTarget, "half", false));
  EXPECT_EQ(text_of(target), "old");
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"out.wav"}));

  EXPECT_TRUE(write_through(target, kFollowTarget, "new", true));
  EXPECT_EQ(text_of(target), "new");
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"out.wav"}));
  struct stat s {};
  ASSERT_EQ(stat(target.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u);  // the replaced file's permissions are kept

  // A new file in a folder that does not exist cannot be made.
  FileReplacement r;
  EXPECT_FALSE(replacement_begin(&r, dir.file("no/such/out.wav").c_str(), kFollowTarget));
  EXPECT_EQ(r.stream, nullptr);
}

// Past a file-size limit the write fails; the old file stays and nothing is left.
TEST(FileReplacement, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  TempDir dir;
  const std::string target = dir.file("out.wav");
  put_text(target, "old");
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered, because an unprivileged process may raise it again up to the
  // hard limit. Writing past it also sends SIGXFSZ, whose default action ends the process, so the
  // test gets further only where that signal is ignored or handled.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = write_through(target, kFollowTarget, std::string(100000, 'x'), true);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(text_of(target), "old");
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"out.wav"}));
}

TEST(FileReplacement, ALinkIsReplacedOrFollowedAsAsked) {
  TempDir dir;
  const std::string other = dir.file("other.txt"), link = dir.file("link.tmp");
  struct Case {
    ReplaceMode mode;
    bool link_stays;
    std::string other_after;
  };
  for (const Case& c : {Case{kReplaceEntry, false, "precious"}, Case{kFollowTarget, true, "new"}}) {
    put_text(other, "precious");
    // The second round finds the first round's entry here, and symlink fails on an existing name.
    unlink(link.c_str());
    ASSERT_EQ(symlink(other.c_str(), link.c_str()), 0);
    EXPECT_TRUE(write_through(link, c.mode, "new", true));
    struct stat s {};
    // lstat examines the entry itself, whereas text_of follows a link and so reads "new" in both
    // modes.
    ASSERT_EQ(lstat(link.c_str(), &s), 0);
    EXPECT_EQ(S_ISLNK(s.st_mode), c.link_stays);
    EXPECT_EQ(text_of(link), "new");
    EXPECT_EQ(text_of(other), c.other_after);
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"link.tmp", "other.txt"}));
  }
}

}  // namespace
