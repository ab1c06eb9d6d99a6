// A run in place: the converted text is written beside its input under a name of its own and
// takes the input's name only once it is complete, so that whatever ends the run early leaves
// the input as it was.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "runtime/files.h"

namespace unwrap {

// A file that a run in place refuses, with the reason as the user reads it; it is left as it is.
class NotReplaced : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InPlace {
 public:
  // Looks at the file that `path` names; a link is followed, and the file it leads to is
  // replaced while the link stays. Throws NotReplaced for anything but a regular file, and for a
  // file of several names (hard links), which would go on naming the old text; the IoError of
  // the look when there is nothing to look at.
  explicit InPlace(const std::string& path);
  // Removes the temporary unless it has become the input.
  ~InPlace();
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;

  // The file that is replaced: the path, or the file that its links lead to.
  const std::string& target() const { return target_; }
  // Makes the temporary beside the target, open to nobody whom the input keeps out
  // (File::CreateOutput), and returns it for writing.
  File CreateTemporary();
  const std::string& temporary() const { return temporary_; }
  // Throws NotReplaced unless the open `in` is the file that was looked at.
  void CheckInput(const File& in);
  // Gives the complete temporary `out` the input's permissions (also its ACL), its owner and
  // group where the caller may set them (without either, the bits that would reach others
  // than the input grants are left out), and with `keep_date` its access and modification
  // times; writes it through to the disk and renames it over the input. Throws NotReplaced,
  // changing nothing, when the input was changed or replaced meanwhile.
  void Commit(File& out, bool keep_date);

 private:
  std::string target_;
  std::string temporary_;
  bool committed_ = false;
  // The input as first looked at, in the system's own terms.
  struct Look {
    uint64_t volume = 0, number = 0, size = 0;
    int64_t modified_s = 0, modified_ns = 0, accessed_s = 0, accessed_ns = 0, created = 0;
    uint32_t mode = 0, owner = 0, group = 0, attributes = 0;
  };
  Look input_;
  Look made_;  // the temporary, so that nothing else is removed at its name
  void NoteTemporary(const File& out);
};

}  // namespace unwrap
