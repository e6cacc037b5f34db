// A fresh folder under the system's temporary directory for one test, removed
// with everything in it when the object goes away.
#pragma once

#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The names in a folder, sorted (no "." and ".."), to see what a run left behind.
std::vector<std::string> folder_entries(const std::string& dir);
