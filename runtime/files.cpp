// What every host's File shares: ownership of the one handle, which -1 marks as closed.
#include "runtime/files.h"

#include <utility>

namespace unwrap {

File File::Adopt(intptr_t handle, std::string name) { return File(handle, std::move(name)); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      path_(std::move(other.path_)),
      reserved_(std::exchange(other.reserved_, false)),
      named_by_its_path_(other.named_by_its_path_),
      identified_(other.identified_),
      volume_(other.volume_),
      number_(other.number_),
      opened_size_(other.opened_size_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
    reserved_ = std::exchange(other.reserved_, false);
    named_by_its_path_ = other.named_by_its_path_;
    identified_ = other.identified_;
    volume_ = other.volume_;
    number_ = other.number_;
    opened_size_ = other.opened_size_;
  }
  return *this;
}

File::~File() { Release(); }

int64_t File::SizeWhenOpened() { return opened_size_ >= 0 ? opened_size_ : Size(); }

}  // namespace unwrap
