// A file's access ACL, read through libacl into the shape that the rules on who may read an
// output need, and written back.
#pragma once

#include <sys/acl.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace unwrap {

struct Acl {
  struct Free {
    void operator()(acl_t acl) const { acl_free(acl); }
  };
  // Each entry's tag (ACL_USER_OBJ ... ACL_OTHER) and bits (read 4, write 2, run 1).
  struct Entry {
    acl_tag_t tag;
    unsigned bits;
    acl_entry_t at;
  };
  // The ACL itself, into which each entry's `at` points.
  std::unique_ptr<std::remove_pointer_t<acl_t>, Free> held;
  std::vector<Entry> entries;
};

// The access ACL of the open file `fd`, or where `path` is given of the file there: no entries
// for a file with no more than its mode, or on a file system without ACLs; nullopt, with errno,
// for one that cannot be read (ERANGE: it grew as it was read).
std::optional<Acl> ReadAcl(int fd, const char* path = nullptr);

// Sets the access ACL of the open file `fd` to `acl` with its entries' bits as they are now;
// false, with errno, when the system refuses.
bool WriteAcl(int fd, const Acl& acl);

}  // namespace unwrap
