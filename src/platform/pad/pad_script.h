// Pad input scripts: a plain-text list of frames (vertical blanks) with the buttons held and the stick
// positions from that frame on. See README.md, "Pad scripts".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct PadScriptEvent {
  u64 frame;
  s32 port;
  bool connected;
  u16 buttons;
  u8 lx, ly, rx, ry;
};

struct PadScript {
  std::vector<PadScriptEvent> events;  // in frame order
};

struct PadScriptError {
  s32 line = 0;  // 1-based; 0 when the file could not be read
  std::string message;
};

// Parses a script; false with the line and reason of the first fault.
bool pad_script_parse(std::string_view text, PadScript* out, PadScriptError* err);
// The largest script file read: far beyond any real script, well short of exhausting memory.
constexpr u64 PAD_SCRIPT_MAX_BYTES = u64(64) << 20;
// Reads and parses a script file, which must be a regular file of at most PAD_SCRIPT_MAX_BYTES.
bool pad_script_load(const char* path, PadScript* out, PadScriptError* err);
// "pad script FILE:LINE: MESSAGE" (or "pad script FILE: MESSAGE" when it could not be read).
std::string pad_script_error_text(const char* path, const PadScriptError& err);

// Makes the pads follow the script (nullptr stops it); the script must outlive its playing.
void pad_host_play_script(const PadScript* script);
