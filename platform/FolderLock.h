#pragma once
// An exclusive lock on a folder for as long as the object lives (flock on the folder itself),
// so that processes adding files to one folder choose their names in turn. The system drops the
// lock when its holder dies, so a crash never leaves the folder locked.

#include <string>

namespace kx {

class FolderLock {
  public:
    // Waits for the lock. A folder that cannot be opened is not locked: Held() is then false and
    // the caller must not go on choosing names as if it held it.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace kx
