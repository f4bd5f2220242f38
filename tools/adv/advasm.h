// The scene assembler: a readable scene source (UTF-8) becomes the message-text file (.MTX) and the
// branch file (.QZF) of a scene, and a linter checks every rule the two formats impose.
//
// Source lines ('#' starts a comment that runs to the end of the line; blank lines are skipped):
//   phase N [plain|question|emotion]   starts phase N; phases are numbered 0, 1, 2 ... in order
// Text of the phase, in the order written:
//   speaker NAME        the speaker plate: 【NAME】 (rubies as l base ( reading ) allowed)
//   place NAME          the place plate {NAME}
//   > LINE              a line of a page; up to three consecutive lines make a page
//   cmd WORDS           scenario commands with their numbers, blank-separated (cmd w30 fc1)
// Branch record of the phase:
//   next N | next end   the default next phase (end: the scene ends, 999)
//   flag +N / flag -N   a flag set or cleared when the phase is entered (up to 8)
//   choice TEXT         a question's choice (up to 4; question phases only)
//   jump CODE N|end     emotion phases: the phase for answer code CODE (0-8)
//   if TEST... [then N|end] [set N] [clear N]    a condition block (up to 5), tests:
//                       answer V | flag N | noflag N | emotion CHAR INDEX LOW HIGH
//   emotion BLOCK CHAR D0 D1 D2 D3 D4            an emotion change (up to 10 per block); BLOCK is
//                       cond:I (0-4), answer:CODE (0-8) or choice:I (0-3)
// Every phase's text ends with the phase-end word; every page with its page end.
// The message window and the plates write in columns: a line, a speaker or a place shows at most 16
// glyphs (name codes counted at the most they become), a page at most three lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "adventure/y_advscript.h"
#include "platform/text/sjis.h"
#include "sjis/sjis_text.h"

namespace advasm {

struct Result {
  std::vector<std::uint8_t> mtx, qzf;
  std::vector<std::string> errors;  // "line N: why"
  bool ok() const { return errors.empty(); }
};

namespace detail {

constexpr int kFlags = 5024;
constexpr int kRecord = 2316;

struct Cond {
  int kinds = 0, answer = 0, chara = 0, emo = 0, hi = 0, lo = 0;
  std::vector<std::uint16_t> tests, changes;
  int next = 0;
};
struct EmoEntry {
  int chara;
  int d[5];
};
struct Phase {
  int type = 0;  // 0 plain, 1 emotion, 2 question
  std::string text;  // Shift-JIS
  int next = -1;
  std::vector<std::uint16_t> flags;
  std::vector<std::string> choices;
  int jump[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<Cond> conds;
  std::vector<EmoEntry> emo[19];
  std::vector<std::string> page;  // lines waiting for their page end
  int pageLine = 0;
};

inline std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

inline bool number(const std::string& s, int* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(s.c_str(), &end, 10);
  if (*end || n < -100000 || n > 100000) return false;
  *v = int(n);
  return true;
}

inline void put16(std::vector<std::uint8_t>& b, size_t at, int v) {
  b[at] = std::uint8_t(v & 0xFF);
  b[at + 1] = std::uint8_t((v >> 8) & 0xFF);
}

// The ASCII that a message line may hold: name codes and ruby markup.
inline bool line_ascii_ok(const std::string& sj, std::string* why) {
  static const char* const kCodes[] = {"pmyh", "pnyh", "pm1", "pn1", "pm", "pn", "px", "l", "(", ")"};
  for (size_t i = 0; i < sj.size();) {
    unsigned char c = std::uint8_t(sj[i]);
    if (c >= 0x81) {
      i += 2;
      continue;
    }
    size_t n = 0;
    for (const char* k : kCodes)
      if (sj.compare(i, std::strlen(k), k) == 0) {
        n = std::strlen(k);
        break;
      }
    if (!n) {
      *why = std::string("the ASCII byte '") + char(c) + "' may not stand in a line (only name codes and ruby markup)";
      return false;
    }
    i += n;
  }
  return true;
}

// Ruby markup: each l opens a ruby, l BASE ( READING ), whose '(' and ')' follow in that order
// before the next l; neither stands elsewhere. The game shows markup it cannot pair as text.
inline bool rubies_ok(const std::string& sj, std::string* why) {
  int part = 0;  // 0 text, 1 a ruby's base, 2 its reading
  for (size_t i = 0; i < sj.size(); i += std::uint8_t(sj[i]) >= 0x81 ? 2 : 1) {
    const char c = sj[i];
    if (c != 'l' && c != '(' && c != ')') continue;
    if (part != (c == 'l' ? 0 : c == '(' ? 1 : 2)) {
      *why = std::string("'") + c + "' out of its place: a ruby is written l BASE(READING)";
      return false;
    }
    part = (part + 1) % 3;
  }
  if (part != 0) *why = "a ruby without its end: a ruby is written l BASE(READING)";
  return part == 0;
}

// The message window writes its lines as columns from y 20 down, 26 pixels a glyph, on a screen of
// 448 lines: a column holds 16 glyphs. The speaker's plate stands in a column from y 20 too and the
// place plate from y 22, so both hold 16 as well. A glyph past that is drawn below the screen.
constexpr int kColumnGlyphs = 16;

// The glyphs a line or plate shows: a ruby's reading stands beside its column and takes none of it;
// each name code takes what it can become at most (the whole family or given name: 3; their first
// characters and readings' first characters: 1; a speaker's call name for the player: 6).
inline int column_glyphs(const std::string& sj) {
  static const struct {
    const char* code;
    int glyphs;
  } kNames[] = {{"pmyh", 1}, {"pnyh", 1}, {"pm1", 1}, {"pn1", 1}, {"pm", 3}, {"pn", 3}, {"px", 6}};
  int n = 0;
  bool reading = false;
  for (size_t i = 0; i < sj.size();) {
    const unsigned char c = std::uint8_t(sj[i]);
    if (c >= 0x81) {
      if (!reading) ++n;
      i += 2;
      continue;
    }
    if (c == '(' || c == ')') {
      reading = c == '(';
      ++i;
      continue;
    }
    if (c == 'l') {
      ++i;
      continue;
    }
    size_t len = 1;
    for (const auto& k : kNames)
      if (sj.compare(i, std::strlen(k.code), k.code) == 0) {
        len = std::strlen(k.code);
        if (!reading) n += k.glyphs;
        break;
      }
    i += len;
  }
  return n;
}

inline int count_char(const std::string& sj, char ch) {
  int n = 0;
  for (size_t i = 0; i < sj.size(); i += std::uint8_t(sj[i]) >= 0x81 ? 2 : 1)
    if (sj[i] == ch) ++n;
  return n;
}

// A command token: printable ASCII that starts with a word of the command table, then its numbers and
// keys. "p", "l" and "{" never reach the command table, so no token may start with them.
inline bool cmd_ok(const std::string& token, std::string* why) {
  for (char c : token)
    if (std::uint8_t(c) < 0x21 || std::uint8_t(c) > 0x7E) {
      *why = "command words are ASCII only";
      return false;
    }
  const char* next = nullptr;
  if (token.empty() || token[0] == 'p' || token[0] == 'l' || token[0] == '{' ||
      GetAdvCommandNumber(token.c_str(), &next, nullptr) < 0) {
    *why = "unknown command word \"" + token + "\"";
    return false;
  }
  for (const char* p = next; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '|' || (*p >= 'a' && *p <= 'z'))) {
      *why = "command \"" + token + "\" holds '" + *p + "'";
      return false;
    }
  return true;
}

}  // namespace detail

inline Result assemble(const std::string& source) {
  using namespace detail;
  Result res;
  std::vector<Phase> phases;
  std::istringstream in(source);
  std::string raw;
  int lineno = 0;
  auto err = [&](const std::string& why) { res.errors.push_back("line " + std::to_string(lineno) + ": " + why); };
  auto flag_word = [&](int op, const std::string& s, std::uint16_t* w) {
    int n;
    if (!number(s, &n) || n < 0 || n >= kFlags) {
      err("flag number '" + s + "' is outside 0-5023");
      return false;
    }
    *w = std::uint16_t((op << 14) | n);
    return true;
  };
  auto phase_ref = [&](const std::string& s, int* v) {
    if (s == "end") {
      *v = ADV_PHASE_END;
      return true;
    }
    if (!number(s, v) || *v < 0 || *v >= ADV_PHASE_END) {
      err("phase '" + s + "' is not a phase number or end");
      return false;
    }
    return true;
  };
  auto close_page = [&](Phase& ph) {
    if (ph.page.empty()) return;
    std::string t;
    int rubies = 0;
    for (size_t i = 0; i < ph.page.size(); ++i) {
      t += ph.page[i];
      rubies += count_char(ph.page[i], 'l');
      if (i + 1 < ph.page.size()) t += "r";
    }
    if (rubies > ADV_RUBY_MAX) err("a page holds " + std::to_string(rubies) + " rubies; at most 10");
    ph.text += t + "c";
    ph.page.clear();
  };
  while (std::getline(in, raw)) {
    ++lineno;
    std::string line = raw;
    if (size_t h = line.find('#'); h != std::string::npos) line.resize(h);
    line = trim(line);
    if (line.empty()) {
      if (!phases.empty()) close_page(phases.back());
      continue;
    }
    std::string word, rest;
    if (line[0] == '>') {
      word = ">";
      rest = trim(line.substr(1));
    } else {
      size_t sp = line.find_first_of(" \t");
      word = line.substr(0, sp);
      rest = sp == std::string::npos ? "" : trim(line.substr(sp));
    }
    if (word == "phase") {
      if (!phases.empty()) close_page(phases.back());
      std::istringstream ls(rest);
      std::string n, kind;
      ls >> n >> kind;
      int v;
      if (!number(n, &v) || v != int(phases.size())) {
        err("phases are numbered 0, 1, 2 ... in order; expected " + std::to_string(phases.size()));
        v = int(phases.size());
      }
      Phase ph;
      if (kind.empty() || kind == "plain") ph.type = 0;
      else if (kind == "emotion") ph.type = 1;
      else if (kind == "question") ph.type = 2;
      else err("phase kind '" + kind + "' is not plain, question or emotion");
      phases.push_back(ph);
      continue;
    }
    if (phases.empty()) {
      err("'" + word + "' before the first phase");
      continue;
    }
    Phase& ph = phases.back();
    std::string sj, bad;
    if (word == ">") {
      if (!sjis_text::from_utf8(rest, &sj, &bad)) {
        err("the character '" + bad + "' has no Shift-JIS code");
        continue;
      }
      std::string why;
      if (!line_ascii_ok(sj, &why) || !rubies_ok(sj, &why)) err(why);
      if (sj.size() > size_t(ADV_LINE_BYTES)) err("a line is longer than 100 bytes");
      if (const int g = column_glyphs(sj); g > kColumnGlyphs)
        err("phase " + std::to_string(phases.size() - 1) + ": a line of " + std::to_string(g) +
            " glyphs runs past the message window's column of " + std::to_string(kColumnGlyphs));
      if (ph.page.size() == 3)
        err("phase " + std::to_string(phases.size() - 1) +
            ": a page holds at most the message window's three lines; start a new page with a blank line");
      ph.page.push_back(sj);
      continue;
    }
    close_page(ph);
    if (word == "speaker" || word == "place") {
      if (!sjis_text::from_utf8(rest, &sj, &bad)) {
        err("the character '" + bad + "' has no Shift-JIS code");
        continue;
      }
      if (rest.empty()) err(word + " without a name");
      if (sj.find('r') != std::string::npos || sj.find('}') != std::string::npos) err("a plate may not hold 'r' or '}'");
      if (std::string why; !rubies_ok(sj, &why)) err(why);
      // The speaker's plate shows the name between its brackets.
      if (const int g = column_glyphs(sj) + (word == "speaker" ? 2 : 0); g > kColumnGlyphs)
        err("phase " + std::to_string(phases.size() - 1) + ": a " + word + " plate of " + std::to_string(g) +
            " glyphs runs past its column of " + std::to_string(kColumnGlyphs));
      if (word == "speaker")
        ph.text += "【"_sj.c_str() + sj + "】"_sj.c_str() + "r";
      else
        ph.text += "{" + sj + "}";
    } else if (word == "cmd") {
      std::istringstream ls(rest);
      std::string token, why;
      while (ls >> token) {
        if (!cmd_ok(token, &why)) err(why);
        ph.text += token;
      }
    } else if (word == "next") {
      phase_ref(rest, &ph.next);
    } else if (word == "flag") {
      if (rest.size() < 2 || (rest[0] != '+' && rest[0] != '-')) {
        err("flag takes +N or -N");
        continue;
      }
      std::uint16_t w;
      if (flag_word(rest[0] == '+' ? 2 : 1, rest.substr(1), &w)) ph.flags.push_back(w);
      if (ph.flags.size() > 8) err("more than 8 entry flag changes");
    } else if (word == "choice") {
      if (!sjis_text::from_utf8(rest, &sj, &bad)) {
        err("the character '" + bad + "' has no Shift-JIS code");
        continue;
      }
      if (sj.size() > 29) err("a choice holds at most 29 bytes");
      ph.choices.push_back(sj);
      if (ph.choices.size() > 4) err("more than 4 choices");
    } else if (word == "jump") {
      std::istringstream ls(rest);
      std::string c, n;
      ls >> c >> n;
      int code, to;
      if (!number(c, &code) || code < 0 || code > 8) {
        err("jump code '" + c + "' is outside 0-8");
        continue;
      }
      if (phase_ref(n, &to)) ph.jump[code] = to;
    } else if (word == "if") {
      Cond cd;
      std::istringstream ls(rest);
      std::string t;
      bool ok = true;
      while (ok && ls >> t) {
        std::string a;
        int v;
        if (t == "answer") {
          ls >> a;
          ok = number(a, &v) && v >= 0 && v <= 255;
          cd.kinds |= 4;
          cd.answer = v;
        } else if (t == "flag" || t == "noflag") {
          ls >> a;
          std::uint16_t w;
          ok = flag_word(t == "flag" ? 2 : 1, a, &w);
          if (ok) cd.tests.push_back(w);
        } else if (t == "emotion") {
          std::string c, e, lo, hi;
          ls >> c >> e >> lo >> hi;
          int vc = 0, ve = 0, vl = 0, vh = 0;
          ok = number(c, &vc) && vc >= 0 && vc < 30 && number(e, &ve) && ve >= 0 && ve <= 4 && number(lo, &vl) &&
               number(hi, &vh) && vl >= 0 && vh <= 65535;
          cd.kinds |= 1;
          cd.chara = vc, cd.emo = ve, cd.lo = vl, cd.hi = vh;
        } else if (t == "then") {
          ls >> a;
          ok = phase_ref(a, &cd.next);
        } else if (t == "set" || t == "clear") {
          ls >> a;
          std::uint16_t w;
          ok = flag_word(t == "set" ? 2 : 1, a, &w);
          if (ok) cd.changes.push_back(w);
        } else {
          ok = false;
        }
        if (!ok) err("condition: cannot read '" + t + "'");
      }
      if (cd.tests.size() > 5 || cd.changes.size() > 5) err("a condition holds at most 5 flag tests and 5 changes");
      if (cd.kinds == 0 && cd.tests.empty()) err("a condition without a test never holds");
      ph.conds.push_back(cd);
      if (ph.conds.size() > 5) err("more than 5 conditions");
    } else if (word == "emotion") {
      std::istringstream ls(rest);
      std::string b;
      ls >> b;
      int block = -1, idx;
      size_t colon = b.find(':');
      std::string kind = b.substr(0, colon);
      if (colon != std::string::npos && number(b.substr(colon + 1), &idx)) {
        if (kind == "cond" && idx >= 0 && idx <= 4) block = idx;
        if (kind == "answer" && idx >= 0 && idx <= 8) block = 5 + idx;
        if (kind == "choice" && idx >= 0 && idx <= 3) block = 14 + idx;
      }
      EmoEntry e{};
      std::string v[6];
      ls >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
      bool ok = block >= 0 && number(v[0], &e.chara) && e.chara >= 0 && e.chara < 30;
      for (int k = 0; k < 5 && ok; ++k) ok = number(v[k + 1], &e.d[k]) && e.d[k] >= -32768 && e.d[k] <= 32767;
      if (!ok) {
        err("emotion takes cond:I, answer:CODE or choice:I, a character below 30 and five deltas");
        continue;
      }
      ph.emo[block].push_back(e);
      if (ph.emo[block].size() > 10) err("an emotion-change block holds at most 10 entries");
    } else {
      err("unknown directive '" + word + "'");
    }
  }
  if (!phases.empty()) close_page(phases.back());
  lineno = 0;
  if (phases.empty()) err("a scene needs at least one phase");
  bool ends = false;
  for (size_t p = 0; p < phases.size(); ++p) {
    Phase& ph = phases[p];
    std::string where = "phase " + std::to_string(p) + ": ";
    if (ph.next < 0) res.errors.push_back(where + "no next phase (next N or next end)");
    for (int& j : ph.jump)
      if (j < 0) j = ph.next < 0 ? 0 : ph.next;
    auto in_range = [&](int n) { return n == ADV_PHASE_END || (n >= 0 && n < int(phases.size())); };
    if (ph.next >= 0 && !in_range(ph.next)) res.errors.push_back(where + "next phase beyond the last phase");
    if (ph.next == ADV_PHASE_END) ends = true;
    for (const Cond& c : ph.conds) {
      if (c.next && !in_range(c.next)) res.errors.push_back(where + "a condition jumps beyond the last phase");
      if (c.next == ADV_PHASE_END) ends = true;
    }
    for (int j : ph.jump) {
      if (!in_range(j)) res.errors.push_back(where + "a jump beyond the last phase");
      if (ph.type == 1 && j == ADV_PHASE_END) ends = true;
    }
    if (ph.type == 2 && ph.choices.empty()) res.errors.push_back(where + "a question without choices");
    if (ph.type != 2 && !ph.choices.empty()) res.errors.push_back(where + "choices outside a question phase");
    ph.text += "_";
  }
  if (!phases.empty() && !ends) res.errors.push_back("no phase leads to the end (next end)");
  if (!res.ok()) return res;

  // Message text: the phase table, then each text (ended by a 0 byte) at a 4-byte boundary.
  std::vector<std::uint8_t>& m = res.mtx;
  m.assign(2 * phases.size(), 0);
  for (size_t p = 0; p < phases.size(); ++p) {
    while (m.size() % 4) m.push_back(0);
    if (m.size() / 4 > 0xFFFF) {
      res.errors.push_back("the message text is too large");
      return res;
    }
    put16(m, 2 * p, int(m.size() / 4));
    m.insert(m.end(), phases[p].text.begin(), phases[p].text.end());
    m.push_back(0);
  }
  while (m.size() % 4) m.push_back(0);

  // Branch file.
  std::vector<std::uint8_t>& q = res.qzf;
  q.assign(2, 0);
  put16(q, 0, int(phases.size()));
  for (const Phase& ph : phases) {
    std::vector<std::uint8_t> r(kRecord, 0);
    r[0] = std::uint8_t(ph.type);
    put16(r, 2, ph.next);
    for (int j = 0; j < 9; ++j) put16(r, 4 + 2 * j, ph.jump[j]);
    for (size_t f = 0; f < ph.flags.size() && f < 8; ++f) put16(r, 22 + 2 * f, ph.flags[f]);
    for (size_t c = 0; c < ph.conds.size() && c < 5; ++c) {
      const Cond& cd = ph.conds[c];
      size_t b = 38 + 30 * c;
      r[b] = std::uint8_t(cd.kinds);
      r[b + 1] = std::uint8_t(cd.answer);
      r[b + 2] = std::uint8_t(cd.chara);
      r[b + 3] = std::uint8_t(cd.emo);
      put16(r, b + 4, cd.hi);
      put16(r, b + 6, cd.lo);
      for (size_t t = 0; t < cd.tests.size() && t < 5; ++t) put16(r, b + 8 + 2 * t, cd.tests[t]);
      for (size_t t = 0; t < cd.changes.size() && t < 5; ++t) put16(r, b + 18 + 2 * t, cd.changes[t]);
      put16(r, b + 28, cd.next);
    }
    for (int e = 0; e < 19; ++e) {
      size_t b = 188 + 112 * size_t(e);
      const auto& list = ph.emo[e];
      r[b] = list.empty() ? 255 : std::uint8_t(list.size());
      for (size_t i = 0; i < list.size() && i < 10; ++i) {
        r[b + 2 + i] = std::uint8_t(list[i].chara);
        for (int k = 0; k < 5; ++k) put16(r, b + 12 + 10 * i + 2 * size_t(k), list[i].d[k] & 0xFFFF);
      }
    }
    q.insert(q.end(), r.begin(), r.end());
    for (size_t s = 0; s < 4; ++s) {
      if (s < ph.choices.size()) {
        q.push_back(1);
        std::uint8_t text[30] = {};
        std::memcpy(text, ph.choices[s].data(), ph.choices[s].size() < 29 ? ph.choices[s].size() : 29);
        q.insert(q.end(), text, text + 30);
      } else {
        q.push_back(0);
      }
    }
  }
  if (const char* why = Y_AdvCheckScenePair(m.data(), std::uint32_t(m.size()), q.data(), std::uint32_t(q.size())))
    res.errors.push_back(std::string("the assembled pair fails its check: ") + why);
  return res;
}

}  // namespace advasm
