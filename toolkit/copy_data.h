// Blocks of bytes that another program of the session hands a form. On Windows this is the
// system's WM_COPYDATA, and its ReplyMessage (host/system_calls.h) answers the sender before
// the handler has ended; no form of any other host receives one, and there ReplyMessage does
// nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/system_calls.h"

// The message that delivers a block to a form.
struct TWMCopyData {
  uintptr_t Kind;         // what the sender says the block is
  std::string_view Data;  // valid until the handler replies or returns
  intptr_t Result;        // the sender's answer
};
