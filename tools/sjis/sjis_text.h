// Shift-JIS bytes of UTF-8 text at run time, for the tools that write the game's texts from their
// readable sources (the program's own literals are converted at compile time: "..."_sj).
#pragma once
#include <cstdint>
#include <string>

#include "platform/text/sjis.h"

namespace sjis_text {

// False when the text ends inside a character or a character has no code; then `bad`, when given,
// receives the character without a code.
inline bool from_utf8(const std::string& in, std::string* out, std::string* bad = nullptr) {
  out->clear();
  for (size_t i = 0; i < in.size();) {
    const size_t start = i;
    // The sequence's length from its first byte, checked against the text before it is read.
    const std::uint8_t lead = std::uint8_t(in[i]);
    const size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (len > in.size() - i) return false;
    const std::uint32_t cp = sjis_detail::next_cp(in.c_str(), i);
    if (cp < 0x80) {
      out->push_back(char(cp));
      continue;
    }
    const std::uint16_t code = sjis_detail::lookup(cp);
    if (code == 0xFFFF) {
      if (bad) *bad = in.substr(start, i - start);
      return false;
    }
    if (code > 0xFF) out->push_back(char(code >> 8));
    out->push_back(char(code & 0xFF));
  }
  return true;
}

}  // namespace sjis_text
