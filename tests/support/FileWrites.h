#pragma once
// Counts the writes that land on one file name, as the kernel reports them (inotify): a file
// written in place (closed after writing) and a temporary file renamed onto the name each count
// once, so a test can tell one write from two without trusting the program's own account.

#include <string>

namespace kx::test {

class FileWrites {
  public:
    // Watches the folder of path from now on; the file need not exist yet.
    explicit FileWrites(const std::string& path);
    ~FileWrites();
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    // The writes onto the name since the watch began.
    int Count();

  private:
    int fd_ = -1;
    std::string name_;
    int count_ = 0;
};

}  // namespace kx::test
