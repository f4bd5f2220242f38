// The scene screen: a queue of commands that scene functions append and the interpreter works off one
// head at a time, with four picture planes, names, typed messages, choices, prompts, fades and battles.
#include <array>
#include <cstdio>
#include <cstring>

#include "core/hh_pad.h"
#include "core/h_snd.h"
#include "engine/plugins/pending.h"
#include "engine/ps2/badma.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"

namespace {

enum : s32 {
  LOADIMAGE = 1, PLANECLEAR, PUTIMAGE, PUTIMAGESIZE, SCROLLIMAGE_X, SCROLLIMAGE_Y, ALLRELEASEIMAGE, FADE, FADE_WAIT,
  NAME, NAMEOFF, MESSAGE, ITEMGET, WAIT, SETEVENTFLAG, IF, CHANGESCENE, SELECT2, SAVE, SAVEEXEC, QUIT, TINTPLANE,
  JOGGLEPLANE, POSITIONMOVE, BGM, BGMSTOP, SE, SESTOP, BATTLE = 49, GAMESTART, GAMERETURN, GAMEOVER, ENDING,
};

s32 opnd(const RfCmd& c, s32 i) {
  s32 v;
  std::memcpy(&v, c.area + 4 * (i - 1), 4);
  return v;
}
void set_opnd(RfCmd& c, s32 i, s32 v) { std::memcpy(c.area + 4 * (i - 1), &v, 4); }
RfSceneFunc scene_opnd(const RfCmd& c, s32 i) {
  RfSceneFunc f;
  std::memcpy(&f, c.area + 4 * (i - 1), sizeof f);
  return f;
}
void set_scene_opnd(RfCmd& c, s32 i, RfSceneFunc f) { std::memcpy(c.area + 4 * (i - 1), &f, sizeof f); }
void set_text(u8* dst, size_t cap, const char* src) {
  std::memset(dst, 0, cap);
  if (src) std::snprintf(reinterpret_cast<char*>(dst), cap, "%s", src);
}
const char* text_at(const RfCmd& c, size_t off) { return reinterpret_cast<const char*>(c.area + off); }

RfScenario& S() { return rf->scn; }
bool g_complete, g_returned, g_jumped;

void clear_plane(RfPlane& p) {
  p.slot = -1;
  p.x = p.y = 0;
  p.w = p.h = -1;
  p.jx = p.jy = 0;
  p.jFrames = -1;
  p.tint[0] = p.tint[1] = p.tint[2] = 255;
  p.tFrames = -1;
}

const char* const kVoices[8] = {
    "@z{@xﾜｶｲｵﾝﾅ@z}@x"_sj,          "@z{@xﾜｶｲ@kｵﾝﾅ@hﾉｺｴ@z}@x"_sj,          "@z{@x@kﾀﾆｽ@z}@x"_sj,
    "@z{@xｼｮｳﾈﾝﾉｺｴ@z}@x"_sj,        "@z{@x@kｴｼﾞﾌﾟﾄ@hｼﾞﾝﾉｼｮｳﾈﾝ@z}@x"_sj, "@z{@x@kｴｼﾞﾌﾟﾄ@hｼﾞﾝﾉｼｮｳｼﾞｮ@z}@x"_sj,
    "@z{@x@kｻﾗｰ@z}@x"_sj,           "@z{@x@kｻﾗｰ@hﾉｺｴ@z}@x"_sj};

void release_scene_slots() {
  for (s32 s = 100; s <= 161; ++s) rf_ReleaseTexture(s);
}

void call_scene(RfSceneFunc f) {
  g_jumped = true;
  S().count = 0;
  S().phase = 0;
  if (f) f();
}

void fixed_battle(s32 n) {
  switch (n) {
    case 0: rf_Battle_Encount_EventScene(-1, 9, 2, -1, -1, -1, 0, 0, 1); break;
    case 1: rf_Battle_Encount_EventScene(-1, 8, 3, -1, -1, -1, 0, 0, 1); break;
    case 2: rf_Battle_Encount_EventScene(-1, 11, 1, -1, -1, -1, 0, 0, 1); break;
    case 3: rf_Battle_Encount_EventScene(-1, 17, 2, 10, 1, -1, 0, 0, 1); break;
    default: rf_Battle_Encount_EventScene(-1, 18, 1, -1, -1, -1, 0, 0, 0); break;
  }
}

// ---- the commands' steps: each runs in the first frame its command is the head and in later phases

using Step = void (*)(RfCmd& h, RfScenario& s);

void op_load_image(RfCmd& h, RfScenario& s) {
  if (s.phase == 0) {
    std::snprintf(rf->text, sizeof rf->text, "scenario/%s", text_at(h, 4));
    rf_LoadImage_N(opnd(h, 1), rf->text);
    s.phase = 1;
  } else if (rf_SyncImage(opnd(h, 1))) {
    g_complete = true;
  }
}

void op_plane_clear(RfCmd& h, RfScenario& s) {
  s32 p = opnd(h, 1);
  if (p >= 0 && p < 4) clear_plane(s.plane[p]);
  g_complete = true;
}

// PUTIMAGE takes the picture's own size, PUTIMAGESIZE the size it names.
void op_put_image(RfCmd& h, RfScenario& s) {
  s32 p = opnd(h, 1), slot = opnd(h, 2);
  if (p >= 0 && p < 4) {
    RfPlane& pl = s.plane[p];
    pl.slot = s16(slot);
    pl.x = s16(opnd(h, 3));
    pl.y = s16(opnd(h, 4));
    bool have = bs && slot >= 0 && slot < 163 && bs->slots[slot].loaded;
    pl.w = s16(h.op == PUTIMAGESIZE ? opnd(h, 5) : have ? bs->slots[slot].w : 0);
    pl.h = s16(h.op == PUTIMAGESIZE ? opnd(h, 6) : have ? bs->slots[slot].h : 0);
    pl.jx = pl.jy = 0;
    pl.jFrames = -1;
    pl.tint[0] = pl.tint[1] = pl.tint[2] = 255;
    pl.tFrames = -1;
    pl.sx0 = pl.sy0 = pl.tx = pl.ty = 0;
    pl.stepX = pl.stepY = pl.framesX = pl.framesY = 0;
  }
  g_complete = true;
}

void op_scroll_image(RfCmd& h, RfScenario& s) {
  if (s.phase != 0) return;
  s32 p = opnd(h, 1);
  if (p >= 0 && p < 4) {
    RfPlane& pl = s.plane[p];
    if (h.op == SCROLLIMAGE_X) pl.sx0 = pl.x, pl.tx = s16(opnd(h, 2)), pl.stepX = 0, pl.framesX = opnd(h, 4);
    else pl.sy0 = pl.y, pl.ty = s16(opnd(h, 3)), pl.stepY = 0, pl.framesY = opnd(h, 5);
    pl.wait = opnd(h, 6);
  }
  s.phase = 1;
  if (opnd(h, 6) == 0) g_complete = true;
}

void op_all_release_image(RfCmd&, RfScenario& s) {
  for (RfPlane& p : s.plane) clear_plane(p);
  release_scene_slots();
  g_complete = true;
}

void op_fade(RfCmd& h, RfScenario& s) {
  if (opnd(h, 1) == 2) {
    s.black = 1;
  } else {
    s.fadeKind = opnd(h, 1);
    s.fadeCount = 64;
    s.black = 0;
  }
  g_complete = true;
}

void op_fade_wait(RfCmd&, RfScenario& s) {
  if (s.fadeCount <= 0) {
    s.fadeKind = s.fadeCount = -1;
    g_complete = true;
  }
}

void op_name(RfCmd& h, RfScenario& s) {
  s.nameOn = 1;
  {  // cut to the field, as the name box holds no more
    const char* text = text_at(h, 0);
    std::size_t n = strnlen(text, sizeof s.name - 1);
    std::memcpy(s.name, text, n);
    s.name[n] = 0;
  }
  s.typeKind = 1;
  for (const char* v : kVoices)
    if (std::strcmp(v, s.name) == 0) s.typeKind = 2;
  g_complete = true;
}

void op_name_off(RfCmd&, RfScenario& s) {
  s.nameOn = 0;
  s.typeKind = 1;
  g_complete = true;
}

void op_message(RfCmd& h, RfScenario& s) {
  if (s.phase != 0) return;
  s.msgDone = 0;
  rf->timer[19] = 0;
  std::snprintf(rf->plain, sizeof rf->plain, "%s", text_at(h, 0));
  s32 a;
  std::memcpy(&a, h.area + 124, 4);
  s.autoAdv = a;
  s.phase = 1;
}

void op_item_get(RfCmd& h, RfScenario&) {
  rf_GetItem(opnd(h, 1), opnd(h, 2));
  rfPLAY_SE(14, 0);
  g_complete = true;
}

void op_wait(RfCmd& h, RfScenario& s) {
  if (s.phase != 0) return;
  s.wait = opnd(h, 1);
  if (s.wait < 0) g_complete = true;
  s.phase = 1;
}

void op_set_event_flag(RfCmd& h, RfScenario&) {
  s32 m = opnd(h, 1);
  if (opnd(h, 2) == 0) {
    rf_ClrEventFlag(m);
  } else {
    rf_SetEventFlag(m);
    if (m >= 0 && m < 128) SetGameFlag(u16(2700 + m), "rf_script", __LINE__);
  }
  g_complete = true;
}

void op_if(RfCmd& h, RfScenario& s) {
  s32 kind = opnd(h, 1), t = -1000;
  if (kind == 0) t = s.battleResult;
  else if (kind == 1) t = s.choice;
  else if (kind >= 2 && kind <= 11) t = s.var[kind - 2];
  else if (kind >= 12 && kind <= 111) t = rf_ChkEventFlag(kind - 12) ? 1 : 0;
  if (kind >= 0 && kind <= 111 && t == opnd(h, 2)) call_scene(scene_opnd(h, 3));
  else g_complete = true;
}

void op_change_scene(RfCmd& h, RfScenario&) { call_scene(scene_opnd(h, 1)); }

void op_select2(RfCmd&, RfScenario& s) {
  if (s.phase != 0) return;
  s.choice = -1;
  rf->selCursor = 0;
  rf->timer[19] = 0;
  s.phase = 1;
}

// SAVE and QUIT: their prompts are answered in the frame's input.
void op_prompt(RfCmd&, RfScenario& s) {
  if (s.phase != 0) return;
  rf->selCursor = 0;
  rf->timer[1] = rf->timer[19] = 0;
  s.phase = 1;
}

void op_tint_plane(RfCmd& h, RfScenario& s) {
  s32 p = opnd(h, 1);
  if (p >= 0 && p < 4) {
    RfPlane& pl = s.plane[p];
    pl.tint[0] = s16(opnd(h, 2)), pl.tint[1] = s16(opnd(h, 3)), pl.tint[2] = s16(opnd(h, 4));
    pl.tFrames = opnd(h, 5);
    // The interval divides the frame count every frame: never below 1.
    pl.tInterval = opnd(h, 6) < 1 ? 1 : opnd(h, 6);
  }
  g_complete = true;
}

void op_joggle_plane(RfCmd& h, RfScenario& s) {
  s32 p = opnd(h, 1);
  if (p >= 0 && p < 4) {
    RfPlane& pl = s.plane[p];
    pl.ax = s16(opnd(h, 2)), pl.ay = s16(opnd(h, 3));
    pl.jFrames = opnd(h, 4);
    pl.jInterval = opnd(h, 5) < 1 ? 1 : opnd(h, 5);
  }
  g_complete = true;
}

void op_position_move(RfCmd& h, RfScenario&) {
  s32 f = opnd(h, 1), x = opnd(h, 2), y = opnd(h, 3);
  if (f >= 0 && f < RF_FLOORS && x >= 4 && x <= 24 && y >= 4 && y <= 24) {
    rf_MoveMyPosition(s8(f), s8(x), s8(y), s8(opnd(h, 4) & 3));
    rf_MapConvert(f);
    rf_ScreenPartsGet();
  }
  g_complete = true;
}

void op_bgm(RfCmd& h, RfScenario&) {
  ReqBgm(opnd(h, 1));
  g_complete = true;
}
void op_bgm_stop(RfCmd&, RfScenario&) {
  StopBgm();
  g_complete = true;
}
void op_se(RfCmd& h, RfScenario&) {
  ReqSe(opnd(h, 1));
  g_complete = true;
}
void op_se_stop(RfCmd& h, RfScenario&) {
  StopSe(opnd(h, 1));
  g_complete = true;
}
// The commands numbered between SESTOP and BATTLE do nothing but complete.
void op_spare(RfCmd&, RfScenario&) { g_complete = true; }

void op_battle(RfCmd& h, RfScenario& s) {
  if (s.phase != 0) return;
  rf->explain = 0;
  s.battleResult = -1;
  rf->timer[19] = 0;
  s.phase = 1;
  for (RfPlane& p : s.plane) clear_plane(p);
  fixed_battle(opnd(h, 1));
}

// GAMESTART and GAMERETURN: back to the dungeon.
void op_game(RfCmd& h, RfScenario& s) {
  if (h.op == GAMERETURN) rf_EventAfterSetFlag();
  s.count = 0;
  rf->timer[0] = rf->timer[2] = 0;
  rf->mode = h.op == GAMESTART ? 1 : 1041;
  g_returned = true;
}

void op_game_over(RfCmd&, RfScenario& s) {
  if (s.phase != 0) return;
  rf_SetGameover();
  s.phase = 1;
  s.nameOn = 0;
  rf->plain[0] = 0;
  for (RfPlane& p : s.plane) p.slot = -1;
}

// ENDING: a wait, a fade to white, a clear screen and a wait again, then the ending mode.
void op_ending(RfCmd&, RfScenario& s) {
  if (s.phase == 0) {
    rf->explain = 0;
    s.nameOn = 0;
    rf->plain[0] = 0;
    s.phase = 1;
  }
  if (s.phase == 1) {
    if (rf->timer[9] >= 121) {
      s.fadeKind = 3;
      s.fadeCount = 64;
      s.black = s.white = 0;
      s.phase = 2;
    }
  } else if (s.phase == 2) {
    if (s.fadeCount <= 0) {
      s.white = 1;
      s.fadeKind = s.fadeCount = -1;
      for (RfPlane& p : s.plane) clear_plane(p);
      release_scene_slots();
      s.phase = 3;
      rf->timer[9] = 0;
    }
  } else if (s.phase == 3 && rf->timer[9] >= 91) {
    g_complete = true;
    rf->mode = 2048;
  }
}

constexpr std::array<Step, ENDING + 1> make_steps() {
  std::array<Step, ENDING + 1> t{};
  for (s32 op = SESTOP + 1; op < BATTLE; ++op) t[size_t(op)] = op_spare;
  t[LOADIMAGE] = op_load_image;
  t[PLANECLEAR] = op_plane_clear;
  t[PUTIMAGE] = op_put_image;
  t[PUTIMAGESIZE] = op_put_image;
  t[SCROLLIMAGE_X] = op_scroll_image;
  t[SCROLLIMAGE_Y] = op_scroll_image;
  t[ALLRELEASEIMAGE] = op_all_release_image;
  t[FADE] = op_fade;
  t[FADE_WAIT] = op_fade_wait;
  t[NAME] = op_name;
  t[NAMEOFF] = op_name_off;
  t[MESSAGE] = op_message;
  t[ITEMGET] = op_item_get;
  t[WAIT] = op_wait;
  t[SETEVENTFLAG] = op_set_event_flag;
  t[IF] = op_if;
  t[CHANGESCENE] = op_change_scene;
  t[SELECT2] = op_select2;
  t[SAVE] = op_prompt;
  t[QUIT] = op_prompt;
  t[TINTPLANE] = op_tint_plane;
  t[JOGGLEPLANE] = op_joggle_plane;
  t[POSITIONMOVE] = op_position_move;
  t[BGM] = op_bgm;
  t[BGMSTOP] = op_bgm_stop;
  t[SE] = op_se;
  t[SESTOP] = op_se_stop;
  t[BATTLE] = op_battle;
  t[GAMESTART] = op_game;
  t[GAMERETURN] = op_game;
  t[GAMEOVER] = op_game_over;
  t[ENDING] = op_ending;
  return t;
}
constexpr std::array<Step, ENDING + 1> kSteps = make_steps();

// The head's step, in the first frame it is the head and in later phases; an unknown command does
// nothing.
void step(RfCmd& h) {
  if (h.op >= 0 && h.op <= ENDING && kSteps[size_t(h.op)]) kSteps[size_t(h.op)](h, S());
}

void planes(s32 head) {
  RfScenario& s = S();
  for (RfPlane& p : s.plane) {
    p.jx = p.jy = 0;
    if (p.jFrames >= 0) {
      if (p.jFrames % (p.jInterval < 1 ? 1 : p.jInterval) == 0) {
        if (p.ax > 0) p.jx = s16(s32(RpRandom() % u32(p.ax)) - p.ax / 2);
        if (p.ay > 0) p.jy = s16(s32(RpRandom() % u32(p.ay)) - p.ay / 2);
      }
      if (p.jFrames != 0x7FFFFFFF) --p.jFrames;
    }
    p.col[0] = p.col[1] = p.col[2] = 255;
    if (p.tFrames >= 0) {
      if (p.tFrames % (p.tInterval < 1 ? 1 : p.tInterval) == 0) std::memcpy(p.col, p.tint, sizeof p.col);
      --p.tFrames;
    }
    if (p.slot < 0) continue;
    // The step times the distance in 64 bits: a scroll of over 32768 frames across the range passes 32.
    if (p.stepX < p.framesX) {
      ++p.stepX;
      p.x = s16(p.sx0 + s64(p.stepX) * (p.tx - p.sx0) / p.framesX);
    } else if (head == SCROLLIMAGE_X && p.wait) {
      g_complete = true;
    }
    if (p.stepY < p.framesY) {
      ++p.stepY;
      p.y = s16(p.sy0 + s64(p.stepY) * (p.ty - p.sy0) / p.framesY);
    } else if (head == SCROLLIMAGE_Y && p.wait) {
      g_complete = true;
    }
    rf_BltRectRGBA(p.slot, p.x + p.jx, p.y + 32 + p.jy, 0, 0, p.w, p.h, p.col[0], p.col[1], p.col[2], 255);
  }
}

void yes_no_keys(s32 n) { rf_CursorKeys(rf_pad_rep(), &rf->selCursor, n); }

void handling(RfCmd& h) {
  RfScenario& s = S();
  const u16 neu = rf_pad_new();
  switch (h.op) {
    case MESSAGE: {
      if (s.nameOn) rf_FontDraw(30, 167, 0, 0, 255, 255, 255, 255, s.name);
      s32 count = s.msgDone ? 0 : s32(rf->timer[19] / 3) + 1;
      if (rf_FontDraw(38, 178, count, s.typeKind, 255, 255, 255, 255, rf->plain)) {
        s.msgDone = 1;
        rf_PushAnyKeyFlagSet();
        rf_PushAnyKeyPut(232 - rf->offX, 206 - rf->offY);
      }
      if (s.autoAdv >= 0) {
        if (--s.autoAdv <= 0) {
          s.autoAdv = 0;
          rf->plain[0] = 0;
          s.nameOn = 0;
          g_complete = true;
        }
      } else if (neu & PAD_CIRCLE) {
        if (!s.msgDone) s.msgDone = 1;
        else g_complete = true;
      }
      break;
    }
    case SELECT2: {
      s32 n;
      std::memcpy(&n, h.area + 124, 4);
      if (n < 1) n = 1;
      rf_FontDraw(54, 172, 0, 0, 255, 255, 255, 255, text_at(h, 0));
      rf_FontDraw(54, 183, 0, 0, 255, 255, 255, 255, text_at(h, 62));
      if (rf->timer[19] < 31) {
        rf_CursorPut(38, 174 + 11 * rf->selCursor, 0);
        break;
      }
      yes_no_keys(n);
      if (!(rf_pad_rep() & (PAD_UP | PAD_DOWN)) && (neu & PAD_CIRCLE)) {
        rfPLAY_SE(1, 0);
        s.choice = rf->selCursor;
        g_complete = true;
      }
      rf_CursorPut(38, 174 + 11 * rf->selCursor, 1);
      break;
    }
    case SAVE:
    case SAVEEXEC:
    case QUIT: {
      rf_FontBlt(32, 166, 0, h.op == QUIT ? "ｺﾉﾏﾏ_ﾎﾞｳｹﾝｦ_ﾂﾂﾞｹﾏｽｶ@z?@x"_sj : "ｺｺﾏﾃﾞﾉ ﾎﾞｳｹﾝｦ ｷﾛｸｼﾏｽｶ@z?@x"_sj);
      rf_FontBlt(54, 183, 0, "ﾊｲ"_sj);
      rf_FontBlt(54, 194, 0, "ｲｲｴ"_sj);
      if (h.op == SAVEEXEC) {
        rf_CursorPut(38, 174 + 11 * (rf->selCursor + 1), 0);
        if (rf_ProcSavePoint()) g_complete = true;
        break;
      }
      if (rf->timer[19] < 31) {
        if (h.op == SAVE) rf_CursorPut(38, 174 + 11 * (rf->selCursor + 1), 0);
        break;
      }
      yes_no_keys(2);
      if (neu & PAD_CIRCLE) {
        rfPLAY_SE(1, 0);
        if (h.op == SAVE) {
          if (rf->selCursor == 0) {
            h.op = SAVEEXEC;
            rf->timer[1] = rf->timer[8] = 0;
          } else {
            g_complete = true;
          }
        } else {
          if (rf->selCursor == 1) rf->mode = 4095;
          g_complete = true;
        }
      } else if (neu & PAD_CROSS) {
        rfPLAY_SE(2, 0);
        rf->selCursor = h.op == SAVE ? 1 : 0;
        g_complete = true;
      }
      rf_CursorPut(38, 174 + 11 * (rf->selCursor + 1), 1);
      break;
    }
    default: break;
  }
}

void covers_and_fade() {
  RfScenario& s = S();
  if (s.black) {
    rf_BltRect_NT(0, 32, 256, 128, 0, 0, 0, 255);
    return;
  }
  if (s.white) {
    rf_BltRect_NT(0, 0, 256, 256, 255, 255, 255, 255);
    return;
  }
  if (s.fadeKind < 0) return;
  const s32 c = s.fadeCount, a = 32 * (c / 8);
  auto clamp = [](s32 v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  if (s.fadeKind == 0) rf_BltRect_NT(0, 0, 256, 256, 0, 0, 0, clamp(a));
  else if (s.fadeKind == 1) rf_BltRect_NT(0, 0, 256, 256, 0, 0, 0, clamp(255 - a));
  else if (s.fadeKind == 3) rf_BltRect_NT(0, 0, 256, 256, 255, 255, 255, clamp(255 - a));
  if (--s.fadeCount <= 0) {
    if (s.fadeKind == 0) s.black = 0;
    else if (s.fadeKind == 1) s.black = 1;
    else if (s.fadeKind == 3) s.white = 1;
    s.fadeKind = s.fadeCount = -1;
  }
}

}  // namespace

void _ClearScriptQueue() { S().count = 0; }

void rf_ScriptStart() {
  RfScenario& s = S();
  s.phase = 0;
  s.running = 1;
  s.nameOn = 0;
  s.typeKind = 1;
  s.fadeKind = -1;
  for (RfPlane& p : s.plane) clear_plane(p);
}

void rf_ScriptEntry() {
  _ClearScriptQueue();
  rf_ScriptStart();
  S().black = S().white = 0;
  rf_s01_scene_start001();
}

void rf_ScriptEntry_CallScene(s32 call, s32 scene) {
  _ClearScriptQueue();
  rf_ScriptStart();
  if (call == 0 && scene >= 0 && scene < 72 && _SN01_call_scene[scene]) _SN01_call_scene[scene]();
  S().white = 0;
}

void ScriptSaveCommandRemove() {
  RfScenario& s = S();
  for (s32 i = 0; i < s.count;) {
    if (rf->queue[i].op == SAVE || rf->queue[i].op == QUIT) {
      std::memmove(&rf->queue[i], &rf->queue[i + 1], sizeof(RfCmd) * size_t(399 - i));
      rf->queue[399] = RfCmd{};
      --s.count;
    } else {
      ++i;
    }
  }
}

void _ScrptAddQueue(s32 op, s32 a, const void* b) {
  RfScenario& s = S();
  if (s.count >= 400 || s.count < 0) return;
  RfCmd& r = rf->queue[s.count];
  if (op < 54) {
    switch (op) {
      case LOADIMAGE: {
        const char* t = static_cast<const char*>(b);
        if (!t || !*t) return;
        r = RfCmd{};
        set_opnd(r, 1, a);
        set_text(r.area + 4, 124, t);
        break;
      }
      case PLANECLEAR: case FADE: case WAIT: case BGM: case SE: case SESTOP: case BATTLE:
        set_opnd(r, 1, a);
        break;
      case PUTIMAGE: case PUTIMAGESIZE: case SCROLLIMAGE_X: case SCROLLIMAGE_Y: case ITEMGET: case SETEVENTFLAG:
      case IF: case TINTPLANE: case JOGGLEPLANE: case POSITIONMOVE:
        r = s.staging;
        break;
      case NAME: set_text(r.area, 128, static_cast<const char*>(b)); break;
      case MESSAGE:
        set_text(r.area, 124, static_cast<const char*>(b));
        std::memcpy(r.area + 124, &a, 4);
        break;
      case CHANGESCENE: {
        RfSceneFunc f = reinterpret_cast<RfSceneFunc>(const_cast<void*>(b));
        set_scene_opnd(r, 1, f);
        break;
      }
      case SELECT2:
        std::memcpy(r.area, s.staging.area, 124);
        std::memcpy(r.area + 124, &a, 4);
        break;
      default:
        if (op >= 29 && op <= 38) set_opnd(r, 1, op - 29);
        else if (op >= 39 && op <= 48) set_opnd(r, 1, op - 39), set_opnd(r, 2, s32(reinterpret_cast<intptr_t>(b)));
        break;
    }
  }
  r.op = op;
  ++s.count;
}

// ---- builders -------------------------------------------------------------------------------------------

void rfcommandLOADIMAGE(s32 slot, const char* name) { _ScrptAddQueue(LOADIMAGE, slot, name); }
void rfcommandPLANECLEAR(s32 plane) { _ScrptAddQueue(PLANECLEAR, plane, nullptr); }
void rfcommandPUTIMAGE(s32 plane, s32 slot, s32 x, s32 y) {
  RfCmd& st = S().staging;
  set_opnd(st, 1, plane), set_opnd(st, 2, slot), set_opnd(st, 3, x), set_opnd(st, 4, y);
  _ScrptAddQueue(PUTIMAGE, 0, nullptr);
}
void rfcommandSCROLLIMAGE_X(s32 plane, s32 tx, s32 frames, s32 wait) {
  RfCmd& st = S().staging;
  set_opnd(st, 1, plane), set_opnd(st, 2, tx), set_opnd(st, 4, frames), set_opnd(st, 6, wait);
  _ScrptAddQueue(SCROLLIMAGE_X, 0, nullptr);
}
void rfcommandSCROLLIMAGE_Y(s32 plane, s32 ty, s32 frames, s32 wait) {
  RfCmd& st = S().staging;
  set_opnd(st, 1, plane), set_opnd(st, 3, ty), set_opnd(st, 5, frames), set_opnd(st, 6, wait);
  _ScrptAddQueue(SCROLLIMAGE_Y, 0, nullptr);
}
void rfcommandALLRELEASEIMAGE() { _ScrptAddQueue(ALLRELEASEIMAGE, 0, nullptr); }
void rfcommandFADE(s32 kind) { _ScrptAddQueue(FADE, kind, nullptr); }
void rfcommandFADE_WAIT() { _ScrptAddQueue(FADE_WAIT, 0, nullptr); }
void rfcommandNAME(const char* text) { _ScrptAddQueue(NAME, 0, text); }
void rfcommandNAMEOFF() { _ScrptAddQueue(NAMEOFF, 0, nullptr); }
void rfcommandMESSAGE(const char* text, s32 frames) { _ScrptAddQueue(MESSAGE, frames, text); }
void rfcommandITEMGET(s32 item, s32 count) {
  RfCmd& st = S().staging;
  set_opnd(st, 1, item), set_opnd(st, 2, count);
  _ScrptAddQueue(ITEMGET, 0, nullptr);
}
void rfcommandWAIT(s32 frames) { _ScrptAddQueue(WAIT, frames, nullptr); }
void rfcommandSETEVENTFLAG(s32 flag, s32 value) {
  RfCmd& st = S().staging;
  // The last integer names no flag either way: it is kept instead of overflowing.
  set_opnd(st, 1, flag < 0x7FFFFFFF ? flag + 1 : flag), set_opnd(st, 2, value);
  _ScrptAddQueue(SETEVENTFLAG, 0, nullptr);
}
void rcommandIF(s32 kind, s32 value, RfSceneFunc scene) {
  RfCmd& st = S().staging;
  set_opnd(st, 1, kind), set_opnd(st, 2, value), set_scene_opnd(st, 3, scene);
  _ScrptAddQueue(IF, 0, nullptr);
}
void rfcommandCHANGESCENE(RfSceneFunc scene) { _ScrptAddQueue(CHANGESCENE, 0, reinterpret_cast<const void*>(scene)); }
void rfcommandSELECT2(const char* a, const char* b) {
  RfCmd& st = S().staging;
  set_text(st.area, 62, a);
  set_text(st.area + 62, 62, b);
  _ScrptAddQueue(SELECT2, 2, nullptr);
}
void rfcommandSAVE() {
  _ScrptAddQueue(SAVE, 0, nullptr);
  rfcommandQUIT();
}
void rfcommandQUIT() { _ScrptAddQueue(QUIT, 0, nullptr); }
void rfcommandTINTPLANE(s32 plane, s32 r, s32 g, s32 b, s32 frames, s32 interval) {
  RfCmd& st = S().staging;
  set_opnd(st, 1, plane), set_opnd(st, 2, r), set_opnd(st, 3, g), set_opnd(st, 4, b), set_opnd(st, 5, frames);
  set_opnd(st, 6, interval);
  _ScrptAddQueue(TINTPLANE, 0, nullptr);
}
void rfcommandJOGGLEPLANE(s32 plane, s32 ax, s32 ay, s32 frames, s32 interval) {
  RfCmd& st = S().staging;
  set_opnd(st, 1, plane), set_opnd(st, 2, ax), set_opnd(st, 3, ay);
  set_opnd(st, 4, frames < 0 ? 0x7FFFFFFF : frames), set_opnd(st, 5, interval < 1 ? 1 : interval);
  _ScrptAddQueue(JOGGLEPLANE, 0, nullptr);
}
void rfcommandPOSITIONMOVE(s32 floor, s32 x, s32 y, s32 dir) {
  RfCmd& st = S().staging;
  set_opnd(st, 1, floor), set_opnd(st, 2, x), set_opnd(st, 3, y), set_opnd(st, 4, dir);
  _ScrptAddQueue(POSITIONMOVE, 0, nullptr);
}
void rfcommandBGM(s32 music) { _ScrptAddQueue(music == -1 ? BGMSTOP : BGM, music == -1 ? 0 : music, nullptr); }
void rfcommandSE(s32 effect, s32 on) { _ScrptAddQueue(on ? SE : SESTOP, effect, nullptr); }

// ---- the interpreter -------------------------------------------------------------------------------------

s32 rf_ScriptProc() {
  RfScenario& s = S();
  g_complete = g_returned = g_jumped = false;
  if (rf->explain) {
    if (rf_pad_new() & PAD_SELECT) rfPLAY_SE(1, 0), rf->explain = 0;
    rf_pad_drop();
  }
  if ((rf_pad_new() & PAD_SELECT) && s.count > 0 && rf->queue[0].op != ENDING) {
    rfPLAY_SE(1, 0);
    rf->explain = 1;
  }
  if (s.count <= 0) return 0;
  RfCmd& h = rf->queue[0];
  const s32 head = h.op;
  if (s.running && head < 54) step(h);
  if (g_returned) return 1;
  if (g_jumped) {
    // The new scene's first command starts in the next frame; this frame only shows the screen.
    _rwDMAWaitQueue();
    planes(-1);
    rf_BltRect_NT(0, 0, 256, 32, 0, 0, 0, 255);
    rf_BltRect_NT(0, 160, 256, 126, 0, 0, 0, 255);
    covers_and_fade();
    return 0;
  }
  if (head == BATTLE) {
    if (s.phase >= 1) {
      rf_EnemyDraw();
      rf_BattleMode();
      rf_MessagePut();
      rf_StatusPut();
      if (rf->mode == 1) {
        rf->mode = 0;
        s.battleResult = 0;
        g_complete = true;
      } else if (rf->mode == 257) {
        s.battleResult = 1;
        g_complete = true;
      }
    }
  } else if (head != GAMEOVER) {
    _rwDMAWaitQueue();
    planes(head);
    rf_BltRect_NT(0, 0, 256, 32, 0, 0, 0, 255);
    rf_BltRect_NT(0, 160, 256, 126, 0, 0, 0, 255);
    handling(h);
    if (s.wait > 0 && --s.wait == 0) g_complete = true;
    covers_and_fade();
  }
  if (g_complete && s.count > 0) {
    --s.count;
    if (s.count <= 0) {
      rf->queue[0] = RfCmd{};
    } else {
      std::memmove(&rf->queue[0], &rf->queue[1], sizeof(RfCmd) * 399);
      rf->queue[399] = RfCmd{};
    }
    s.phase = 0;
  }
  return 0;
}
