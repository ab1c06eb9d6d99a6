// Names on POSIX hosts are bytes, shown as UTF-8.
#include "runtime/shown_name.h"

namespace unwrap {

bool HostNamesAreUtf8() { return true; }

}  // namespace unwrap
