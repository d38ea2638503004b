#pragma once
// A fresh folder that only this user can enter (mkdtemp: mode 0700, a new name every time) in
// the temporary folder, for files from the network that must not land among the user's own.
// It is removed with the files in it when the object ends, unless it is kept.

#include <string>

namespace kx {

class PrivateFolder {
  public:
    // prefix: the start of the folder's name, e.g. "kobaltrix-setup-".
    explicit PrivateFolder(const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    // The folder, ending in "/"; empty when it could not be made.
    const std::string& Path() const { return path_; }
    // A plain file name inside the folder.
    std::string File(const std::string& name) const { return path_ + name; }
    // Removes every file in the folder now (the folder stays).
    void RemoveFiles();
    // Leaves the folder and its files in place (a started setup program runs from it).
    void Keep() { kept_ = true; }

  private:
    std::string path_;
    bool kept_ = false;
};

}  // namespace kx
