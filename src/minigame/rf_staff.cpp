// The mini-game's staff roll: line records that start moving one after another and scroll up between
// two black bars.
#include <cstdio>
#include <cstring>

#include "core/h_snd.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

namespace {

// Appends one line to the roll; once 200 records are in, further lines are dropped without notice.
// The counter starts at -1, so the number stored in the line is one behind its index.
void add(s32 kind, const char* text) {
  RfStaff& s = rf->staff;
  if (s.records >= 200) return;
  RfStaffLine& l = s.line[s.records];
  l.kind = kind;
  l.line = s.counter;
  if (text) std::snprintf(l.text, sizeof l.text, "%s", text);
  ++s.records;
  ++s.counter;
}
void blanks(s32 n) {
  for (s32 i = 0; i < n; ++i) add(2, nullptr);
}

// Sample names of the roll: made-up people and one made-up workshop per company line.
struct Block {
  // A null heading or name takes no line.
  const char* heads[2];
  const char* names[2];
};
const Block kBlocks[] = {
    {{"@zｷｬｸﾎﾝ@x"_sj, "@z@kﾏｯﾌﾟ@hｾｲｻｸ@x"_sj}, {"@z_________ﾐﾅﾄ_ｹﾝｼﾞ@x"_sj, nullptr}},
    {{"@zｷｶｸ@x"_sj, nullptr}, {"@z_________ｵｵﾊﾞ_ﾕｳｺ@x"_sj, "@z_________ｻｸﾗｲ_ﾃﾂ@x"_sj}},
    {{"@z@kｷｬﾗｸﾀｰﾃﾞｻﾞｲﾝ@x"_sj, "@z@kｸﾘｰﾁｬｰﾃﾞｻﾞｲﾝ@x"_sj}, {"@z_________ﾓﾘﾀ_ｱｵｲ@x"_sj, nullptr}},
    {{"@z@kｸﾞﾗﾌｨｯｸ@x"_sj, nullptr}, {"@z_________ﾊﾔｼ_ﾘｮｳ@x"_sj, "@z_________ｲｼﾀﾞ_ﾒｸﾞﾐ@x"_sj}},
    {{"@z@kﾌﾟﾛｸﾞﾗﾑ@x"_sj, nullptr}, {"@z_________ﾀｶﾉ_ｼﾝ@x"_sj, nullptr}},
    {{"@zｵﾝｶﾞｸ@x"_sj, nullptr}, {"@z_________ｺﾀﾞﾏ_ﾋﾋﾞｷ@x"_sj, nullptr}},
    {{"@zｺｳｶｵﾝ@x"_sj, nullptr}, {"@z_________ｵﾄﾜ_ｹｲ@x"_sj, nullptr}},
    {{"@zｷｮｳﾘｮｸ@x"_sj, nullptr}, {"@z_________@kﾎｼｸｽﾞｺｳﾎﾞｳ@x"_sj, "@z_________@kﾓｸｾｲﾄﾞｳ@x"_sj}},
    {{"@z@kﾌﾟﾛﾃﾞｭｰｽ@x"_sj, nullptr}, {"@z_________ﾅｶﾞｾ_ﾄｵﾙ@x"_sj, nullptr}},
    {{"@zｶﾝﾄｸ@x"_sj, nullptr}, {"@z_________ｱｻﾋﾅ_ｼﾞｭﾝ@x"_sj, nullptr}},
};

}  // namespace

s32 staff_queue_set() {
  add(1, "@z_____DARIVERE@x");
  add(1, "@z____ ADVENTURE@x");
  blanks(8);
  add(1, "@z ____-_STAFF_-@x");
  blanks(5);
  const s32 n = s32(sizeof kBlocks / sizeof kBlocks[0]);
  for (s32 b = 0; b < n; ++b) {
    for (const char* h : kBlocks[b].heads)
      if (h) add(1, h);
    for (const char* nm : kBlocks[b].names)
      if (nm) add(1, nm);
    // The 27 blank lines after the last block hold back the end: 27 * 10 = 270 units of scroll,
    // more than the 261 a line travels from 241 to -20, so the last name has left the screen.
    blanks(b == n - 1 ? 27 : b == n - 2 ? 4 : 3);
  }
  RfStaff& s = rf->staff;
  if (s.records < 200) {
    // The closing record is not counted in s.counter, so it does not delay the end.
    s.line[s.records].kind = 3;
    ++s.records;
  }
  s.last = s.counter;
  return 1;
}

// Puts all the lines at rest below the picture and queues the text. It must run before
// rf_ProcStaffroll, which takes speed 0 to mean that a line has not started.
s32 rf_InitStaffroll() {
  ReqBgm(54);
  rf->timer[4] = rf->timer[17] = 0;
  RfStaff& s = rf->staff;
  s.counter = -1;
  s.records = 0;
  for (RfStaffLine& l : s.line) {
    l = RfStaffLine{};
    l.line = -1;
    l.y = 241.0f;
    l.speed = 0.0f;
  }
  s.scroll = 0.0f;
  s.again = 0;
  return staff_queue_set();
}

// Advances and draws the roll by one step, returning 1 once the last counted line's turn has come.
s32 rf_ProcStaffroll() {
  RfStaff& s = rf->staff;
  // A new line starts every 10 units, which is every 50 calls at 0.2, so the lines stay 10 pixels
  // apart.
  s.cur = s32(s.scroll / 10.0f);
  s.scroll += 0.2f;
  if (s.cur >= 0 && s.cur < 200 && s.line[s.cur].speed == 0.0f) s.line[s.cur].speed = 0.2f;
  for (RfStaffLine& l : s.line) {
    if (l.y >= -20.0f && l.speed > 0.0f) {
      if (l.kind == 1) rf_FontBlt(40, s32(l.y), 0, "%s", l.text);
      l.y -= l.speed;
    } else {
      l.speed = 0.0f;
    }
  }
  // The bars are drawn after the text so that lines slide out from under one and vanish beneath
  // the other.
  rf_BltRect_NT(0, 0, 256, 16, 0, 0, 0, 255);
  rf_BltRect_NT(0, 208, 256, 32, 0, 0, 0, 255);
  if (rf->timer[4] >= 2401) {
    // The music is requested again only once, the first time the timer runs out.
    if (!s.again) {
      ReqBgm(54);
      s.again = 1;
    }
    rf->timer[4] = 0;
  }
  return s.cur >= s.counter ? 1 : 0;
}
