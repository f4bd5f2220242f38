// The system menu widget on its own: descriptions, the cursor, number items, item flags, the layout
// and the screen quads' projections. Menus are made under the fixture's owner and driven by the pad.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bare_game_fixture.h"
#include "core/d_sysm.h"
#include "core/dbgmenu.h"
#include "core/h_bltst.h"
#include "core/vost.h"
#include "state/vost_dat.h"
#include "engine/core/rwengine.h"

namespace {

// A test passes a word list to make and then steps the menu with tap. Both are public because the
// flag cases call tap through a SysmTest pointer, which protected access would refuse.
class SysmTest : public BareGameTest {
 public:
  // Presses for one frame and lets go for one: one step of the menu's repeat word.
  void tap(u16 buttons) {
    // Without the released frame, two taps of one button would look like a single long press.
    hold(buttons);
    Idle();
    hold(0);
    Idle();
  }
  // Steps frames until `p` has left the scheduler's lists (an ended process leaves over a few).
  static bool gone(ProcessRecord* p) {
    for (int i = 0; i < 10 && existProcess(p); ++i) Idle();
    return !existProcess(p);
  }
  // The words are copied into the member desc, so the array stays in place after this call; the
  // next make replaces it. The end tag is added here, so callers leave it out. The menu has
  // already run one frame when it is returned.
  ProcessRecord* make(const std::vector<SysmWord>& d) {
    desc = d;
    desc.push_back(D_SYSM_TAG_END);
    ProcessRecord* m = D_SYSM_Create(owner, desc.data());
    Idle();
    return m;
  }

 protected:
  std::vector<SysmWord> desc;
};

// Each item is five words: tag, kind, value, flags and caption. Values count up from 100, so the
// second item has 101. There are six captions, so n may be at most 6.
std::vector<SysmWord> plain_items(int n, u32 flags = 0) {
  static const char* names[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"};
  std::vector<SysmWord> d;
  for (int i = 0; i < n; ++i)
    for (SysmWord w : {SysmWord(D_SYSM_TAG_ITEM), SysmWord(D_SYSMITM_PLAIN), SysmWord(100 + i), SysmWord(flags), sysm_word(names[i])})
      d.push_back(w);
  return d;
}

s32 g_calls, g_lastStep;
ProcessRecord* g_lastParent;
ProcessRecord* counted(ProcessRecord* parent, s32 step, s32, s32) {
  ++g_calls;
  g_lastStep = step;
  g_lastParent = parent;
  return nullptr;
}
// Runs until something kills it, so a test can look at a menu that is still waiting.
ProcWord forever(ProcessRecord*) { return PROC_CONTINUE; }
ProcessRecord* start_forever(ProcessRecord* parent, s32, s32, s32) {
  return regProcess__(parent, 2113, "sysm test proc", forever, nullptr, nullptr);
}

// One description carries an item of each of the five kinds, and the words after the caption
// differ by kind, so a wrong word count in one item would shift the reading of all that follow.
TEST_F(SysmTest, ADescriptionSetsTheMenuAndItsItemsOfEveryKind) {
  const f32 pos[2] = {100.0f, 50.0f};
  const u8 colour[4] = {1, 2, 3, 4};
  s32 value = 9, lo = 0, hi = 20, stepv = 1;
  ProcessRecord* m = make({D_SYSM_TAG_VALUE, 7, D_SYSM_TAG_FLAGS, D_SYSM_FIXED, D_SYSM_TAG_TITLE, sysm_word("T"),
                           D_SYSM_TAG_POS, sysm_word(pos), D_SYSM_TAG_COLOR, sysm_word(colour), D_SYSM_TAG_LINES, 2,
                           D_SYSM_TAG_ITEM, D_SYSMITM_PLAIN, 11, 0x04, sysm_word("P"),
                           D_SYSM_TAG_ITEM, D_SYSMITM_PROC, 12, 0x08, sysm_word("R"), sysm_word(counted),
                           D_SYSM_TAG_ITEM, D_SYSMITM_NUM, 13, 0x80, sysm_word("N"), 5, 0, 255, sysm_word(counted),
                           D_SYSM_TAG_ITEM, D_SYSMITM_NUMPTR, 14, 0, sysm_word("Q"), sysm_word(&value), sysm_word(&lo),
                           sysm_word(&hi), sysm_word(&stepv), 0,
                           D_SYSM_TAG_ITEM, D_SYSMITM_SUB, 15, 0, sysm_word("S"), sysm_word(D_SYSM_CreateSub), 77});
  SysmWork* w = D_SYSM_Work(m);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->tagValue, 7);
  EXPECT_TRUE(w->flags & D_SYSM_FIXED);
  EXPECT_STREQ(w->title, "T");
  EXPECT_EQ(w->colour[3], 4);
  EXPECT_EQ(w->draw->x, 100.0f);
  EXPECT_EQ(w->lines, 2);
  ASSERT_EQ(w->count, 5);
  // data is what D_SYSMITM_HD_GetData returns: the number itself for N, the 9 behind the pointer
  // for Q, the create function's argument for S, otherwise 0. columns is the caption's length, and
  // for numbers also the widest number and one more: Q goes up to 20, so 1 + 2 + 1 = 4.
  struct Want {
    s32 kind, value;
    u32 flags;
    const char* caption;
    SysmWord data;
    s32 columns;
  } want[] = {{D_SYSMITM_PLAIN, 11, 0x04, "P", 0, 1},
              {D_SYSMITM_PROC, 12, 0x08, "R", 0, 1},
              {D_SYSMITM_NUM, 13, 0x80, "N", 5, 1 + 2 + 1},  // "ff" is the widest number
              {D_SYSMITM_NUMPTR, 14, 0, "Q", 9, 1 + 2 + 1},
              {D_SYSMITM_SUB, 15, 0, "S", 77, 1}};
  for (int i = 0; i < 5; ++i) {
    const SysmItem& it = w->items[i];
    EXPECT_EQ(it.kind, want[i].kind) << i;
    EXPECT_EQ(it.value, want[i].value) << i;
    EXPECT_EQ(it.flags, want[i].flags) << i;
    EXPECT_STREQ(it.caption, want[i].caption) << i;
    EXPECT_EQ(D_SYSMITM_HD_GetData(&it), want[i].data) << i;
    EXPECT_EQ(D_SYSMITM_GetColumn(&it), want[i].columns) << i;
  }
  EXPECT_EQ(w->items[2].min, 0);
  EXPECT_EQ(w->items[2].max, 255);
  char line[32];
  // In six columns the caption keeps to the left and the number to the right, which leaves four
  // spaces between them.
  D_SYSMITM_GetCaption(&w->items[2], 6, line, sizeof line);
  EXPECT_STREQ(line, "N    5");
  // An item of a kind the menu does not know takes one column and says so.
  SysmItem odd{};
  odd.kind = 9;
  testing::internal::CaptureStdout();
  EXPECT_EQ(D_SYSMITM_GetColumn(&odd), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "D_SYSMITM_GetColumn\n");
}

// Five items share three lines, and first moves only as far as it must. UP from item 0 wraps to
// item 4, so first becomes 4 - 3 + 1 = 2; going up to item 2 leaves it there, and item 1 pulls it
// to 1.
TEST_F(SysmTest, TheCursorWrapsAndTheListScrollsToKeepItInSight) {
  std::vector<SysmWord> d = {D_SYSM_TAG_LINES, 3};
  for (SysmWord x : plain_items(5)) d.push_back(x);
  ProcessRecord* m = make(d);
  SysmWork* w = D_SYSM_Work(m);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->lines, 3);
  struct Step {
    u16 button;
    s32 current, first;
  } steps[] = {{PAD_UP, 4, 2}, {PAD_DOWN, 0, 0}, {PAD_DOWN, 1, 0}, {PAD_DOWN, 2, 0},
               {PAD_DOWN, 3, 1}, {PAD_DOWN, 4, 2}, {PAD_UP, 3, 2},  {PAD_UP, 2, 2}, {PAD_UP, 1, 1}};
  for (const Step& s : steps) {
    tap(s.button);
    EXPECT_EQ(w->current, s.current);
    EXPECT_EQ(w->first, s.first);
  }
  // The scroll bar's thumb lies where the visible lines are, in proportion.
  Idle();
  EXPECT_NE(w->draw->scroll, nullptr);
  EXPECT_EQ(w->draw->shownFirst, 1);
}

// L1 and R1 move by a sixteenth of the range, in whole numbers: 255 / 16 is 15. From 0 the taps
// give 15, 16, 15 and 0, and the last LEFT stays at 0.
TEST_F(SysmTest, NumberItemsStepByOneOrBySixteenthsAndStayInTheirRange) {
  s32 value = 3, lo = 0, hi = 100, stepv = 1;
  g_calls = 0;
  ProcessRecord* m = make({D_SYSM_TAG_ITEM, D_SYSMITM_NUM, 1, D_SYSMITM_CALLCHANGE, sysm_word("A"), 0, 0, 255,
                           sysm_word(counted),
                           D_SYSM_TAG_ITEM, D_SYSMITM_NUMPTR, 2, 0, sysm_word("B"), sysm_word(&value), sysm_word(&lo),
                           sysm_word(&hi), sysm_word(&stepv), 0});
  SysmWork* w = D_SYSM_Work(m);
  ASSERT_NE(w, nullptr);
  struct Case {
    u16 button;
    s32 want;
  } a[] = {{PAD_R1, 15}, {PAD_RIGHT, 16}, {PAD_LEFT, 15}, {PAD_L1, 0}, {PAD_LEFT, 0}};
  for (const Case& c : a) {
    tap(c.button);
    EXPECT_EQ(D_SYSMITM_HD_GetData(&w->items[0]), c.want);
  }
  // Each change called the item's function with its step; the two that changed nothing did not.
  EXPECT_EQ(g_calls, 4);
  // The last recorded call is L1's, from 15 down to 0; the LEFT after it had nothing to change.
  EXPECT_EQ(g_lastStep, -15);
  w->items[0].data = 255;
  tap(PAD_RIGHT);
  EXPECT_EQ(D_SYSMITM_HD_GetData(&w->items[0]), 255);
  tap(PAD_R1);
  EXPECT_EQ(D_SYSMITM_HD_GetData(&w->items[0]), 255);
  // A number read through pointers writes its value back; 100 / 16 is 6.
  tap(PAD_DOWN);
  tap(PAD_R1);
  EXPECT_EQ(value, 9);
  // The variable is changed directly and the menu goes on from it: 99 + 6 is 105, which is held at
  // the 100 behind hi.
  value = 99;
  tap(PAD_R1);
  EXPECT_EQ(value, 100);
}

// desc builds the menu's words, and check drives the menu and inspects it. Both are plain function
// pointers, so their lambdas can capture nothing and receive the fixture, the menu and the owner
// as arguments.
struct FlagCase {
  const char* name;
  std::vector<SysmWord> (*desc)();
  void (*check)(SysmTest* t, ProcessRecord* menu, ProcessRecord* owner);
};

TEST_F(SysmTest, EachItemFlagDoesWhatItSays) {
  // Static, because the lambdas below capture nothing and could not use a local array. It carries
  // its own closing 0, since make ends only the description it is given.
  static const SysmWord sub[] = {D_SYSM_TAG_ITEM, D_SYSMITM_PLAIN, 5, D_SYSMITM_CLOSEALL, sysm_word("X"), 0};
  const FlagCase cases[] = {
      {"0x01 closes the menu",
       [] { return plain_items(1, D_SYSMITM_CLOSE); },
       [](SysmTest* t, ProcessRecord* m, ProcessRecord*) {
         t->tap(PAD_CIRCLE);
         EXPECT_TRUE(t->gone(m));
       }},
      {"0x02 closes the chain from a sub-menu",
       [] {
         return std::vector<SysmWord>{D_SYSM_TAG_ITEM, D_SYSMITM_SUB, 0, 0, sysm_word("S"), sysm_word(D_SYSM_CreateSub),
                                      sysm_word(sub)};
       },
       [](SysmTest* t, ProcessRecord* m, ProcessRecord*) {
         t->tap(PAD_CIRCLE);  // opens the sub-menu with the focus
         ProcessRecord* s = D_SYSM_GetRunProc(m);
         ASSERT_NE(D_SYSM_Work(s), nullptr);
         t->tap(PAD_CIRCLE);
         EXPECT_TRUE(t->gone(m));
         EXPECT_TRUE(t->gone(s));
       }},
      {"0x04 hands the value to the owner and the menu stays",
       [] { return plain_items(2, D_SYSMITM_RESULT); },
       [](SysmTest* t, ProcessRecord* m, ProcessRecord*) {
         s32 v = 0;
         // The lock returns 0 until an item is chosen. It then returns 1 with the value, here 100
         // + 1 for the second item, until the unlock clears the result.
         EXPECT_EQ(D_SYSM_GetResultLock(m, &v), 0);
         t->tap(PAD_DOWN);
         t->tap(PAD_CIRCLE);
         ASSERT_EQ(D_SYSM_GetResultLock(m, &v), 1);
         EXPECT_EQ(v, 101);
         D_SYSM_GetResultUnlock(m);
         EXPECT_EQ(D_SYSM_GetResultLock(m, &v), 0);
         Idle();
         EXPECT_TRUE(existProcess(m));
       }},
      {"0x08 starts under the owner and does not wait",
       [] {
         return std::vector<SysmWord>{D_SYSM_TAG_ITEM, D_SYSMITM_PROC, 0, D_SYSMITM_OWNER, sysm_word("P"),
                                      sysm_word(start_forever)};
       },
       [](SysmTest* t, ProcessRecord* m, ProcessRecord* owner) {
         t->tap(PAD_CIRCLE);
         ProcessRecord* p = searchProcessName("sysm test proc");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->parent, owner);
         EXPECT_FALSE(D_SYSM_Work(m)->flags & D_SYSM_PASSIVE);
         // The process belongs to the owner, so ending the menu would leave it running, and the
         // next case searches for the same name.
         killProcess(p);
       }},
      {"without 0x08 the menu waits for the process it started",
       [] {
         return std::vector<SysmWord>{D_SYSM_TAG_ITEM, D_SYSMITM_PROC, 0, 0, sysm_word("P"), sysm_word(start_forever)};
       },
       [](SysmTest* t, ProcessRecord* m, ProcessRecord*) {
         t->tap(PAD_CIRCLE);
         ProcessRecord* p = searchProcessName("sysm test proc");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->parent, m);
         EXPECT_TRUE(D_SYSM_Work(m)->flags & D_SYSM_PASSIVE);
         killProcess(p);
         ASSERT_TRUE(t->gone(p));
         Idle();
         EXPECT_FALSE(D_SYSM_Work(m)->flags & D_SYSM_PASSIVE);
       }},
      {"0x10 shows the sub-menu while the cursor is on the item",
       [] {
         std::vector<SysmWord> d = {D_SYSM_TAG_ITEM, D_SYSMITM_SUB, 0, D_SYSMITM_SHOWSUB, sysm_word("S"),
                                    sysm_word(D_SYSM_CreateSub), sysm_word(sub)};
         for (SysmWord x : plain_items(1)) d.push_back(x);
         return d;
       },
       [](SysmTest* t, ProcessRecord* m, ProcessRecord*) {
         ProcessRecord* s = D_SYSM_GetRunProc(m);
         ASSERT_NE(D_SYSM_Work(s), nullptr);
         // The sub-menu is on show but passive, so the first menu keeps the focus and the DOWN
         // below moves its cursor.
         EXPECT_EQ(D_SYSM_Work(s)->flags & (D_SYSM_PASSIVE | D_SYSM_SHOWN), D_SYSM_PASSIVE | D_SYSM_SHOWN);
         t->tap(PAD_DOWN);
         EXPECT_TRUE(t->gone(s));
       }},
      {"0x20 calls a number item's function when it is chosen",
       [] {
         return std::vector<SysmWord>{D_SYSM_TAG_ITEM, D_SYSMITM_NUM, 0, D_SYSMITM_CALLCHOOSE, sysm_word("N"), 4, 0, 9,
                                      sysm_word(counted)};
       },
       [](SysmTest* t, ProcessRecord* m, ProcessRecord*) {
         g_calls = 0;
         t->tap(PAD_CIRCLE);
         EXPECT_EQ(g_calls, 1);
         EXPECT_EQ(g_lastParent, m);
         EXPECT_EQ(g_lastStep, 3);
       }},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessRecord* m = make(c.desc());
    ASSERT_NE(D_SYSM_Work(m), nullptr);
    // A failed ASSERT inside check leaves only the lambda, so the loop still ends the menu and
    // goes on to the next flag. Some cases have closed their menu by then.
    c.check(this, m, owner);
    if (existProcess(m)) killProcess(m);
    Idle();
  }
}

// The first wanted number is the larger of columns * 12 + 10 and title * 12: 5 columns give 70
// against 60, and a title of 10 gives 120 against 34. The second is 6 more. Lines take 13 each
// plus 3, so 6 lines give 81. A title adds 14 above the list: for one line, 22, 3 and 5 become 36,
// 17 and 19.
TEST_F(SysmTest, TheLayoutFollowsTheColumnsLinesAndTitle) {
  struct Case {
    s32 columns, lines, title;
    SysmLayout want;
  } cases[] = {
      {5, 6, 5, {70, 76, 101, 17, 81, 19}},
      {1, 1, 0, {22, 28, 22, 3, 16, 5}},
      {2, 1, 10, {120, 126, 36, 17, 16, 19}},
  };
  for (const Case& c : cases) {
    const SysmLayout l = D_SYSMDRW_Layout(c.columns, c.lines, c.title);
    EXPECT_EQ(l.width, c.want.width) << c.columns;
    EXPECT_EQ(l.frameW, c.want.frameW) << c.columns;
    EXPECT_EQ(l.frameH, c.want.frameH) << c.columns;
    EXPECT_EQ(l.backY, c.want.backY) << c.columns;
    EXPECT_EQ(l.backH, c.want.backH) << c.columns;
    EXPECT_EQ(l.textY, c.want.textY) << c.columns;
  }
  // A chained menu with a title opens beside the item, 14 pixels higher, so its first line meets it.
  const f32 pos[2] = {20.0f, 40.0f};
  static const SysmWord sub[] = {D_SYSM_TAG_TITLE, sysm_word("SUB"), D_SYSM_TAG_ITEM, D_SYSMITM_PLAIN, 0, 0,
                                 sysm_word("X"), 0};
  ProcessRecord* m = make({D_SYSM_TAG_FLAGS, D_SYSM_OWNPOS, D_SYSM_TAG_TITLE, sysm_word("TOP"), D_SYSM_TAG_POS,
                           sysm_word(pos), D_SYSM_TAG_ITEM, D_SYSMITM_PLAIN, 0, 0, sysm_word("ABCD"), D_SYSM_TAG_ITEM,
                           D_SYSMITM_SUB, 0, D_SYSMITM_SHOWSUB, sysm_word("E"), sysm_word(D_SYSM_CreateSub),
                           sysm_word(sub)});
  tap(PAD_DOWN);
  SysmWork* s = D_SYSM_Work(D_SYSM_GetRunProc(m));
  ASSERT_NE(s, nullptr);
  // x is 20 + 10 + 48 + 3 = 81, with 12 pixels for each letter of ABCD, the widest caption. y is
  // 40 + 13 + 14 - 14 = 53: one line down, 14 for this menu's title and 14 back for the
  // sub-menu's.
  EXPECT_EQ(s->draw->x, 20.0f + 10 + 12 * 4 + 3);
  EXPECT_EQ(s->draw->y, 40.0f + 13 + 14 - 14);
}

// Depth values run backwards: 65535 is the near plane and 0 the far plane. dSprFixPrj works in
// place, turning screen points into view points at the given depth.
TEST_F(SysmTest, ScreenQuadsProjectTheCentreToTheAxisAndDepthsToThePlanes) {
  const f32 n = RwCameraGetNearClipPlane(CameraA), f = RwCameraGetFarClipPlane(CameraA);
  EXPECT_FLOAT_EQ(dZBufToZDis(65535), n);
  EXPECT_FLOAT_EQ(dZBufToZDis(0), f);
  EXPECT_GT(dZBufToZDis(32768), n);
  EXPECT_LT(dZBufToZDis(32768), f);
  RwVideoMode mode{};
  RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode());
  const RwV2d* vw = RwCameraGetViewWindow(CameraA);
  RwV3d p[4] = {{f32(mode.width) / 2, f32(mode.height) / 2, 0}, {0, 0, 0}, {f32(mode.width), 0, 0}, {0, 0, 0}};
  dSprFixPrj(p, 10.0f);
  EXPECT_EQ(p[0].x, 0.0f);
  EXPECT_EQ(p[0].y, 0.0f);
  EXPECT_EQ(p[0].z, 10.0f);
  // At depth 10 the view window is ten times as large as at depth 1. The camera's x axis points to
  // the left of the screen, so the left corner is positive and the right one negative.
  EXPECT_FLOAT_EQ(p[1].x, vw->x * 10.0f);
  EXPECT_FLOAT_EQ(p[1].y, vw->y * 10.0f);
  EXPECT_FLOAT_EQ(p[2].x, -vw->x * 10.0f);
  // Two quads; each quad's material is set and read back on both of its triangles.
  RpAtomic* a = dSprCreate(2, rpGEOMETRYPRELIT);
  ASSERT_NE(a, nullptr);
  RpMaterial* m = RpMaterialCreate();
  dSprSetMat(a, 1, m);
  EXPECT_EQ(dSprGetMat(a, 1), m);
  EXPECT_EQ(dSprGetMat(a, 0), nullptr);
  // A quad has two triangles and four vertices, so triangle 2 is the first of quad 1, whose
  // vertices are 4 to 7.
  EXPECT_EQ(a->geometry->triangles[2].vertIndex[1], 6);
  RpMaterialDestroy(m);
  dSprRelease(a);
}

// 2.5 goes up to 3, while -2.7 gives -2 where the nearest whole number would be -3. A negative
// zero would pass in the last row too, since it compares equal to 0.0f.
TEST(RoundNumber, HalvesRoundUpAndNegativesAreTruncated) {
  struct Case {
    f32 in, out;
  } cases[] = {{2.5f, 3.0f}, {2.49f, 2.0f}, {-2.7f, -2.0f}, {0.0f, 0.0f}, {7.0f, 7.0f}, {-0.5f, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(k_roundNumberF(c.in), c.out) << c.in;
}

}  // namespace

namespace {

// The choice-cursor test's four values: each stops at its top and at 0; CIRCLE plays them.
TEST_F(SysmTest, TheCursorTestsValuesStopAtTheirLimits) {
  ProcessRecord* p = startH_TestAdvCur(owner);
  ASSERT_NE(p, nullptr);
  auto* w = static_cast<TestAdvCurWork*>(p->data);
  for (int i = 0; i < 30; ++i) Idle();  // the cursor frame opens and stands still
  // start lies one below top, so the first RIGHT reaches the limit and the second must stay there;
  // the two LEFTs from 1 do the same at 0. Rows rise through the table, so DOWN alone reaches each
  // one.
  struct Case {
    s32 row, start, top;
  } cases[] = {{0, 0xFFFF, 0x10000}, {1, 254, 255}, {2, 0xFFFF, 0x10000}, {3, 0xFFFF, 0x10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    while (w->row < c.row) tap(PAD_DOWN);
    ASSERT_EQ(w->row, c.row);
    w->value[c.row] = c.start;
    tap(PAD_RIGHT);
    tap(PAD_RIGHT);
    EXPECT_EQ(w->value[c.row], c.top);
    w->value[c.row] = 1;
    tap(PAD_LEFT);
    tap(PAD_LEFT);
    EXPECT_EQ(w->value[c.row], 0);
    // Every row is left at 5, the number that CIRCLE is expected to play at the end.
    w->value[c.row] = 5;
  }
  PDAConfigWork config{};
  SetPDAConfigWorkDefault(&config);
  config.vibration = 1;
  SetPDAConfigWork(&config);
  tap(PAD_CIRCLE);
  EXPECT_EQ(pad_act_depth, 5);
  EXPECT_EQ(pad_act_wait2, 5);
  killProcess(p);
}

// The sprite viewer: a number chosen before any group makes no sprite.
TEST_F(SysmTest, TheSpriteViewerMakesNoSpriteWithoutAGroup) {
  ProcessRecord* p = startH_BlbrdTestProc(owner);
  ASSERT_NE(p, nullptr);
  auto* w = static_cast<BlbrdTestWork*>(p->data);
  Idle();
  Idle();
  // DOWN moves to the number's row, RIGHT makes it 1 and CIRCLE chooses it. The group is not
  // touched and stays at -1, which means none.
  tap(PAD_DOWN);
  tap(PAD_RIGHT);
  tap(PAD_CIRCLE);
  Idle();
  EXPECT_EQ(w->anim, 1);
  EXPECT_EQ(w->sprite, nullptr);
  EXPECT_EQ(w->group, -1);
  killProcess(p);
}

}  // namespace
