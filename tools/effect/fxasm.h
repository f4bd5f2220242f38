// The effect command assembler: a readable source to the command stream an effect's resource group
// carries (label table, then the byte code), with a linter that checks what the reader would refuse
// and what a script must not do (a selection of a kind never declared, more children than the table).
//
// Source: one command a line; ';' starts a comment; "name:" defines a label at the next command. The
// labels "create", "init" and "main" are the entry points. Operands are decimal integers, the scale
// takes a decimal number. Mnemonics, by opcode:
//   0 jump L      1 end          2 wait n        3 threads n      4 children n    5 child id count
//   6 effect id   7 play         8 send          9 frame id       10 atomic id    11 waitchild
//   12 scale f n  13 material id 14 colour r g b a n              15 waitanim     16 waitdmorph
//   17 anim n     18 dmorph n    19 playanim m   20 playdmorph m  21 sub i        22 morphon
//   23 morphon2   24 interp i    25 morphtime t  26 waitinterp i  27 emit         28 stopemit
//   29 waitparticles              30 branch L    31 waitsignal   32 signal a b    33 uvon
//   34 uvoff      35 waituv
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fxasm {

struct Op {
  const char* name;
  const char* operands;  // one letter per operand: b u8, h u16, L label (u16), f float (two u16)
};

inline const Op* ops() {
  static const Op t[36] = {
      {"jump", "L"},      {"end", ""},        {"wait", "h"},     {"threads", "b"},   {"children", "b"},
      {"child", "hb"},    {"effect", "h"},    {"play", ""},      {"send", ""},       {"frame", "b"},
      {"atomic", "b"},    {"waitchild", ""},  {"scale", "fh"},   {"material", "b"},  {"colour", "bbbbh"},
      {"waitanim", ""},   {"waitdmorph", ""}, {"anim", "b"},     {"dmorph", "b"},    {"playanim", "b"},
      {"playdmorph", "b"}, {"sub", "b"},      {"morphon", ""},   {"morphon2", ""},   {"interp", "b"},
      {"morphtime", "b"}, {"waitinterp", "b"}, {"emit", ""},     {"stopemit", ""},   {"waitparticles", ""},
      {"branch", "L"},    {"waitsignal", ""}, {"signal", "hh"},  {"uvon", ""},       {"uvoff", ""},
      {"waituv", ""},
  };
  return t;
}

struct Result {
  std::vector<uint8_t> bytes;
  std::vector<std::string> errors;  // "line N: what"
  uint32_t commands = 0;
};

inline void le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void le32(std::vector<uint8_t>& b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}

inline Result assemble(const std::string& source) {
  Result r;
  struct Line {
    int number;
    int op;
    std::vector<std::string> args;
  };
  std::vector<Line> lines;
  std::vector<std::pair<std::string, uint32_t>> labels;
  std::map<std::string, uint32_t> index;
  std::istringstream in(source);
  std::string text;
  int number = 0;
  auto error = [&](int n, const std::string& what) { r.errors.push_back("line " + std::to_string(n) + ": " + what); };
  while (std::getline(in, text)) {
    ++number;
    if (size_t c = text.find(';'); c != std::string::npos) text.resize(c);
    std::istringstream words(text);
    std::string w;
    std::vector<std::string> parts;
    while (words >> w) parts.push_back(w);
    if (parts.empty()) continue;
    if (parts[0].back() == ':') {
      const std::string name = parts[0].substr(0, parts[0].size() - 1);
      if (name.empty() || name.size() > 255) error(number, "bad label name");
      else if (index.count(name)) error(number, "label " + name + " defined twice");
      else {
        index[name] = uint32_t(lines.size());
        labels.push_back({name, uint32_t(lines.size())});
      }
      parts.erase(parts.begin());
      if (parts.empty()) continue;
    }
    int op = -1;
    for (int i = 0; i < 36; ++i)
      if (parts[0] == ops()[i].name) op = i;
    if (op < 0) {
      error(number, "unknown command " + parts[0]);
      continue;
    }
    parts.erase(parts.begin());
    if (parts.size() != std::strlen(ops()[op].operands)) {
      error(number, std::string(ops()[op].name) + " takes " + std::to_string(std::strlen(ops()[op].operands)) + " operands");
      continue;
    }
    lines.push_back({number, op, parts});
  }
  for (const auto& [name, at] : labels)
    if (at >= lines.size()) error(number, "label " + name + " has no command after it");
  for (const char* need : {"main"})
    if (!index.count(need)) error(number, std::string("no ") + need + " label");
  // Kinds a script selects must be declared: children by the create label.
  uint32_t tableSize = 0, declared = 0;
  std::vector<uint8_t> code;
  for (const Line& l : lines) {
    code.push_back(uint8_t(l.op));
    const char* kinds = ops()[l.op].operands;
    for (size_t i = 0; kinds[i]; ++i) {
      const std::string& a = l.args[i];
      char* end = nullptr;
      if (kinds[i] == 'L') {
        auto it = index.find(a);
        if (it == index.end() || it->second >= lines.size()) {
          error(l.number, "jump to unknown label " + a);
          le16(code, 0);
        } else {
          le16(code, it->second);
        }
        continue;
      }
      if (kinds[i] == 'f') {
        const float f = std::strtof(a.c_str(), &end);
        if (!end || *end || !(f > 0.0f)) error(l.number, "scale must be a positive number: " + a);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        le16(code, bits & 0xFFFF);
        le16(code, bits >> 16);
        continue;
      }
      const long v = std::strtol(a.c_str(), &end, 10);
      const long max = kinds[i] == 'b' ? 255 : 65535;
      if (!end || *end || v < 0 || v > max) {
        error(l.number, "operand out of range: " + a);
        continue;
      }
      if (kinds[i] == 'b') code.push_back(uint8_t(v));
      else le16(code, uint32_t(v));
    }
    if (l.op == 4) tableSize = uint32_t(std::strtol(l.args[0].c_str(), nullptr, 10));
    if (l.op == 5) {
      if (++declared > tableSize) error(l.number, "more children than the children table holds");
      if (std::strtol(l.args[0].c_str(), nullptr, 10) > 333) error(l.number, "child effect id above 333");
    }
  }
  r.commands = uint32_t(lines.size());
  if (!r.errors.empty()) return r;
  le32(r.bytes, uint32_t(labels.size()));
  le32(r.bytes, uint32_t(code.size()));
  le32(r.bytes, r.commands);
  for (const auto& [name, at] : labels) {
    le32(r.bytes, at);
    le32(r.bytes, 0);
    r.bytes.push_back(uint8_t(name.size()));
    r.bytes.insert(r.bytes.end(), name.begin(), name.end());
  }
  r.bytes.insert(r.bytes.end(), code.begin(), code.end());
  return r;
}

}  // namespace fxasm
