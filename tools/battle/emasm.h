// The enemy command script assembler and its linter. A script is readable text: one command a
// line, "name:" lines define labels, ';' starts a comment. Numbers are decimal (or 0x hex), vector
// operands are decimals with a point; jump operands are label names. The assembler writes the
// command stream the enemy actor reads: a header of the label count, the byte-code size and the
// command count, the label records, then the byte code with every operand packed without gaps.
// Written from the stream format, apart from the game's reader.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace emasm {

// Operand kinds: b u8, h u16, l a label (u16 command index), f an f32, v three f32.
struct Op {
  const char* name;
  const char* operands;
};

// In opcode order; each operand is written in the order given.
inline const Op kOps[61] = {
    {"jump", "l"},        {"return", ""},       {"wait", "h"},         {"sprites", "b"},     {"sprite", "b"},
    {"model", "bb"},      {"texindex", "b"},    {"texture", ""},       {"nop", "b"},         {"alpha", "b"},
    {"fade", "bh"},       {"spare", "b"},       {"release", ""},       {"selsprite", "b"},   {"start", "bbl"},
    {"place", "v"},       {"velocity", "v"},    {"accel", "v"},        {"move", "hv"},       {"leap", "fhv"},
    {"push", "h"},        {"pop", ""},          {"call", "l"},         {"waitstack", ""},    {"pushid", "b"},
    {"popid", ""},        {"startid", "bl"},    {"oninterrupt", "l"},  {"request", "bb"},    {"arc", "hv"},
    {"frames", "b"},      {"frame", "b"},       {"selframe", "b"},     {"hang", ""},         {"clearframe", ""},
    {"attach", "b"},      {"remove", "b"},      {"scale", "v"},        {"threads", "b"},     {"validate", "b"},
    {"invalidate", ""},   {"selpart", "b"},     {"hangpart", ""},      {"markpart", ""},     {"turnpart", "b"},
    {"spriteid", "b"},    {"frameid", "b"},     {"effectpos", "v"},    {"effectdir", "v"},   {"effect", "bhb"},
    {"effects", "b"},     {"addeffect", "hb"},  {"ifeffect", "l"},     {"waiteffect", ""},   {"selslot", "b"},
    {"signal", ""},       {"sound", "h"},       {"impact", ""},        {"impactoffset", "v"}, {"height", "f"},
    {"shake", "vh"},
};

inline const char* const kEntryLabels[25] = {
    "init",        "wait_front",  "wait_back",    "wait_left",   "wait_right",  "move_forward", "move_back",
    "move_left",   "move_right",  "attack0",      "attack1",     "attack2",     "damage_front", "damage_left",
    "damage_back", "damage_right", "create",      "death_front", "death_left",  "death_back",   "death_right",
    "enter_front", "enter_left",  "enter_right",  "enter_back",
};

struct Result {
  std::vector<uint8_t> stream;
  std::vector<std::string> errors;  // "LINE: reason"
  uint32_t commands = 0;
};

namespace detail {

struct Command {
  int line;
  int op;
  std::vector<std::string> args;
};

inline void put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& o, uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}
inline void putf(std::vector<uint8_t>& o, float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  put32(o, w);
}

inline bool integer(const std::string& s, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtol(s.c_str(), &end, 0);
  return end && *end == 0;
}
inline bool real(const std::string& s, float* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtof(s.c_str(), &end);
  return end && *end == 0;
}

}  // namespace detail

// Assembles and lints a script. Errors name the line; with any error the stream is empty.
// `lint` off leaves out the checks of ids against the create label (for tests of scripts that
// name what they lack).
inline Result assemble(const std::string& source, bool lint = true) {
  using namespace detail;
  Result r;
  std::vector<Command> cmds;
  std::vector<std::pair<std::string, uint32_t>> labels;
  std::map<std::string, uint32_t> where;
  std::istringstream in(source);
  std::string text;
  int line = 0;
  auto err = [&](int at, const std::string& why) { r.errors.push_back(std::to_string(at) + ": " + why); };
  while (std::getline(in, text)) {
    ++line;
    if (size_t c = text.find(';'); c != std::string::npos) text.resize(c);
    std::istringstream words(text);
    std::string w;
    if (!(words >> w)) continue;
    if (w.back() == ':') {
      w.pop_back();
      if (w.empty() || where.count(w) || w.size() > 255) err(line, "label \"" + w + "\" empty, too long or defined twice");
      else where[w] = uint32_t(cmds.size()), labels.push_back({w, uint32_t(cmds.size())});
      if (words >> w) err(line, "a label stands alone on its line");
      continue;
    }
    int op = -1;
    for (int i = 0; i < 61; ++i)
      if (w == kOps[i].name) op = i;
    if (op < 0) {
      err(line, "unknown command \"" + w + "\"");
      continue;
    }
    Command c{line, op, {}};
    while (words >> w) c.args.push_back(w);
    cmds.push_back(c);
  }
  if (cmds.empty()) err(line, "no commands");
  if (!where.count("create")) err(line, "no \"create\" label");
  for (const auto& [name, at] : labels)
    if (at >= cmds.size()) err(line, "label \"" + name + "\" ends the script without a command");

  // The create label's declarations: the ids it gives sprites, frames and effects.
  std::set<long> sprites, frames, effects;
  for (const Command& c : cmds) {
    long v = 0;
    if ((c.op == 4 || c.op == 45) && !c.args.empty() && integer(c.args[0], &v)) sprites.insert(v);
    if ((c.op == 31 || c.op == 46) && !c.args.empty() && integer(c.args[0], &v)) frames.insert(v);
    if (c.op == 51 && !c.args.empty() && integer(c.args[0], &v)) effects.insert(v);
  }

  std::vector<uint8_t> code;
  for (const Command& c : cmds) {
    const char* kinds = kOps[c.op].operands;
    size_t want = 0;
    for (const char* k = kinds; *k; ++k) want += *k == 'v' ? 3 : 1;
    if (c.args.size() != want) {
      err(c.line, std::string(kOps[c.op].name) + " takes " + std::to_string(want) + " operands");
      continue;
    }
    code.push_back(uint8_t(c.op));
    size_t a = 0;
    for (const char* k = kinds; *k; ++k) {
      long v = 0;
      float f = 0;
      switch (*k) {
        case 'b':
          if (!integer(c.args[a], &v) || v < 0 || v > 255) err(c.line, "\"" + c.args[a] + "\" is not a byte");
          code.push_back(uint8_t(v));
          ++a;
          break;
        case 'h':
          if (!integer(c.args[a], &v) || v < 0 || v > 65535) err(c.line, "\"" + c.args[a] + "\" is not a 16-bit value");
          put16(code, uint32_t(v));
          ++a;
          break;
        case 'l': {
          auto it = where.find(c.args[a]);
          if (it == where.end()) err(c.line, "no label \"" + c.args[a] + "\"");
          put16(code, it == where.end() ? 0 : it->second);
          ++a;
          break;
        }
        case 'f':
          if (!real(c.args[a], &f)) err(c.line, "\"" + c.args[a] + "\" is not a number");
          putf(code, f);
          ++a;
          break;
        case 'v':
          for (int i = 0; i < 3; ++i, ++a) {
            if (!real(c.args[a], &f)) err(c.line, "\"" + c.args[a] + "\" is not a number");
            putf(code, f);
          }
          break;
      }
    }
    long id = 0;
    if (!lint) continue;
    if (c.op == 13 && integer(c.args[0], &id) && !sprites.count(id)) err(c.line, "no sprite is given id " + c.args[0]);
    if (c.op == 32 && integer(c.args[0], &id) && !frames.count(id)) err(c.line, "no frame is given id " + c.args[0]);
    if (c.op == 49 && integer(c.args[1], &id) && !effects.count(id)) err(c.line, "effect " + c.args[1] + " is not in the effect list");
    if (c.op == 35 && integer(c.args[0], &id) && id != 255 && !frames.count(id)) err(c.line, "no frame is given id " + c.args[0]);
    if (c.op == 49 && integer(c.args[0], &id) && id >= 17) err(c.line, "effect slot beyond 16");
    if (c.op == 54 && integer(c.args[0], &id) && id >= 17) err(c.line, "effect slot beyond 16");
  }
  if (!r.errors.empty()) return r;
  std::vector<uint8_t>& o = r.stream;
  put32(o, uint32_t(labels.size()));
  put32(o, uint32_t(code.size()));
  put32(o, uint32_t(cmds.size()));
  for (const auto& [name, at] : labels) {
    put32(o, at);
    put32(o, 0);
    o.push_back(uint8_t(name.size()));
    o.insert(o.end(), name.begin(), name.end());
  }
  o.insert(o.end(), code.begin(), code.end());
  r.commands = uint32_t(cmds.size());
  return r;
}

}  // namespace emasm
