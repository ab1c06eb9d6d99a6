// Blocks of bytes that another program of the session hands a form. On Windows this is the
// system's WM_COPYDATA, and its ReplyMessage answers the sender before the handler has ended;
// no form of any other host receives one, and there ReplyMessage does nothing.
#pragma once

#include <cstdint>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
inline bool ReplyMessage(intptr_t) { return false; }
#endif

// The message that delivers a block to a form.
struct TWMCopyData {
  uintptr_t Kind;         // what the sender says the block is
  std::string_view Data;  // valid until the handler replies or returns
  intptr_t Result;        // the sender's answer
};
