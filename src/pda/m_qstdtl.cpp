// The quest detail board.
#include "pda/m_qstdtl.h"

#include <cstdio>
#include <cstring>

#include "pda/m_qst.h"
#include "platform/text/sjis.h"

// Shows one quest as an animated board and, in mode 1, lets the player take it into a free slot.
// The upper functions turn a quest record into texts, positions and picture paths; the process
// below them loads the board files and then the two pictures one after the other, creates sprites
// and canvases unseen or at zero size where they are to be animated, and hands over to the
// opening, the wait and the closing. The work record ties these together: state drives the
// loading, sub picks the phase, and step and frame time the animation within it.
const QstDtlAnchor m_qstdtl_parts[4] = {
    {{245, 245}, {74, 94}},
    {{259, 259}, {228, 248}},
    {{24, 24}, {94, 114}},
    {{4, 4}, {405, 405}},
};

namespace {


struct FntRows {
  QstDtlFnt row[QSTDTL_TEXTS];
};
constexpr FntRows make_fnt() {
  FntRows t{};
  const f32 ox[5] = {108.0f, 110.0f, 110.0f, 106.0f, 106.0f};
  const f32 oy[5] = {0.0f, 2.0f, -2.0f, 2.0f, -2.0f};
  for (s32 copy = 0; copy < 5; ++copy)
    for (s32 k = 0; k < 5; ++k)
      t.row[copy * 5 + k] = {1, 2, copy == 0 ? 1 : 7, ox[copy], f32(26 * k) + oy[copy]};
  t.row[25] = {2, 0, 5, 114.0f, 124.0f};
  t.row[26] = {2, 0, 5, 114.0f, 175.0f};
  t.row[27] = {2, 0, 5, 114.0f, 193.0f};
  t.row[28] = {2, 0, 5, 114.0f, 211.0f};
  return t;
}
constexpr FntRows kFnt = make_fnt();

// The character count the centring uses: half the bytes, kept in a signed byte as the message
// layer keeps it.
s32 chars(const char* text) { return s8(std::strlen(text) / 2); }

s32 layout_index(s32 layout) { return layout == 1 ? 1 : 0; }

void put(char* out, u32 size, const char* a, const char* b = "") {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s%s", a ? a : "", b ? b : "");
}

}  // namespace

const QstDtlFnt m_qstdtl_nmlfnt_param[QSTDTL_TEXTS] = {
#define R(i) kFnt.row[i]
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11), R(12), R(13), R(14),
    R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), R(27), R(28),
#undef R
};

const f32 m_qst_nmlfnt_col[12][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f},       {0.875f, 0.875f, 0.875f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f},
    {0.625f, 0.625f, 0.625f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},       {0.25f, 0.25f, 0.25f, 1.0f},
    {0.125f, 0.125f, 0.125f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},       {1.0f, 0.953f, 0.773f, 1.0f},
    {0.977f, 0.867f, 0.617f, 1.0f}, {0.5f, 0.477f, 0.348f, 1.0f},   {0.078f, 0.051f, 0.02f, 1.0f},
};
const u32 m_qst_numfnt_col[7] = {0xFFE0E0E0, 0xFFC0C0C0, 0xFF808080, 0xFF404040, 0xFF202020, 0xFF050D14, 0xFF000000};

void M_QstDtl_MakeText(const QstWork* q, s32 row, char* out, u32 size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!q || row < 0 || row >= QSTDTL_TEXTS) return;
  if (row < 25) {
    s32 k = row % 5;
    switch (k) {
      case 0:
      case 1:
      case 2:
        put(out, size, GetQstSent(q->client, k, q->sentence[k]));
        break;
      case 3:
        put(out, size, GetItemName(q->item), "を"_sj);
        break;
      default:
        put(out, size, GetQstSent(q->client, 3, q->sentence[3]));
        break;
    }
    return;
  }
  if (row == 25) {
    put(out, size, GetItemName(q->item));
    return;
  }
  put(out, size, GetQstWord_word(row - 26, q->word[row - 26]));
}

// Centres the text on the anchor plus the row's offset, taking 24 per character in the letter and
// 16 in the panel. Ten characters in row 0 start at 259 + 108 - 120 = 247.
f32 M_QstDtl_TextX(s32 row, s32 layout, const char* text) {
  if (row < 0 || row >= QSTDTL_TEXTS) return 0.0f;
  const QstDtlFnt& f = m_qstdtl_nmlfnt_param[row];
  s32 w = row < 25 ? 24 : 16;
  return f32(m_qstdtl_parts[f.anchor].x[layout_index(layout)]) + f.x - f32(w * (text ? chars(text) : 0) / 2);
}

f32 M_QstDtl_TextY(s32 row, s32 layout) {
  if (row < 0 || row >= QSTDTL_TEXTS) return 0.0f;
  const QstDtlFnt& f = m_qstdtl_nmlfnt_param[row];
  return f32(m_qstdtl_parts[f.anchor].y[layout_index(layout)]) + f.y;
}

void M_QstDtl_RewardText(const QstWork* q, char* out, u32 size) {
  if (!out || size == 0) return;
  // Byte 5C is shown as the yen sign in Shift-JIS fonts, and it counts as one character when the
  // reward is centred.
  std::snprintf(out, size, "\x5C%d", q ? q->reward : 0);
}

// Characters are 8 wide here, one byte each: a text of four bytes starts at 24 + 114 - 16 = 122.
f32 M_QstDtl_RewardX(s32 layout, const char* text) {
  s32 len = text ? s32(std::strlen(text)) : 0;
  return f32(m_qstdtl_parts[2].x[layout_index(layout)]) + 114.0f - f32(8 * len / 2);
}

// Takes the first free slot and returns its number, or -1 for a null quest or when no slot is
// free; nothing is changed then. The flag cleared is the one belonging to that slot, as in the
// quest acceptance table.
s32 M_QstDtl_Accept(const QstWork* q) {
  if (!q) return -1;
  for (s32 s = 0; s < ST_QST_SLOTS; ++s) {
    if (ChkSetQstWork(s)) continue;
    SetQstWork(s, q);
    ClrGameFlag(u16(1159 + s), "m_qstdtl", __LINE__);
    return s;
  }
  return -1;
}

// ---- the screen ----

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "pda/m_qstsel.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

void M_QstDtl_ItemPath(const QstWork* q, char* out, u32 size) {
  const u32 item = q ? q->item : ST_NONE;
  // Picture numbers start at 1, so item 41 reads ITM042, and 000 stands for no item. The remainder
  // keeps the number at three digits.
  std::snprintf(out, size, "BLBRD/ITEM/ITM%03u.TMX", item == ST_NONE ? 0u : (item + 1) % 1000u);
}

void M_QstDtl_FacePath(const QstWork* q, char* out, u32 size) {
  const u32 client = q ? q->client : 0;
  std::snprintf(out, size, "BLBRD/QUE_FACE/QUEFC_%02u.TMX", (client + 1) % 100u);
}

namespace {

constexpr s32 G_COMMON = 0, G_QUEST = 11;
// An anchor of -1 adds nothing to either coordinate, so the row's own x and y are screen
// positions.
constexpr s32 SCREEN = -1;

struct SprParam {
  s32 anchor, group, anim;
  f32 depth, x, y;
};
const SprParam m_qstdtl_blbrd_param[QSTDTL_SPRITES] = {
    {0, 11, 0, 105, 124, 152},   {2, 11, 2, 106, 116, 140},   {2, 11, 25, 101, 0, 0},     {2, 11, 26, 101, 0, 0},
    {SCREEN, 11, 27, 101, 256, 224}, {3, 11, 28, 105, 0, 0}, {3, 11, 32, 103, 417, 0},    {3, 0, 1, 103, 395, 9},
    {SCREEN, 11, 36, 103, 416, 409}, {SCREEN, 11, 37, 103, 300, 407}, {SCREEN, 11, 35, 103, 385, 409},
};
struct NumParam {
  s32 anchor, font, colour;
  f32 x, y;
};
const NumParam m_qstdtl_numfnt_param = {2, 1, 3, 114, 147};

QstDtlWork* work(ProcessRecord* p) { return static_cast<QstDtlWork*>(getProcessData(p)); }
s32 li(const QstDtlWork* w) { return w->layout == 1 ? 1 : 0; }
f32 ax(const QstDtlWork* w, s32 a) { return a < 0 ? 0.0f : f32(m_qstdtl_parts[a].x[li(w)]); }
f32 ay(const QstDtlWork* w, s32 a) { return a < 0 ? 0.0f : f32(m_qstdtl_parts[a].y[li(w)]); }
f32 row_x(const QstDtlWork* w, s32 r) { return ax(w, m_qstdtl_blbrd_param[r].anchor) + m_qstdtl_blbrd_param[r].x; }
f32 row_y(const QstDtlWork* w, s32 r) { return ay(w, m_qstdtl_blbrd_param[r].anchor) + m_qstdtl_blbrd_param[r].y; }
bool accept(const QstDtlWork* w) { return w->mode == 1; }

void set_alpha(BlbrdSprite* s, s32 v) { M_SetAlphaBLBRD(0, s, u8(v < 0 ? 0 : v > 255 ? 255 : v)); }
s32 alpha_of(const BlbrdSprite* s) { return s ? s->fade[0].a : 0; }
void add_alpha(BlbrdSprite* s, s32 d) {
  if (s) set_alpha(s, alpha_of(s) + d);
}

// Clamped because the result sets how many marks are created in the tens and units arrays. A
// missing quest or a client outside the table counts as 0.
s32 trust(const QstDtlWork* w) {
  if (!w->quest || w->quest->client >= QST_CLIENTS) return 0;
  const s32 t = GetGldWork()->trust[w->quest->client];
  return t < 0 ? 0 : t > QST_TRUST_MAX ? QST_TRUST_MAX : t;
}

// The sprite a row already holds is destroyed before the new one takes its place, so a row can be
// made again without leaving one behind.
BlbrdSprite* make_row(QstDtlWork* w, s32 r, s8 play = BLBRD_PLAY_LOOP) {
  const SprParam& b = m_qstdtl_blbrd_param[r];
  H_DestroyBlbrd(w->board[r]);
  // Row 4 sits one step nearer than its table depth.
  w->board[r] = H_CreateBlbrd(b.group, b.anim, row_x(w, r), row_y(w, r), play, r == 4 ? 100.0f : b.depth);
  return w->board[r];
}

void M_QstDtl_DrawBlbrd(QstDtlWork* w) {
  for (s32 r = 0; r < QSTDTL_SPRITES; ++r) {
    // Rows 2 to 4 are left out here because step 4 of the opening makes them, and only in mode 2.
    // The tests below leave rows 5-7 for layout 0 without acceptance, row 8 for layout 1 without
    // it, and rows 9 and 10 for layout 1 with it.
    if (r >= 2 && r <= 4) continue;
    if (accept(w) && r >= 5 && r <= 8) continue;
    if (w->layout == 1 && !accept(w) && (r == 5 || r == 6 || r == 7 || r == 9 || r == 10)) continue;
    if (w->layout != 1 && r >= 8) continue;
    if (w->layout == 1 && accept(w) && r == 8) continue;
    make_row(w, r);
  }
  // Trust is shown as tens and units marks: 37 gives three of the first and seven of the second.
  // They start at alpha 0, and step 2 of the opening brings them in.
  const s32 t = trust(w);
  for (s32 i = 0; i < t / 10; ++i) {
    w->tens[i] = H_CreateBlbrd(G_QUEST, 14, ax(w, 0) + 14.0f + 12.0f * f32(i), ay(w, 0) + 39.0f, BLBRD_PLAY_LOOP, 102.0f);
    set_alpha(w->tens[i], 0);
  }
  for (s32 i = 0; i < t % 10; ++i) {
    w->units[i] = H_CreateBlbrd(G_QUEST, 15, ax(w, 0) + 14.0f + 11.0f * f32(i), ay(w, 0) + 26.0f, BLBRD_PLAY_LOOP, 102.0f);
    set_alpha(w->units[i], 0);
  }
  // Row 1 starts at row 0's x and at zero size, because step 2 of the opening moves it out from
  // there to its own place.
  if (w->board[1] && w->board[0]) w->board[1]->x = w->board[0]->x;
  for (s32 r = 0; r < 2; ++r)
    if (w->board[r]) w->board[r]->scaleX = w->board[r]->scaleY = 0.0f;
  // These rows start 50 below their place; step 5 of the opening draws them up, and the closing
  // sends them down by the same distance.
  if (w->layout != 1)
    for (s32 r = 5; r <= 7; ++r)
      if (w->board[r]) w->board[r]->y += 50.0f;
  if (w->layout == 1 && !accept(w)) set_alpha(w->board[8], 0);
  if (w->layout == 1 && accept(w)) set_alpha(w->board[9], 0), set_alpha(w->board[10], 0);
}

void M_QstDtl_DrawNmlFnt(ProcessRecord* p, QstDtlWork* w) {
  for (s32 r = 0; r < QSTDTL_TEXTS; ++r) {
    const QstDtlFnt& f = m_qstdtl_nmlfnt_param[r];
    char text[QSTDTL_TEXT_BYTES];
    M_QstDtl_MakeText(w->quest, r, text, sizeof text);
    // Made green (the letter), black (its outlines) or white (the item panel), all unseen.
    const f32 g = r < 5 ? 1.0f : r < 25 ? 0.0f : 1.0f, rb = r < 25 ? 0.0f : 1.0f;
    // The letter lies at depth 102 and its outlines at 103; lower is nearer, so the outlines stay
    // behind the letter.
    ProcessRecord* cv = S_CHRFNT_CreateCanvas(p, f.font, 0, 0xFFFFFFFFu, M_QstDtl_TextX(r, w->layout, text),
                                              M_QstDtl_TextY(r, w->layout), 512.0f, 448.0f, 0.0f, 0.0f,
                                              r < 5 || r >= 25 ? 102.0f : 103.0f, rb, g, rb, 0.0f);
    if (cv) S_CHRFNT_SjisPrintf(cv, "%s", text);
    w->text[r] = cv;
  }
}

// Red goes into the lowest byte and alpha into the highest, the order of m_qst_numfnt_col.
// Fractions are cut off: 0.5 becomes 127.
u32 colour_word(const f32* c) {
  auto byte = [](f32 v) { return u32(u8(s32(v * 255.0f))); };
  return byte(c[0]) | byte(c[1]) << 8 | byte(c[2]) << 16 | byte(c[3]) << 24;
}

// The reward has no sprite or canvas kept in the work record, so each step that shows it has to
// print it again every frame.
void reward(const QstDtlWork* w, u32 colour) {
  char text[24];
  M_QstDtl_RewardText(w->quest, text, sizeof text);
  const NumParam& n = m_qstdtl_numfnt_param;
  S_NumFontPrintText(n.font, colour, text, M_QstDtl_RewardX(w->layout, text), ay(w, n.anchor) + n.y, 102.0f, 0.0f);
}

}  // namespace

void M_QstDtl_DrawNumFnt(ProcessRecord* p) {
  if (QstDtlWork* w = work(p)) reward(w, m_qst_numfnt_col[m_qstdtl_numfnt_param.colour]);
}
void M_QstDtl_DrawNumFnt2(ProcessRecord* p, s32, const f32* rgba) {
  if (QstDtlWork* w = work(p)) reward(w, colour_word(rgba));
}
void M_QstDtl_SetNumFnt_Alpha(ProcessRecord* p, s32 alpha) {
  if (QstDtlWork* w = work(p))
    reward(w, (m_qst_numfnt_col[m_qstdtl_numfnt_param.colour] & 0x00FFFFFFu) | u32(u8(alpha)) << 24);
}

namespace {

// WaitFirst and WaitEnd add one to the frame after the step has run, so -1 makes the new step
// begin at frame 0.
void next_step(QstDtlWork* w, s32 step) {
  w->step = step;
  w->frame = -1;  // counted up at the end of the frame
}

// A canvas's colour a step of the way (1 / steps) from `from` toward `to`, seen.
void colour_step(ProcessRecord* cv, const f32* from, const f32* to, s32 k, s32 steps) {
  if (!cv) return;
  const f32 t = f32(k) / f32(steps);
  S_CHRFNT_SetRgbaP(cv, from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
                    from[2] + (to[2] - from[2]) * t, 1.0f);
}

const f32 kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void opening_step2(ProcessRecord* p, QstDtlWork* w, s32 f) {
  // Twenty frames carry the sprite from row 0's x to its own: frame 5 covers 1/20 of the way,
  // frame 24 all of it. The scale grows by 0.05 to 1 and the rotation adds up to two full turns.
  // The last frame sets exact values, which removes the rounding error of the repeated additions.
  if (f >= 5 && f <= 24 && w->board[1] && w->board[0]) {
    BlbrdSprite* s = w->board[1];
    const f32 from = w->board[0]->x, to = row_x(w, 1);
    s->x = from + (to - from) * f32(f - 4) / 20.0f;
    s->scaleX += 0.05f;
    s->scaleY += 0.05f;
    s->rotation += 36.0f;
    if (f == 24) s->x = to, s->scaleX = s->scaleY = 1.0f, s->rotation = 0.0f;
  }
  // Darkens two of the portrait's four corner colours by 6 a frame, 120 in all. The channels are
  // bytes, so they need to start at 120 or more to avoid wrapping round.
  if (f <= 19 && w->face)
    for (s32 c = 2; c < 4; ++c) {
      BlbrdRGBA& k = w->face->colour[c];
      k.r = u8(k.r - 6), k.g = u8(k.g - 6), k.b = u8(k.b - 6);
    }
  // Fifteen frames of 17 make exactly 255, so the marks end fully opaque.
  if (f <= 14) {
    for (BlbrdSprite* s : w->tens) add_alpha(s, 17);
    for (BlbrdSprite* s : w->units) add_alpha(s, 17);
  }
  if (f <= 24) {
    const s32 k = f / 5, j = f % 5;
    if (j == 0) ReqSe(42);
    colour_step(w->text[k], kGreen, m_qst_nmlfnt_col[m_qstdtl_nmlfnt_param[k].colour], j + 1, 5);
    if (j == 4)
      for (s32 c = 1; c < 5; ++c) M_CHRFNT_SetAlphaP(w->text[5 * c + k], 1.0f);
  }
  if (f == 12) ReqSe(41);
  if (f == 5 && w->layout == 1) ReqSe(1583);
  (void)p;
}

void opening_step3(ProcessRecord* p, QstDtlWork* w, s32 f) {
  if (f == 0 && w->item) {
    w->item->x = ax(w, 2) + 43.0f;
    w->item->y = ay(w, 2) + 45.0f;
    set_alpha(w->item, 255);
    w->item->brightness = 2.0f;
  }
  // The item picture starts bright and settles over six frames: 2 - 1/6 at frame 0, and exactly 1
  // at frame 5.
  if (f <= 5 && w->item) w->item->brightness = f == 5 ? 1.0f : 2.0f - f32(f + 1) / 6.0f;
  // Fades one panel row from white to its own colour over six frames. The starts lie six apart,
  // with the reward taking frames 12-17 between rows 25 and 26, so the entries appear one after
  // another.
  auto word = [&](s32 row, s32 first) {
    if (f >= first && f < first + 6)
      colour_step(w->text[row], kWhite, m_qst_nmlfnt_col[m_qstdtl_nmlfnt_param[row].colour], f - first + 1, 6);
  };
  word(25, 6);
  if (f >= 12 && f <= 17) {
    const u32 c = m_qst_numfnt_col[m_qstdtl_numfnt_param.colour];
    const s32 j = f - 12;
    f32 rgba[4] = {0, 0, 0, 1.0f};
    // Takes the reward from white toward its table colour by sixths. Frame 17 is 5/6 of the way,
    // and from frame 18 on the plain table colour is drawn.
    for (s32 i = 0; i < 3; ++i) rgba[i] = 1.0f - f32(j) * (1.0f - f32(c >> (8 * i) & 0xFF) / 255.0f) / 6.0f;
    M_QstDtl_DrawNumFnt2(p, 0, rgba);
  }
  word(26, 18);
  word(27, 24);
  word(28, 30);
  if (f >= 18) M_QstDtl_DrawNumFnt(p);
  if (f % 6 == 0 && f >= 6 && f <= 30) ReqSe(42);
}

void M_QstDtl_WaitFirst(ProcessRecord* p, QstDtlWork* w) {
  const s32 f = w->frame;
  switch (w->step) {
    case 0:
      if (f == 0) ReqSe(41);
      if (f < 10 && w->board[0]) w->board[0]->scaleX += 0.1f, w->board[0]->scaleY += 0.1f;
      if (f >= 10) {
        if (w->board[0]) w->board[0]->scaleX = w->board[0]->scaleY = 1.0f;
        next_step(w, 1);
      }
      break;
    case 1:
      // The portrait's sprite is made only now, although its texture was loaded long before.
      // Without a texture the step runs its length with nothing shown.
      if (f == 9) {
        ReqSe(39);
        if (w->texture[1])
          w->face = H_CreateBlbrdTex(w->texture[1], ax(w, 0) + 12.0f, ay(w, 0) + 24.0f, 256, 512, 0, 103.0f);
        if (w->face) w->face->brightness = 2.0f;
      }
      if (f >= 10 && f <= 19 && w->face) w->face->brightness -= 0.1f;
      if (f >= 20) {
        if (w->face) w->face->brightness = 1.0f;
        next_step(w, 2);
      }
      break;
    case 2:
      opening_step2(p, w, f);
      if (f >= 25) next_step(w, 3);
      break;
    case 3:
      opening_step3(p, w, f);
      // Mode 2 first passes through step 4, which puts rows 2 to 4 on the board one by one and
      // then goes to step 5. Otherwise layout 1 fades its rows in at step 6, and the other layout
      // slides them at step 5.
      if (f >= 36) next_step(w, w->mode == 2 ? 4 : w->layout == 1 ? 6 : 5);
      break;
    case 4:
      M_QstDtl_DrawNumFnt(p);
      if (f == 14) make_row(w, 2, BLBRD_PLAY_HOLD), ReqSe(22);
      if (f == 29) make_row(w, 3, BLBRD_PLAY_HOLD), ReqSe(22);
      if (f == 44) make_row(w, 4, BLBRD_PLAY_HOLD), ReqSe(546);
      if (f >= 55) {
        ReqSe(1585);
        next_step(w, 5);
      }
      break;
    case 5: {
      M_QstDtl_DrawNumFnt(p);
      // Each frame covers 0.4 of the distance left, which alone would never arrive exactly. Under
      // 1 the row is set onto its place, so the equality test below can succeed: 50 shrinks to
      // 0.84 in eight frames, and the ninth ends it.
      for (s32 r = 5; r <= 7; ++r) {
        BlbrdSprite* s = w->board[r];
        if (!s) continue;
        const f32 to = row_y(w, r), d = to - s->y;
        if (d > -1.0f && d < 1.0f) s->y = to;
        else s->y += d * 0.4f;
      }
      // When row 7 was not made, as in mode 1, there is nothing to wait for and the step ends at
      // once.
      if (!w->board[7] || w->board[7]->y == row_y(w, 7)) next_step(w, 7);
      break;
    }
    case 6:
      M_QstDtl_DrawNumFnt(p);
      // Ten frames of 25 bring the rows from 0 to an alpha of 250.
      if (f < 10)
        for (s32 r = 8; r <= 10; ++r) add_alpha(w->board[r], 25);
      if (f >= 10) next_step(w, 7);
      break;
    default:
      M_QstDtl_DrawNumFnt(p);
      // The opening is over: sub 0 hands the following frames to the wait, with step and frame
      // reset for it.
      w->sub = 0;
      w->step = 0;
      w->frame = -1;
      break;
  }
  ++w->frame;
}

void M_QstDtl_Ctrl(QstDtlWork* w) {
  const PadInfo& pad = padinfo[0];
  // The order of the tests matters, since M_QstDtl_Accept stores the quest as it answers. It runs
  // only on a circle press in mode 1. If no slot is free, the board stays open without a sound.
  if ((pad.pressed & PAD_CIRCLE) && accept(w) && M_QstDtl_Accept(w->quest) >= 0) {
    w->sub = 2;
    w->step = 0;
    w->frame = 0;
    ReqSe(63);
    return;
  }
  if (pad.pressed & PAD_CROSS) {
    w->sub = 2;
    w->step = 0;
    w->frame = 0;
    ReqSe(38);
  }
}

void M_QstDtl_Wait(ProcessRecord* p, QstDtlWork* w) {
  // Printed before the pad is read, so the reward does not drop out in the frame in which the
  // closing is chosen.
  M_QstDtl_DrawNumFnt(p);
  M_QstDtl_Ctrl(w);
}

void M_QstDtl_WaitEnd(ProcessRecord* p, QstDtlWork* w) {
  const s32 f = w->frame;
  if (w->step == 0) {
    M_QstDtl_DrawNumFnt(p);
    // Stays true when row 7 does not exist, so boards without the sliding rows go on to the fade
    // in the same frame. Row 7 can answer for all three because they travel the same distance at
    // the same pace.
    bool there = true;
    if (w->layout != 1)
      for (s32 r = 5; r <= 7; ++r) {
        BlbrdSprite* s = w->board[r];
        if (!s) continue;
        const f32 to = row_y(w, r) + 50.0f, d = to - s->y;
        if (d > -1.0f && d < 1.0f) s->y = to;
        else s->y += d * 0.4f;
        if (r == 7) there = s->y == to;
      }
    if (there) next_step(w, 1);
    ++w->frame;
    return;
  }
  if (f < 10) {
    for (BlbrdSprite* s : w->board) add_alpha(s, -25);
    for (BlbrdSprite* s : w->tens) add_alpha(s, -25);
    for (BlbrdSprite* s : w->units) add_alpha(s, -25);
    for (ProcessRecord* c : w->text) M_CHRFNT_SetAlphaP(c, 1.0f - f32(f + 1) / 10.0f);
    // Falls from 255 to 0 over ten frames: frame 4 gives 255 - 127 = 128, and frame 9 gives 0.
    const s32 a = 255 - 255 * (f + 1) / 10;
    M_QstDtl_SetNumFnt_Alpha(p, a);
    set_alpha(w->item, a);
    set_alpha(w->face, a);
  } else {
    // State 11 has no case in the process function, so its next call ends the process.
    w->state = 11;
  }
  ++w->frame;
}

using QstDtlFunc = void (*)(ProcessRecord*, QstDtlWork*);
// Indexed by sub, which starts at 1 for the opening, drops to 0 for the wait and goes to 2 for the
// closing.
const QstDtlFunc m_qstdtl_func[3] = {M_QstDtl_Wait, M_QstDtl_WaitFirst, M_QstDtl_WaitEnd};

void report(const char* path, const char* why) { std::fprintf(stderr, "vost: pda: %s: %s\n", path, why); }

// States 3-5 (k = 0, the item picture) and 6-8 (k = 1, the portrait): the file read, then its texture.
void load(QstDtlWork* w, s32 k) {
  char* path = k == 0 ? w->itemPath : w->facePath;
  // Subtracting 3 for the portrait maps states 6-8 onto 3-5, so both pictures share the same three
  // cases.
  switch (w->state - 3 * k) {
    case 3:
      if (k == 0) M_QstDtl_ItemPath(w->quest, path, sizeof w->itemPath);
      else M_QstDtl_FacePath(w->quest, path, sizeof w->facePath);
      w->disc[k] = H_ReqCDvdRead(path, 0);
      ++w->state;
      break;
    case 4:
      if (w->disc[k] && !H_ReqCdvdReadSync(w->disc[k])) break;
      // A missing picture does not stop the screen: adding 2 skips the texture state and goes on
      // to the portrait or to building the board.
      if (!w->disc[k] || w->disc[k]->missing) {
        report(path, "not on the disc");
        if (w->disc[k]) H_CDvdFree(w->disc[k]);
        w->disc[k] = nullptr;
        w->state += 2;
        break;
      }
      w->read[k] = __H_ReqRwWrapRead(RWWRAP_TEXTURE, path);
      ++w->state;
      break;
    default: {
      s32 done = 0;
      w->texture[k] = static_cast<RwTexture*>(__H_SyncRwWrap(w->read[k], &done, nullptr));
      // Until the reader reports that it is done, the state stays put and the same read is asked
      // again on the next call. The disc file is freed only after that.
      if (!done) break;
      w->read[k] = nullptr;
      H_CDvdFree(w->disc[k]);
      w->disc[k] = nullptr;
      if (!w->texture[k]) report(path, "not a picture the texture reader accepts");
      if (k == 0 && w->texture[0]) {
        w->item = H_CreateBlbrdTex(w->texture[0], 0.0f, 0.0f, 256, 64, 0, 104.0f);
        set_alpha(w->item, 0);
      }
      ++w->state;
      break;
    }
  }
}

void M_QstDtl_ClearImg(QstDtlWork* w) {
  for (s32 k = 0; k < 2; ++k) {
    // A texture read may have finished without its result having reached w->texture, so it is
    // collected here and destroyed.
    if (w->read[k]) {
      s32 done = 0;
      if (RwTexture* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read[k], &done, nullptr)); done && t) RwTextureDestroy(t);
      w->read[k] = nullptr;
    }
    if (w->disc[k]) H_CDvdFree(w->disc[k]);
    w->disc[k] = nullptr;
  }
  // The sprites go first because the item and the portrait are built on the textures destroyed at
  // the end.
  H_DestroyBlbrd(w->item);
  H_DestroyBlbrd(w->face);
  w->item = w->face = nullptr;
  for (BlbrdSprite*& s : w->board) H_DestroyBlbrd(s), s = nullptr;
  for (BlbrdSprite*& s : w->tens) H_DestroyBlbrd(s), s = nullptr;
  for (BlbrdSprite*& s : w->units) H_DestroyBlbrd(s), s = nullptr;
  for (RwTexture*& t : w->texture) {
    if (t) RwTextureDestroy(t);
    t = nullptr;
  }
}

ProcWord M_QstDtlProc(ProcessRecord* p) {
  QstDtlWork* w = work(p);
  switch (w->state) {
    case 0:
      w->step = 0;
      w->frame = 0;
      w->sub = 1;
      _H_SetupBlbrdFile(G_COMMON, "m_qstdtl", __LINE__);
      _H_SetupBlbrdFile(G_QUEST, "m_qstdtl", __LINE__);
      w->state = 2;
      break;
    case 2:
      // Both board files must be ready before the first sprite is made from them in state 9.
      if (H_ChkSetupEndBlbrd(G_COMMON) == 1 && H_ChkSetupEndBlbrd(G_QUEST) == 1) w->state = 3;
      break;
    case 3: case 4: case 5: load(w, 0); break;
    case 6: case 7: case 8: load(w, 1); break;
    case 9:
      M_QstDtl_DrawBlbrd(w);
      M_QstDtl_DrawNmlFnt(p, w);
      w->state = 10;
      break;
    case 10:
      if (w->sub >= 0 && w->sub < 3) m_qstdtl_func[w->sub](p, w);
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_QstDtlProcDel(ProcessRecord* p) {
  QstDtlWork* w = work(p);
  if (!w) return;
  M_QstDtl_ClearImg(w);
  // State 0 requests both board files and leaves at once, so any higher state means there are two
  // to release. The sprites are already destroyed by then.
  if (w->state > 0) {
    _H_ReleaseBlbrdFile(G_COMMON, "m_qstdtl", __LINE__);
    _H_ReleaseBlbrdFile(G_QUEST, "m_qstdtl", __LINE__);
  }
  custom_free(w);
}

}  // namespace

ProcessRecord* startM_QstDtlProc(ProcessRecord* parent, s32 layout, s32 mode, QstWork* quest) {
  auto* w = static_cast<QstDtlWork*>(custom_calloc(1, sizeof(QstDtlWork), MEM_CATEGORY_GAME, "m_qstdtl", __LINE__));
  if (!w) return nullptr;
  w->layout = layout;
  w->mode = mode;
  // Only the pointer is kept, and it is read up to the closing, so the quest record must outlive
  // the process.
  w->quest = quest;
  ProcessRecord* p = regProcess__(parent, 2113, "M_QstDtlProc", M_QstDtlProc, M_QstDtlProcDel, w);
  if (!p) custom_free(w);
  return p;
}
