// The effect-script assembler: a readable script source (UTF-8) becomes the script text (.QZE) and its
// label index (.ESF), and a linter checks the rules the two formats impose.
//
// Source: one statement per line, written as the script writes it, with blanks between the parts
// allowed for reading ("ID_OBJ 3 GRP 5 ANIM 0 X 100 Y 200 MOVE 300,200,60,1"); '#' starts a comment
// that runs to the end of the line; blank lines are skipped. The assembler drops every blank and line
// break (the script text has none) except inside a "WORD" text, converts the text to Shift-JIS and
// closes it with a 0 byte. Label statements (":NAME,") are listed in the label index in the order
// they stand.
//
// The linter refuses: a line that begins with no statement keyword; two numbers with only blanks
// between them (the parts would run together); an IF not written "IF(Fn,ON)" or "IF(Fn,OFF)", a
// separator and its action; a SETEND without its "}"; a label name that is empty, longer than 14
// characters, holds "," "}" ":" or a blank, or stands twice; more than 255 labels; a jump, key jump or
// compulsory jump whose label name is not closed by ","; a jump, key jump,
// random jump or compulsory jump to a label that does not stand in the script; an R_JUMP# without
// five names or with a count outside 1-5; a "WORD" text with a character that is not two bytes in
// Shift-JIS, more than 14 characters, or not followed by a sub-keyword that begins with "S"; a script
// without END; a dungeon word ("D_CK_" or "D_") that is not in the word table, does not have its
// count of numbers (each separated from the next by one ','), or whose test has no label of 1 to 14
// characters closed by ',' standing in the script; a blank after a separator of a dungeon word (the
// game reads the blank as a character of its own).
#pragma once
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dungeon/k_dngwords.h"
#include "sjis/sjis_text.h"

namespace effasm {

struct Result {
  std::vector<std::uint8_t> qze, esf;
  std::vector<std::string> errors;  // "line N: why"
  bool ok() const { return errors.empty(); }
};

namespace detail {

inline const char* const kKeywords[] = {
    "B_GRP_READ", "B_GRP_FREE", "M_READ", "ID_OBJ",  "LK_OBJ", "OBJ_FREE", "WAIT",      "END",     "MES",
    "FREE_MES",   "IF",         "JMP#",   ":",       "FLAG_ON", "FLAG_OFF", "LK_FREE",  "D_CK_",   "D_",
    "KEY_SET#",   "R_JUMP#",    "CH_OBJ", "CH_FREE", "COMP_SET#", "FLASH",  "SRNFADE",  "FADESET", "ALL_MES_KILL",
};

inline int keyword_at(const std::string& s, size_t at) {
  for (int i = 0; i < int(sizeof kKeywords / sizeof kKeywords[0]); ++i)
    if (s.compare(at, std::strlen(kKeywords[i]), kKeywords[i]) == 0) return i;
  return -1;
}

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The numbers of a dungeon word's tail: exactly n integers, one ',' between each two.
inline bool dungeon_numbers(const std::string& s, int n) {
  if (n == 0) return s.empty();
  int count = 0;
  size_t i = 0;
  for (;;) {
    size_t j = i;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
    const size_t digits = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j == digits) return false;
    ++count;
    if (j == s.size()) return count == n;
    if (s[j] != ',') return false;
    i = j + 1;
  }
}
inline bool digit(char c) { return c >= '0' && c <= '9'; }

// The name that follows at `at` up to the stop character.
inline std::string name_at(const std::string& s, size_t at, char stop) {
  if (at >= s.size()) return "";
  size_t e = s.find(stop, at);
  return s.substr(at, e == std::string::npos ? std::string::npos : e - at);
}

}  // namespace detail

inline Result assemble(const std::string& source) {
  using namespace detail;
  Result r;
  std::istringstream in(source);
  std::string line;
  int lineno = 0;
  std::string text;  // Shift-JIS, without blanks
  struct Use {
    std::string name;
    int line;
  };
  std::vector<std::string> labels;
  std::set<std::string> seen;
  std::vector<Use> uses;
  bool ended = false;
  auto err = [&](const std::string& why) { r.errors.push_back("line " + std::to_string(lineno) + ": " + why); };
  while (std::getline(in, line)) {
    ++lineno;
    if (size_t h = line.find('#'); h != std::string::npos) {
      // "#" also belongs to four keywords: a comment starts only at a "#" after a blank or at the start.
      size_t c = std::string::npos;
      for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || blank(line[i - 1]))) {
          c = i;
          break;
        }
      if (c != std::string::npos) line.resize(c);
      (void)h;
    }
    std::string u;
    if (!sjis_text::from_utf8(line, &u)) {
      err("a character has no Shift-JIS code");
      continue;
    }
    // Drop the blanks, keeping them inside WORD texts; two numbers may not meet across blanks.
    std::string st;
    bool inWord = false;
    for (size_t i = 0; i < u.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(u[i]);
      if (!inWord && u.compare(i, 4, "WORD") == 0) {
        st += "WORD";
        i += 3;
        inWord = true;
        while (i + 1 < u.size() && blank(u[i + 1])) ++i;
        continue;
      }
      if (inWord) {
        if (c >= 0x81) {
          st += u.substr(i, 2);
          ++i;
          continue;
        }
        if (c == 'S') {
          inWord = false;
        } else if (blank(char(c))) {
          continue;
        } else {
          err("a WORD text holds a character that is not two bytes in Shift-JIS");
          inWord = false;
        }
      }
      if (blank(char(c))) {
        size_t j = i;
        while (j < u.size() && blank(u[j])) ++j;
        if (!st.empty() && digit(st.back()) && j < u.size() && (digit(u[j]) || u[j] == '-' || u[j] == '+'))
          err("two numbers with only blanks between them");
        i = j - 1;
        continue;
      }
      st.push_back(char(c));
    }
    if (st.empty()) continue;
    const int k = keyword_at(st, 0);
    if (k < 0) {
      err("no statement keyword at the start of the line");
      continue;
    }
    // WORD texts: two-byte characters only, at most 14, then a sub-keyword that begins with S.
    for (size_t w = st.find("WORD"); w != std::string::npos; w = st.find("WORD", w + 4)) {
      size_t i = w + 4, n = 0;
      while (i < st.size() && static_cast<unsigned char>(st[i]) >= 0x81) i += 2, ++n;
      if (n > 14) err("a WORD text of more than 14 characters");
      if (i >= st.size() || st[i] != 'S') err("a WORD text must be followed by a sub-keyword that begins with S");
    }
    for (size_t e = st.find("SETEND"); e != std::string::npos; e = st.find("SETEND", e + 6))
      if (e + 6 >= st.size() || st[e + 6] != '}') err("SETEND is written SETEND}");
    const std::string kw = kKeywords[k];
    if (kw == ":") {
      const std::string name = name_at(st, 1, ',');
      if (name.size() + 1 >= st.size() || st[name.size() + 1] != ',') err("a label statement ends with ','");
      if (name.empty() || name.size() > 14 || name.find_first_of("}:") != std::string::npos)
        err("label \"" + name + "\" is not a name of 1 to 14 characters without ',', '}' or ':'");
      else if (!seen.insert(name).second)
        err("label \"" + name + "\" stands twice");
      else
        labels.push_back(name);
    } else if (kw == "JMP#" || kw == "KEY_SET#" || kw == "COMP_SET#") {
      // The game reads the name up to its ','; without one it would take the statements after it.
      const std::string name = name_at(st, kw.size(), ',');
      if (kw.size() + name.size() >= st.size()) err(kw + " names its label closed by ','");
      uses.push_back({name, lineno});
    } else if (kw == "R_JUMP#") {
      size_t at = kw.size();
      for (int i = 0; i < 5; ++i) {
        std::string name = name_at(st, at, ',');
        if (at >= st.size() || at + name.size() >= st.size()) {
          err("R_JUMP# needs five label names, each closed by ','");
          break;
        }
        uses.push_back({name, lineno});
        at += name.size() + (i < 4 ? 2 : 1);
      }
      if (at <= st.size()) {
        const int n = std::atoi(st.c_str() + at);
        if (n < 1 || n > 5) err("R_JUMP# chooses among 1 to 5 labels");
      }
    } else if (kw == "IF") {
      // IF(Ff,ON) or IF(Ff,OFF), one separator, then the action.
      size_t i = 4;
      while (i < st.size() && digit(st[i])) ++i;
      const bool form = st.compare(0, 4, "IF(F") == 0 && i > 4 && i < st.size() &&
                        (st.compare(i + 1, 3, "ON)") == 0 || st.compare(i + 1, 4, "OFF)") == 0);
      const size_t act = form ? i + (st.compare(i + 1, 3, "ON)") == 0 ? 5 : 6) : 0;
      if (!form || act >= st.size() || st[act - 1] == 'J' || st[act - 1] == 'F')
        err("an IF is written IF(Fn,ON) or IF(Fn,OFF), one separator character, then its action");
      const size_t j = st.find("JMP#");
      if (j != std::string::npos) uses.push_back({name_at(st, j + 4, '}'), lineno});
      if (st.find('}') == std::string::npos) err("an IF's action ends with '}'");
    } else if (kw == "END") {
      ended = true;
    } else if (kw == "D_CK_" || kw == "D_") {
      const int d = dngwords::lookup(st.c_str() + kw.size());
      if (d < 0) {
        err("\"" + st.substr(kw.size(), 20) + "\" is no dungeon word");
      } else {
        const dngwords::Word& word = dngwords::kTable[d];
        size_t at = kw.size() + std::strlen(word.word);
        bool ok = true;
        int numbers = word.numbers;
        std::string head;
        if (word.form == dngwords::DNG_ARG_TURN) {
          size_t j = at;
          if (j < st.size() && (st[j] == '-' || st[j] == '+')) ++j;
          const size_t digits = j;
          while (j < st.size() && digit(st[j])) ++j;
          ok = j > digits && j < st.size() && st[j] == ',';
          if (!ok) err(std::string(word.word) + " takes its turn number first, then ','");
          at = j + 1;
          numbers = 0;
        }
        if (ok && word.form != dngwords::DNG_ARG_NUMS) {
          const std::string name = name_at(st, at + 1, ',');
          if (at + 1 + name.size() >= st.size() || name.empty() || name.size() > 14) {
            err(std::string(word.word) + " names its label of 1 to 14 characters, one character after the word, closed by ','");
            ok = false;
          } else {
            uses.push_back({name, lineno});
            at += 1 + name.size() + 1;
          }
        }
        if (ok && !dungeon_numbers(at <= st.size() ? st.substr(at) : std::string(), numbers))
          err(std::string(word.word) + " takes " + std::to_string(numbers) + " numbers, one ',' between each two");
        for (size_t q = u.find(','); q != std::string::npos; q = u.find(',', q + 1))
          if (q + 1 < u.size() && blank(u[q + 1])) {
            err("a blank after a separator of a dungeon word");
            break;
          }
      }
    }
    text += st;
  }
  if (!ended) {
    lineno = 0;
    err("the script ends without END");
  }
  if (labels.size() > 255) r.errors.push_back("more than 255 labels");
  for (const Use& u : uses)
    if (!seen.count(u.name)) r.errors.push_back("line " + std::to_string(u.line) + ": no label \"" + u.name + "\"");
  r.qze.assign(text.begin(), text.end());
  r.qze.push_back(0);
  r.esf.push_back(std::uint8_t(labels.size() > 255 ? 255 : labels.size()));
  for (size_t i = 0; i < labels.size() && i < 255; ++i) {
    std::uint8_t e[31] = {};
    e[0] = std::uint8_t(labels[i].size());
    std::memcpy(e + 1, labels[i].data(), labels[i].size());
    r.esf.insert(r.esf.end(), e, e + 31);
  }
  return r;
}

}  // namespace effasm
