// The place panel of free movement: the place's name bar and description, the chart of the
// characters present with what they think of the player and of each other, and the choice of the
// place's scene or a character's talk.
#include <cstdio>
#include <cstring>
#include <vector>

#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "state/h_freemv.h"
#include "state/screen_proc.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

namespace {

// H_LayoutPicDraw runs the panel as a state machine. States 0 and 1 build the sprites and texts on
// separate calls, state 2 takes input, state 3 clears the panel and starts the chosen script, and
// state 4 waits for that script and then ends or rebuilds from state 0. The number of characters
// selects the row in the layout tables, and the side selects the base position and the direction
// of movement. The selection is 0 for the place's scene and 1 up to the count for a chart
// position, which kPosSlot turns into a slot before a character is looked up.
struct Row {
  s32 anim;
  f32 x, y;
};

// SAMPLE CONTENT: the place descriptions (83 entries; 0-42 describe the destinations).
const char* msg(s32 i) {
  static const char* const kPlace[43] = {
      "職員室。＠改行先生たちが＠改行忙しそうだ。"_sj, "保健室。＠改行薬の匂いが＠改行する。"_sj,
      "一年の教室。"_sj, "二年の教室。"_sj, "三年の教室。"_sj, "図書室。＠改行静かだ。"_sj,
      "玄関。"_sj, "音楽室。"_sj, "階段。"_sj, "理科室。"_sj, "食堂。＠改行いい匂いがする。"_sj,
      "体育館。"_sj, "廊下。"_sj, "美術室。"_sj, "視聴覚室。"_sj, "家庭科室。"_sj, "屋上への階段。"_sj,
      "西の階段。"_sj, "東の階段。"_sj, "屋上。"_sj, "中庭。＠改行花が咲いている。"_sj,
      "噴水。"_sj, "校舎の裏。"_sj, "運動場。"_sj, "部室棟。"_sj, "墓地。＠改行地下への＠改行入口がある。"_sj,
      "古い井戸。"_sj, "温室。"_sj, "プール。"_sj, "倉庫。"_sj, "正門。"_sj, "東の塔。"_sj, "西の塔。"_sj,
      "礼拝堂。"_sj, "森の入口。"_sj, "裏門。"_sj, "自転車置き場。"_sj, "旧校舎。"_sj, "売店。"_sj,
      "並木道。"_sj, "時計塔。"_sj, "寮。"_sj, "弓道場。"_sj};
  // h_fm_msg also holds 43, one past this table, so the range check is needed; such an index gets
  // the empty text.
  return i >= 0 && i < 43 ? kPlace[i] : "";
}

// While `flag` is set, destination `dest` shows description `index` instead of its own. A row with
// flag 0xFFFF ends the list.
struct MsgChange {
  u16 flag;
  s8 dest;
  s16 index;
};
// The shipped replacement list starts with its end row.
const MsgChange freemove_msg_chg_flg[] = {{0xFFFF, 0, 0}};
u16 h_fm_msg[44];

// Indexed by the count, in screen coordinates for side 0. Side 1 subtracts 217, so 244 becomes 27,
// the same base that bx() gives.
const Row kRow0[4] = {{96, 244, 170}, {97, 244, 102}, {97, 244, 102}, {95, 244, 32}};
const std::vector<Row> kRest[4] = {
    {{109, 106, 11}},
    {{109, 106, 150}, {104, 114, 92}},
    {{109, 106, 9}, {100, 72, 136}, {101, 72, 156}, {103, 39, 28}, {102, 147, 28}},
    {{109, 106, 149}, {100, 72, 276}, {101, 72, 296}, {103, 51, 168}, {102, 133, 168}, {104, 114, 91}, {106, 38, 40},
     {105, 160, 40}, {108, 24, 16}, {107, 153, 16}},
};
// Portrait offsets from the panel's base, read as [count][slot - 1]. Both the portraits and the
// cursor use them, so they move together.
const f32 kSlot[4][3][2] = {{}, {{87, 8}}, {{6, 114}, {170, 114}}, {{87, 7}, {6, 254}, {170, 254}}};

// Relation texts: who (slot 1-3) about whom (0 the player, else a slot), form (0 two columns, 1 one
// column, 2 horizontal), position.
struct Rel {
  s32 who, whom, form;
  f32 x, y;
};
// An entry's index in its list is also its row in `rel`, where print_rel keeps the text processes
// for tear_down.
const std::vector<Rel> kRel[4] = {
    {},
    {{1, 0, 0, 76, 93}},
    {{1, 0, 0, 56, 47}, {2, 0, 0, 154, 47}, {1, 2, 2, 72, 114}, {2, 1, 2, 72, 176}},
    {{1, 0, 0, 76, 92}, {2, 0, 0, 68, 187}, {3, 0, 0, 140, 187}, {1, 2, 1, 51, 54}, {2, 1, 1, 5, 54},
     {1, 3, 1, 171, 54}, {3, 1, 1, 217, 54}, {2, 3, 2, 72, 254}, {3, 2, 2, 72, 316}},
};
// Chart position -> slot (1-3), by count and side.
const s32 kPosSlot[4][2][4] = {
    {{0}, {0}},
    {{0, 1}, {0, 1}},
    {{0, 1, 2}, {0, 2, 1}},
    {{0, 2, 1, 3}, {0, 3, 1, 2}},
};

LayoutPicWork* lp_of(ProcessRecord* p) { return static_cast<LayoutPicWork*>(p->data); }
// Reads the parent's data, so the panel must be started directly under the process that owns the
// FreeMoveWork.
FreeMoveWork* fm_of(ProcessRecord* p) { return static_cast<FreeMoveWork*>(p->parent->data); }

f32 bx(const LayoutPicWork* w) { return w->side == 1 ? 27.0f : 244.0f; }
f32 by(const LayoutPicWork* w) { return w->count == 3 ? 32.0f : w->count == 0 ? 170.0f : 102.0f; }

// Flag 800 + c records that character c was talked to. State 2 sets it, and state 1 reads it to
// darken the portrait.
bool talked(s8 c) { return ChkGameFlag(u16(800 + c), "h_freemv", __LINE__) != 0; }

ProcessRecord* text_at(ProcessRecord* self, const char* text, f32 x, f32 y) {
  return S_CHRFNT_SjisPrint(self, 0, 0xFF000000u, "%s", text, x, y, 0.0f, 467.0f, 1.0f);
}

// Looks up what one character thinks of the player or of another and prints it. The slots are
// 1-based, hence the - 1, and 0x8000 with no character added stands for the player.
void print_rel(ProcessRecord* self, LayoutPicWork* w, s32 n, const Rel& r) {
  const u16 a = u16(0x8000 | w->chars[r.who - 1]);
  const u16 b = r.whom ? u16(0x8000 | w->chars[r.whom - 1]) : u16(0x8000);
  const char* t = St_GetEtcCharAishoMsg(a, b);
  if (!t) return;
  const f32 X = bx(w) + r.x, Y = by(w) + r.y;
  if (r.form == 2) {
    w->rel[n][0] = text_at(self, t, X, Y);
    return;
  }
  // Vertical text is printed one character per process, stepping two bytes at a time, so the text
  // must be double-byte throughout. At most six characters are shown.
  for (s32 i = 0; i < 6 && t[2 * i]; ++i) {
    char one[3] = {t[2 * i], t[2 * i + 1], 0};
    f32 x = X, y = Y + 20.0f * f32(i);
    // Two columns read from right to left, three characters each: i = 1 lands at X + 16, Y + 20,
    // and i = 4 at X, Y + 20.
    if (r.form == 0) {
      x = i < 3 ? X + 16.0f : X;
      y = Y + 20.0f * f32(i % 3);
    }
    w->rel[n][i] = text_at(self, one, x, y);
  }
}

BlbrdSprite* cursor_for(const LayoutPicWork* w) {
  if (w->sel == 0) return H_CreateBlbrd(13, 110, w->side == 1 ? 284.0f : 33.0f, 23.0f, BLBRD_PLAY_LOOP, 464.0f);
  const s32 slot = kPosSlot[w->count][w->side == 1 ? 1 : 0][w->sel];
  // The cursor starts 5 above and left of the portrait. With count 2, side 0 and sel 1 the slot is
  // 1, giving x = 244 + 6 - 5 = 245 and y = 102 + 114 - 5 = 211.
  const f32 x = bx(w) + kSlot[w->count][slot - 1][0] - 5.0f, y = by(w) + kSlot[w->count][slot - 1][1] - 5.0f;
  return H_CreateBlbrd(13, 111, x, y, BLBRD_PLAY_LOOP, 464.0f);
}

// Clears each pointer after releasing it, because the work outlives the panel's sprites: state 0
// may build them again, and H_LayoutPicDrawDell walks the same arrays.
void tear_down(LayoutPicWork* w) {
  if (w->desc) killProcess(w->desc);
  w->desc = nullptr;
  for (auto& row : w->rel)
    for (ProcessRecord*& p : row) {
      if (p) killProcess(p);
      p = nullptr;
    }
  for (BlbrdSprite*& s : w->back) {
    H_DestroyBlbrd(s);
    s = nullptr;
  }
  for (BlbrdSprite*& s : w->pict) {
    H_DestroyBlbrd(s);
    s = nullptr;
  }
  H_DestroyBlbrd(w->cursor);
  H_DestroyBlbrd(w->title);
  w->cursor = w->title = nullptr;
}

}  // namespace

// `dest` is used directly as an index into h_fm_msg, so it must be 0-43. The state is not set
// here; the work has to begin in state 0.
ProcessRecord* startH_LayoutPicDraw(ProcessRecord* parent, s32 dest, s32 side) {
  LayoutPicWork* w = nullptr;
  ProcessRecord* p = startScreenProcess(parent, 2113, "H_LayoutPicDraw", H_LayoutPicDraw, H_LayoutPicDrawDell,
                                        "h_freemv", __LINE__, &w);
  if (!p) return nullptr;
  w->dest = s8(dest);
  w->side = s8(side);
  return p;
}

intptr_t H_LayoutPicDraw(ProcessRecord* self) {
  LayoutPicWork* w = lp_of(self);
  FreeMoveWork* fm = fm_of(self);
  switch (w->state) {
    case 0: {
      for (s32 d = 0; d < 44; ++d) {
        h_fm_msg[d] = u16(d);
        // The search goes on after a match, so when several rows for one destination have their
        // flags set, the last one wins.
        for (s32 i = 0; i < 100 && freemove_msg_chg_flg[i].flag != 0xFFFF; ++i)
          if (freemove_msg_chg_flg[i].dest == d && ChkGameFlag(freemove_msg_chg_flg[i].flag, "h_freemv", __LINE__))
            h_fm_msg[d] = u16(freemove_msg_chg_flg[i].index);
      }
      const f32 tx = w->side == 1 ? 278.0f : 27.0f;
      w->title = H_CreateBlbrd(13, 94, tx, 10.0f, BLBRD_PLAY_LOOP, 469.0f);
      w->desc = S_CHRFNT_SjisPrint(self, 0, 0xFF000000u, "%s", msg(h_fm_msg[w->dest]), tx + 16.0f, 217.0f, 0.0f,
                                   468.0f, 1.0f);
      // The layout fills a place's slots in order with its characters (0-29), 0xFF after them. A
      // loaded layout can hold anything: a number past the characters, or a gap before a character,
      // was shown and could be picked, setting the game flag 800 + c of something else (842, a game
      // from cleared data; 900-909, the room's decorations; 799). Only the characters count, in order.
      u8 c[3];
      St_GetAdvPosChar(w->dest, c);
      s16 n = 0;
      // Closes gaps while keeping the order: 5, 0xFF, 12 becomes 5, 12, -1 with a count of 2. The
      // count therefore stays within 0-3, as the layout tables require.
      for (u8 ch : c)
        if (ch < FM_LAYOUT_CHARACTERS) w->chars[n++] = s8(ch);
      for (s16 i = n; i < 3; ++i) w->chars[i] = -1;
      w->count = n;
      // Rows 0 and 1 stand at their own places, the others from the panel's base.
      const Row r0 = kRow0[w->count];
      w->back[0] = H_CreateBlbrd(13, r0.anim, r0.x - (w->side == 1 ? 217.0f : 0.0f), r0.y, BLBRD_PLAY_LOOP, 469.0f);
      w->back[1] = H_CreateBlbrd(13, w->side == 1 ? 98 : 99, 225.0f + (w->side == 1 ? 37.0f : 0.0f), 194.0f,
                                 BLBRD_PLAY_LOOP, 468.0f);
      const auto& rest = kRest[w->count];
      // Entries 0 and 1 of `back` are already taken, so the list starts at 2. The longest list has
      // ten rows and ends at index 11.
      for (size_t i = 0; i < rest.size() && i + 2 < 20; ++i)
        w->back[i + 2] = H_CreateBlbrd(13, rest[i].anim, bx(w) + rest[i].x, by(w) + rest[i].y, BLBRD_PLAY_LOOP, 467.0f);
      w->state = 1;
      break;
    }
    case 1:
      for (s32 s = 0; s < w->count; ++s) {
        const s8 ch = w->chars[s];
        // Pictures are three apart, starting with character 1: character 5 uses 12. Character 0
        // would give -3 and is held to 0.
        w->pict[s] = H_CreateBlbrd(25, (ch - 1) * 3 < 0 ? 0 : (ch - 1) * 3, bx(w) + kSlot[w->count][s][0],
                                   by(w) + kSlot[w->count][s][1], BLBRD_PLAY_LOOP, 467.0f);
        if (talked(ch) && w->pict[s])
          for (BlbrdRGBA& col : w->pict[s]->colour) col.r = col.g = col.b = 128;
      }
      for (size_t n = 0; n < kRel[w->count].size(); ++n) print_rel(self, w, s32(n), kRel[w->count][n]);
      w->sel = 0;
      w->state = 2;
      break;
    case 2: {
      const auto* pic = fm->preview ? static_cast<FreeMovePicWork*>(fm->preview->data) : nullptr;
      // Input and the cursor wait until the preview reaches state 5; until then the panel is only
      // displayed.
      if (!pic || pic->state != 5) break;
      if (!w->cursor) w->cursor = cursor_for(w);
      const u16 trg = padinfo[0].pressed, rep = padinfo[0].repeat;
      const s16 before = w->sel;
      if (trg & PAD_CROSS) {
        ReqSe(2);
        return PROC_END;
      }
      if (trg & PAD_CIRCLE) {
        ReqSe(1);
        if (w->sel == 0) {
          w->state = 3;
          break;
        }
        const s8 ch = w->chars[kPosSlot[w->count][w->side == 1 ? 1 : 0][w->sel] - 1];
        // A character already talked to cannot be chosen again: circle only plays its sound and
        // the panel stays in state 2.
        if (!talked(ch)) {
          SetGameFlag(u16(800 + ch), "h_freemv", __LINE__);
          w->state = 3;
          break;
        }
      } else if (rep & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT)) {
        // The chart and the place's entry are on opposite sides of the screen, so left and right
        // swap with the side. `toward` leads back to selection 0, `away` further into the chart.
        const u16 toward = w->side == 1 ? PAD_RIGHT : PAD_LEFT, away = w->side == 1 ? PAD_LEFT : PAD_RIGHT;
        if (rep & toward) {
          if (w->sel > 0) --w->sel;
        } else if (rep & away) {
          if (w->sel < w->count) ++w->sel;
        } else if (w->count == 3 && (rep & PAD_DOWN) && w->sel == 2) {
          // With three characters, position 2 is the upper portrait and 1 and 3 the lower ones.
          // Down from the top goes to 1; up from either lower one goes to 2.
          w->sel = 1;
        } else if (w->count == 3 && (rep & PAD_UP) && (w->sel == 1 || w->sel == 3)) {
          w->sel = 2;
        }
        ReqSe(0);
      }
      if (w->sel != before) {
        H_DestroyBlbrd(w->cursor);
        w->cursor = cursor_for(w);
      }
      w->blink = s16((w->blink + 1) % 40);
      // The alpha rises from 0 to 255 over 20 steps and falls again: step 10 gives 127, step 20
      // gives 255 and step 30 gives 127.
      M_SetAlphaBLBRD(0, w->cursor, u8(w->blink <= 20 ? w->blink * 255 / 20 : (40 - w->blink) * 255 / 20));
      break;
    }
    case 3: {
      // A preview that is already ending is not killed a second time, but the parent's pointer is
      // cleared either way.
      if (fm->preview && getProcessStat(fm->preview) != PROC_STATE_ENDING) killProcess(fm->preview);
      fm->preview = nullptr;
      tear_down(w);
      const GeneralGameData* g = GetGeneralGameDataPtr();
      if (w->sel == 0) {
        w->scene = start_Y_ScenarioScriptProc(self, 3, 0, w->dest);
      } else {
        // `sel` and `chars` are unchanged since state 2, so this finds the character whose flag
        // was just set.
        const s8 ch = w->chars[kPosSlot[w->count][w->side == 1 ? 1 : 0][w->sel] - 1];
        w->scene = start_Y_ScenarioScriptProc(self, g->daypart == 0 ? 1 : 2, g->day, ch);
      }
      w->state = 4;
      break;
    }
    case 4:
      // A script that failed to start leaves `scene` null and passes straight through, so the
      // panel does not wait forever.
      if (w->scene && Y_ScenarioScriptEndCheck(w->scene) != 1) break;
      if (w->scene) Y_ScenarioScriptDellProc(w->scene);
      w->scene = nullptr;
      h_req_pic_freemv(self->parent);
      // The side is read again from the parent, so a rebuilt chart uses the value held there now.
      w->side = fm->side;
      // The place's scene ends the panel. After a talk it is rebuilt from state 0, which reads the
      // characters again and shows the one just talked to darkened if still present.
      if (w->sel == 0) return PROC_END;
      w->sel = 0;
      w->state = 0;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_LayoutPicDrawDell(ProcessRecord* self) {
  LayoutPicWork* w = lp_of(self);
  if (!w) return;
  for (BlbrdSprite* s : w->back) H_DestroyBlbrd(s);
  for (BlbrdSprite* s : w->pict) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->cursor);
  H_DestroyBlbrd(w->title);
  custom_free(w);
  self->data = nullptr;
}
