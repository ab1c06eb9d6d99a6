#include "runtime/acl_posix.h"

#include <acl/libacl.h>
#include <errno.h>

namespace unwrap {
namespace {

// The bits of an entry are libacl's permissions as they are.
static_assert(ACL_READ == 4 && ACL_WRITE == 2 && ACL_EXECUTE == 1);
constexpr acl_perm_t kPerms[] = {ACL_READ, ACL_WRITE, ACL_EXECUTE};

}  // namespace

std::optional<Acl> ReadAcl(int fd, const char* path) {
  // Asked first, since for a file without one libacl makes one of the mode, looking at the file
  // once more; any failure to tell is a file without one.
  if ((path != nullptr ? acl_extended_file(path) : acl_extended_fd(fd)) != 1) return Acl{};
  const acl_t got = path != nullptr ? acl_get_file(path, ACL_TYPE_ACCESS) : acl_get_fd(fd);
  if (got == nullptr) return errno == ERANGE ? std::nullopt : std::optional<Acl>(Acl{});
  Acl acl;
  acl.held.reset(got);
  // Made from the mode where it went meanwhile: the mode says the same.
  if (acl_equiv_mode(got, nullptr) == 0) return Acl{};
  acl_entry_t at;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(got, which, &at) == 1; which = ACL_NEXT_ENTRY) {
    Acl::Entry entry{.tag = ACL_UNDEFINED_TAG, .bits = 0, .at = at};
    acl_permset_t perms;
    if (acl_get_tag_type(at, &entry.tag) != 0 || acl_get_permset(at, &perms) != 0)
      return std::nullopt;
    for (const acl_perm_t perm : kPerms) {
      if (acl_get_perm(perms, perm) == 1) entry.bits |= perm;
    }
    acl.entries.push_back(entry);
  }
  return acl;
}

bool WriteAcl(int fd, const Acl& acl) {
  for (const Acl::Entry& entry : acl.entries) {
    acl_permset_t perms;
    if (acl_get_permset(entry.at, &perms) != 0 || acl_clear_perms(perms) != 0) return false;
    for (const acl_perm_t perm : kPerms) {
      if ((entry.bits & perm) != 0 && acl_add_perm(perms, perm) != 0) return false;
    }
    if (acl_set_permset(entry.at, perms) != 0) return false;
  }
  return acl_set_fd(fd, acl.held.get()) == 0;
}

}  // namespace unwrap
