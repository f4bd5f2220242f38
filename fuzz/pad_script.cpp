// Pad scripts come from the command line: any text must parse or be refused with a line number.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pad/pad_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PadScript script;
  PadScriptError err;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (pad_script_parse(text, &script, &err)) {
    u64 last = 0;
    for (const PadScriptEvent& e : script.events) {
      if (e.frame < last || e.port < 0 || e.port > 1) __builtin_trap();
      last = e.frame;
    }
  } else if (err.line < 1 || err.message.empty()) {
    __builtin_trap();
  }
  return 0;
}
