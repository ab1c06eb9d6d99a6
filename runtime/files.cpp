// What every host's File shares: ownership of the one handle, which -1 marks as closed.
#include "runtime/files.h"

#include <utility>

namespace unwrap {

File File::Adopt(intptr_t handle, std::string name) { return File(handle, std::move(name)); }

// The source is left with handle -1, so its destructor closes nothing and the handle keeps a
// single owner.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      path_(std::move(other.path_)),
      reserved_(std::exchange(other.reserved_, false)),
      reserve_end_(std::exchange(other.reserve_end_, 0)),
      reserved_to_(std::exchange(other.reserved_to_, 0)),
      write_end_(std::exchange(other.write_end_, 0)),
      named_by_its_path_(other.named_by_its_path_),
      identity_(other.identity_) {}

File& File::operator=(File&& other) noexcept {
  // Without this test, moving a file onto itself would close its own handle.
  if (this != &other) {
    // Closes the handle held until now, which the next line would otherwise overwrite and leak.
    Release();
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
    reserved_ = std::exchange(other.reserved_, false);
    reserve_end_ = std::exchange(other.reserve_end_, 0);
    reserved_to_ = std::exchange(other.reserved_to_, 0);
    write_end_ = std::exchange(other.write_end_, 0);
    named_by_its_path_ = other.named_by_its_path_;
    identity_ = other.identity_;
  }
  return *this;
}

File::~File() { Release(); }

// A recorded 0 is the real size of an empty file; only the -1 of an unrecorded size leads to
// Size(), which can throw.
int64_t File::SizeWhenOpened() { return identity_.size >= 0 ? identity_.size : Size(); }

}  // namespace unwrap
