// Names on Windows, as the ANSI calls pass them.
#include <windows.h>

#include "runtime/shown_name.h"

namespace unwrap {

// Names are in the ANSI code page, which is UTF-8 only where the program asked for it.
bool HostNamesAreUtf8() { return ::GetACP() == CP_UTF8; }

}  // namespace unwrap
