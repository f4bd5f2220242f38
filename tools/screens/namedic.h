// Writes the name dictionary "name/namedic.bin" from its source list (UTF-8 text, one reading per
// line followed by its candidates, separated by spaces; '#' starts a comment). The dictionary is
// Shift-JIS with CR LF line ends: per reading a head line "＠" + reading, then one line per
// candidate, and a last line "1".
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/sjis.h"
#include "sjis/sjis_text.h"

namespace namedic {

// Shift-JIS bytes of a UTF-8 text; false when a character has no code or the text ends inside one.
inline bool to_sjis(const std::string& utf8, std::string* out) { return sjis_text::from_utf8(utf8, out); }

// The dictionary's limits: a head line's reading is shorter than 32 bytes, a candidate at most 15
// bytes (it is kept with its terminator in 16).
constexpr size_t READING_MAX = 31;
constexpr size_t CANDIDATE_MAX = 15;

inline bool build_text(const std::string& source, std::vector<std::uint8_t>* out, std::string* err) {
  std::istringstream in(source);
  std::string line, bytes;
  int n = 0;
  out->clear();
  auto add = [&](const std::string& s) {
    out->insert(out->end(), s.begin(), s.end());
    out->push_back(0x0D);
    out->push_back(0x0A);
  };
  while (std::getline(in, line)) {
    ++n;
    if (size_t h = line.find('#'); h != std::string::npos) line.resize(h);
    std::istringstream ls(line);
    std::string reading, cand;
    if (!(ls >> reading)) continue;
    if (!to_sjis(reading, &bytes) || bytes.empty() || bytes.size() > READING_MAX) {
      *err = "line " + std::to_string(n) + ": reading '" + reading + "' has no code or is too long";
      return false;
    }
    for (size_t k = 0; k + 1 < bytes.size(); k += 2)
      if (u8(bytes[k]) != 0x82 || u8(bytes[k + 1]) < 0x9F || u8(bytes[k + 1]) > 0xF1) {
        *err = "line " + std::to_string(n) + ": reading '" + reading + "' is not hiragana";
        return false;
      }
    add("\x81\x97" + bytes);
    int cands = 0;
    while (ls >> cand) {
      if (!to_sjis(cand, &bytes) || bytes.size() > CANDIDATE_MAX) {
        *err = "line " + std::to_string(n) + ": candidate '" + cand + "' has no code or is too long";
        return false;
      }
      add(bytes);
      ++cands;
    }
    if (!cands) {
      *err = "line " + std::to_string(n) + ": reading '" + reading + "' without candidates";
      return false;
    }
  }
  add("1");
  return true;
}

inline bool build(const std::string& path, std::vector<std::uint8_t>* out, std::string* err) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *err = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return build_text(ss.str(), out, err);
}

}  // namespace namedic
