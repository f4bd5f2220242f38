/*
 * Runs a panel that shows up to two buddies' faces with their skill counts, plays talks in a
 * balloon and puts up skill captions. Each step of H_TalkBuddyTask advances three separate state
 * machines over one TalkBuddyWork: state for loading, opening and folding, talkState for the
 * balloon, and captionState. The outside calls mostly set fields there, which the next step acts
 * on. A party change first writes the status store and then resets the work, so the panel loads
 * its faces again from state 0.
 */
#include "dungeon/h_talkbuddy.h"

#include <cstdio>
#include <cstring>

#include "battle/d_bdyctl.h"
#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "engine/core/rwtexture.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/ui2d_draw.h"

namespace {

constexpr u16 kParty = 0x8000;
constexpr u16 kEmpty = 0xFFFF;
// Each base is the centre of its 56-pixel face quad: 172 lies midway between 144 and 200, and 407
// between 379 and 435.
constexpr f32 kBase[2][2] = {{172.0f, 407.0f}, {230.0f, 407.0f}};
constexpr f32 kQuad[2][4][2] = {{{144, 379}, {200, 379}, {144, 435}, {200, 435}},
                                {{202, 379}, {258, 379}, {202, 435}, {258, 435}}};
constexpr u8 kGreen[3] = {18, 204, 58};
constexpr u32 kText = 0xBE3ACC12u;  // (18, 204, 58, 190)
constexpr s32 kTalkFrames = 120;
constexpr s32 kScaleFrames = 10;

// Idle is not zero, so freshly zeroed work is in no talk state until panel state 0 sets it.
enum : s16 { TALK_IDLE = 8, TALK_START = 9, TALK_OPENED = 10, TALK_SHOW = 11, TALK_CLOSE = 12, TALK_CLOSING = 13 };

TalkBuddyWork* work_of(ProcessRecord* p);

// The empty test must come first, since masking 0xFFFF would give a number. 0x801A gives 26.
s32 number_of(u16 id) { return id == kEmpty ? -1 : s32(id & 0x7FFF); }
bool has_face(u16 id) {
  const s32 n = number_of(id);
  return n >= 1 && n <= 26;
}

void drop(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}
void kill(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}
bool running(ProcessRecord* p) { return p && existProcess(p); }

void drop_panel(TalkBuddyWork* w) {
  for (BlbrdSprite*& s : w->panel) drop(s);
}
// The zooms are killed before the sprites they were started on, so none is left working on a
// destroyed sprite.
void drop_talk(TalkBuddyWork* w) {
  kill(w->zoom[0]);
  kill(w->zoom[1]);
  for (BlbrdSprite*& s : w->talkSprite) drop(s);
}
void drop_lines(TalkBuddyWork* w) {
  kill(w->text[0]);
  kill(w->text[1]);
}

void clear_caption(TalkBuddyWork* w) {
  drop(w->captionBase);
  for (BlbrdSprite*& s : w->captionDetail) drop(s);
  kill(w->captionText);
  kill(w->captionOther);
  w->captionState = 0;
}

// Sprites take the given alpha, but the text knows just two levels: 190 for any non-zero value,
// else 0.
void caption_alpha(TalkBuddyWork* w, u8 a) {
  auto set = [a](BlbrdSprite* s) {
    if (s)
      for (BlbrdRGBA& c : s->colour) c.a = a;
  };
  set(w->captionBase);
  for (BlbrdSprite* s : w->captionDetail) set(s);
  if (w->captionText) S_CHRFNT_SetRgba(w->captionText, kGreen[0], kGreen[1], kGreen[2], a ? 190 : 0);
}

// Everything the panel holds of the disc and the engine: its sprites, face packs and textures.
void release_all(TalkBuddyWork* w) {
  drop_panel(w);
  drop_talk(w);
  drop_lines(w);
  for (BlbrdSprite*& s : w->count) drop(s);
  clear_caption(w);
  kill(w->scale);
  for (s32 i = 0; i < 2; ++i) {
    if (w->read[i]) {
      s32 done = 0;
      // A read that has finished but was not yet collected hands over its texture here; nothing
      // else holds it, so it is destroyed at once.
      if (auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read[i], &done, nullptr)); done && t) RwTextureDestroy(t);
      w->read[i] = nullptr;
    }
    if (w->pack[i]) H_CDvdFree(w->pack[i]);
    w->pack[i] = nullptr;
    for (RwTexture*& t : w->face[i]) {
      if (t) RwTextureDestroy(t);
      t = nullptr;
    }
  }
}

// Builds the pack's file path or the name of the texture inside it: id 0x801A gives BD_026.BIN and
// BD_026_0.
void face_path(char* out, size_t n, u16 id, bool pack) {
  if (pack) std::snprintf(out, n, "BLBRD/BD_FACE/BD_%03d.BIN", number_of(id));
  else std::snprintf(out, n, "BLBRD/BD_FACE/BD_%03d_0", number_of(id));
}

void setup_quads(TalkBuddyWork* w) {
  static constexpr f32 kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  // Layer 247 puts the face between the panel's back sprite at 249 and its front sprite at 246.
  const f32 z = RwIm2DGetNearScreenZ() - 247.0f, rz = Ui2dRecipZ();
  for (s32 i = 0; i < 2; ++i)
    for (s32 k = 0; k < 4; ++k) {
      RwIm2DVertex& v = w->quad[i][k];
      v = RwIm2DVertex{};
      v.x = kQuad[i][k][0], v.y = kQuad[i][k][1], v.z = z, v.recipZ = rz;
      v.u = kUv[k][0], v.v = kUv[k][1];
      v.r = v.g = v.b = v.a = 255;
    }
}

void draw_faces(TalkBuddyWork* w) {
  for (s32 i = 0; i < 2; ++i) {
    // Stays null when the slot is empty or the face could not be loaded; the panel then shows
    // without it.
    RwTexture* t = w->face[i][0];
    if (!t) continue;
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
    RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERLINEAR));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, t->raster);
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->quad[i], 4);
  }
}

BlbrdSprite* part(s32 row, f32 scale) {
  const TalkBuddyPart& p = talk_buddy_part[row];
  BlbrdSprite* s = H_CreateBlbrd(p.group, p.anim, p.x, p.y, BLBRD_PLAY_LOOP, p.depth);
  if (s) s->scaleX = s->scaleY = scale;
  return s;
}

// ---- the panel's states ----

void build(ProcessRecord* self, TalkBuddyWork* w) {
  drop_panel(w);
  kill(w->scale);
  for (s32 i = 0; i < 2; ++i) {
    // Each buddy owns two neighbouring entries, 0 and 1 or 2 and 3: the back sprite, then the
    // front one.
    w->panel[2 * i] = H_CreateBlbrd(2, 30, kBase[i][0], kBase[i][1], BLBRD_PLAY_LOOP, 249.0f);
    w->panel[2 * i + 1] = H_CreateBlbrd(2, 73, kBase[i][0], kBase[i][1], BLBRD_PLAY_LOOP, 246.0f);
  }
  for (s32 k = 0; k < 4; ++k) {
    if (!w->panel[k]) continue;
    // Starts flat and is scaled up to full height over 10 frames.
    w->panel[k]->scaleY = 0.0f;
    ProcessRecord* p = startH_HScaleBlbrd(self, w->panel[k], kScaleFrames, 1.0f);
    // All the scalings last equally long, so the first one started stands for the others when
    // waiting for the end.
    if (!w->scale) w->scale = p;
  }
}

// Reverses build(). The sprites must stay until the scaling has ended, so state 7 drops them.
void fold(ProcessRecord* self, TalkBuddyWork* w) {
  kill(w->scale);
  for (s32 k = 0; k < 4; ++k) {
    if (!w->panel[k]) continue;
    ProcessRecord* p = startH_HScaleBlbrd(self, w->panel[k], kScaleFrames, 0.0f);
    if (!w->scale) w->scale = p;
  }
  caption_alpha(w, 0);
}

void shown(TalkBuddyWork* w) {
  if (!w->visible) {
    caption_alpha(w, 0);
    return;
  }
  // Comparing with the last value acted on turns a change of disp into one opening or folding, and
  // a request made during an animation is picked up when state 5 returns.
  if (w->disp != w->dispSeen) {
    w->dispSeen = w->disp;
    w->state = w->disp ? 3 : 6;
    return;
  }
  if (!w->disp) return;
  draw_faces(w);
  for (s32 i = 0; i < 2; ++i) {
    if (w->buddy[i] == kEmpty) continue;
    const s32 n = St_GetBuddySkillCount(kParty, i);
    // Animation 60 stands for a count of 0, so 3 shows 63; a negative count is shown as 0.
    BlbrdSprite* s =
        H_CreateBlbrd(2, 60 + (n < 0 ? 0 : n), kBase[i][0] + 18.0f, kBase[i][1] - 24.0f, BLBRD_PLAY_LOOP, 245.0f);
    if (s)
      for (BlbrdRGBA& c : s->colour) c.r = kGreen[0], c.g = kGreen[1], c.b = kGreen[2];
    w->count[i] = s;
  }
  caption_alpha(w, 255);
}

// States 0 to 2 load the sprites and faces, 3 and 4 open the panel, 5 is the resting state and 6
// and 7 fold it. Loading ends in state 5 too, where a pending disp request then opens the panel.
void panel_states(ProcessRecord* self, TalkBuddyWork* w) {
  switch (w->state) {
    case 0:
      w->talkState = TALK_IDLE;
      w->visible = 1;
      _H_SetupBlbrdFile(2, "h_talkbuddy.c", __LINE__);
      for (s32 i = 0; i < 2; ++i) {
        w->buddy[i] = St_GetBuddy(kParty, i);
        if (!has_face(w->buddy[i])) continue;
        char path[40];
        face_path(path, sizeof path, w->buddy[i], true);
        w->pack[i] = H_ReqCDvdRead(path, 1);
      }
      setup_quads(w);
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) != 1) break;
      for (CDvdReadReq* r : w->pack)
        if (r && !H_ReqCdvdReadSync(r)) return;
      for (s32 i = 0; i < 2; ++i) {
        if (!w->pack[i]) continue;
        char name[40];
        face_path(name, sizeof name, w->buddy[i], false);
        if (w->pack[i]->missing) {
          std::fprintf(stderr, "vost: dungeon: BLBRD/BD_FACE/BD_%03d.BIN: not on the disc; that face is left out\n",
                       number_of(w->buddy[i]));
          H_CDvdFree(w->pack[i]);
          w->pack[i] = nullptr;
          continue;
        }
        w->read[i] = __H_ReqRwWrapRead(RWWRAP_TEXTURE, name);
      }
      w->state = 2;
      break;
    case 2:
      for (s32 i = 0; i < 2; ++i) {
        if (!w->read[i]) continue;
        s32 done = 0;
        auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read[i], &done, nullptr));
        // One read may finish before the other. Its read pointer is already null, so the next call
        // passes over it and waits for the rest.
        if (!done) return;
        w->read[i] = nullptr;
        w->face[i][0] = t;
        if (!t)
          std::fprintf(stderr, "vost: dungeon: BLBRD/BD_FACE/BD_%03d.BIN: no picture the texture reader accepts; that face is left out\n",
                       number_of(w->buddy[i]));
        // The pack is held until its texture has been read, and can go only now.
        H_CDvdFree(w->pack[i]);
        w->pack[i] = nullptr;
      }
      w->state = 5;
      break;
    case 3:
      build(self, w);
      w->state = 4;
      break;
    case 4:
      if (!running(w->scale)) w->scale = nullptr, w->state = 5;
      break;
    case 5: shown(w); break;
    case 6:
      fold(self, w);
      w->state = 7;
      break;
    case 7:
      if (running(w->scale)) break;
      w->scale = nullptr;
      drop_panel(w);
      w->state = 5;
      break;
    default: break;
  }
}

// ---- the talks ----

const TalkBuddyEntry& entry(const TalkBuddyWork* w) {
  const s32 t = w->talk >= 0 && w->talk < TALKBDY_TALKS ? w->talk : 1;
  const s32 l = w->line >= 0 && w->line < TALKBDY_ENTRIES ? w->line : 0;
  return h_talk_buddy_data_tbl[t].entry[l];
}

// Talk 1 is fixed to the first buddy's side. Otherwise the speaker's number is compared with the
// first buddy, and any other speaker goes to side 1.
s16 side_of(const TalkBuddyWork* w) {
  if (w->talk == 1) return 0;
  return s32(entry(w).speaker & 0x7FFF) == number_of(w->buddy[0]) ? 0 : 1;
}

void balloon(TalkBuddyWork* w, f32 scale) {
  drop_talk(w);
  // The table keeps the balloon's parts in pairs by side: rows 3 and 4, then 5 and 6.
  w->talkSprite[0] = part(3 + w->side, scale);
  w->talkSprite[1] = part(5 + w->side, scale);
}

void zoom_balloon(ProcessRecord* self, TalkBuddyWork* w, f32 to) {
  const f32 target[2] = {to, to};
  for (s32 k = 0; k < 2; ++k) {
    kill(w->zoom[k]);
    if (w->talkSprite[k]) w->zoom[k] = startH_ZoomBlbrd(self, w->talkSprite[k], 0, target, kScaleFrames);
  }
}

void show_entry(ProcessRecord* self, TalkBuddyWork* w) {
  drop_lines(w);
  const s16 side = side_of(w);
  // The balloon is rebuilt only when the speaker changes sides, and at full size, as it is already
  // open.
  if (side != w->side) {
    w->side = side;
    balloon(w, 1.0f);
  }
  const TalkBuddyEntry& e = entry(w);
  w->text[0] = S_CHRFNT_SjisPrint(self, 0, kText, "%s", e.line1, 117.0f, 313, 0, 245.0f, 190);
  if (e.line2) w->text[1] = S_CHRFNT_SjisPrint(self, 0, kText, "%s", e.line2, 117.0f, 331, 0, 245.0f, 190);
  w->countdown = kTalkFrames;
  w->talkState = TALK_SHOW;
}

void talk_states(ProcessRecord* self, TalkBuddyWork* w) {
  switch (w->talkState) {
    case TALK_START:
      // Bit 0 of the bad status replaces the requested talk with talk 1. This must precede
      // side_of, which depends on the talk.
      if (St_GetBadStatus(0) & 1u) w->talk = 1;
      drop_talk(w);
      drop_lines(w);
      w->line = 0;
      w->side = side_of(w);
      // Created at scale 0 so that the zoom opens it from nothing.
      balloon(w, 0.0f);
      zoom_balloon(self, w, 1.0f);
      w->talkState = TALK_OPENED;
      break;
    case TALK_OPENED:
      if (running(w->zoom[0]) || running(w->zoom[1])) break;
      w->zoom[0] = w->zoom[1] = nullptr;
      show_entry(self, w);
      break;
    case TALK_SHOW:
      if (--w->countdown > 0) break;
      ++w->line;
      if (w->line >= TALKBDY_ENTRIES || !entry(w).line1) w->talkState = TALK_CLOSE;
      else show_entry(self, w);
      break;
    case TALK_CLOSE:
      drop_lines(w);
      zoom_balloon(self, w, 0.0f);
      w->talkState = TALK_CLOSING;
      break;
    case TALK_CLOSING:
      if (running(w->zoom[0]) || running(w->zoom[1])) break;
      drop_talk(w);
      w->talkState = TALK_IDLE;
      break;
    default: break;
  }
}

void caption(ProcessRecord* self, TalkBuddyWork* w) {
  // State 1 is a fresh request from DispBuddySkill; 2 means built, so the sprites are created once
  // per request.
  if (w->captionState != 1) return;
  const s32 slot = w->captionSlot;
  drop(w->captionBase);
  for (BlbrdSprite*& s : w->captionDetail) drop(s);
  kill(w->captionText);
  kill(w->captionOther);
  const f32 x = kBase[slot][0], y = kBase[slot][1];
  w->captionBase = H_CreateBlbrd(2, 121, x, y, BLBRD_PLAY_LOOP, 244.0f);
  if (w->captionA) {
    w->captionDetail[0] = H_CreateBlbrd(2, 24, x + 12.0f, y - 29.0f, BLBRD_PLAY_LOOP, 243.0f);
    w->captionDetail[1] = H_CreateBlbrd(2, 120, x + 12.0f, y - 29.0f, BLBRD_PLAY_LOOP, 241.0f);
    w->captionDetail[2] = H_CreateBlbrd(2, 39, x + 31.0f, y - 21.0f, BLBRD_PLAY_LOOP, 242.0f);
    const s32 n = number_of(w->buddy[slot]);
    // A number outside the name table leaves the caption without text.
    const char* name = n >= 0 && n < TALKBDY_SKILL_NAMES ? buddy_skill_name[n] : nullptr;
    if (name) w->captionText = S_CHRFNT_SjisPrint(self, 0, kText, "%s", name, x + 49.0f, y - 22.0f, 0, 242.0f, 190);
  }
  w->captionState = 2;
}

// Each step first applies visibility, then runs the panel, the talk and the caption, so a caption
// is built after the panel has set the alpha of the previous one.
ProcWord H_TalkBuddyTask(ProcessRecord* self) {
  TalkBuddyWork* w = work_of(self);
  if (!w) return PROC_CONTINUE;
  for (BlbrdSprite* s : w->panel)
    if (s) s->playMode = w->visible ? BLBRD_PLAY_LOOP : BLBRD_PLAY_HIDDEN;
  // Hiding the panel ends a running talk; it does not resume when the panel is shown again.
  if (!w->visible && w->talkState != TALK_IDLE) {
    drop_talk(w);
    drop_lines(w);
    w->talkState = TALK_IDLE;
  }
  // The counts live for one step: shown() creates them again with the current values, and in the
  // other states none are left standing.
  for (BlbrdSprite*& s : w->count) drop(s);
  panel_states(self, w);
  talk_states(self, w);
  caption(self, w);
  return PROC_CONTINUE;
}

void H_TalkBuddyTaskDell(ProcessRecord* self) {
  // The process is on its way out: its record no longer counts as existing.
  auto* w = static_cast<TalkBuddyWork*>(self->data);
  if (!w) return;
  release_all(w);
  if (w->state != 0) _H_ReleaseBlbrdFile(2, "h_talkbuddy.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

TalkBuddyWork* work_of(ProcessRecord* p) {
  return p && existProcess(p) && p->proc == H_TalkBuddyTask ? static_cast<TalkBuddyWork*>(p->data) : nullptr;
}

// The party changed: everything is let go and the panel starts over from state 0.
void rebuild(ProcessRecord* panel) {
  if (TalkBuddyWork* w = work_of(panel)) {
    release_all(w);
    if (w->state != 0) _H_ReleaseBlbrdFile(2, "h_talkbuddy.c", __LINE__);
    // Wiping the pointers is allowed only because release_all has let go of what they held. It
    // also clears disp, so the panel stays closed until H_DispBuddyDraw asks for it again.
    std::memset(w, 0, sizeof *w);
  }
  D_BDYCTL_UpdateBuddy();
}

}  // namespace

// part() indexes this table by row number, so rows must keep their places; the row with group -1
// closes it.
const TalkBuddyPart talk_buddy_part[] = {
    {2, 30, 249.0f, 0, 0},       {2, 31, 249.0f, 0, 0},       {2, 73, 246.0f, 0, 0},
    {2, 104, 249.0f, 172, 381},  {2, 105, 249.0f, 230, 381},  {2, 106, 246.0f, 172, 381},
    {2, 106, 246.0f, 172, 381},  {-1, 0, 0, 0, 0},
};

ProcessRecord* startH_TalkBuddyTask(ProcessRecord* parent) {
  auto* w =
      static_cast<TalkBuddyWork*>(custom_calloc(1, sizeof(TalkBuddyWork), MEM_CATEGORY_GAME, "h_talkbuddy.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_TalkBuddyTask", H_TalkBuddyTask, H_TalkBuddyTaskDell, w);
  if (!p) custom_free(w);
  return p;
}

TalkBuddyWork* H_TalkBuddyWork(ProcessRecord* panel) { return work_of(panel); }

void SetVisibleH_TalkBuddy(ProcessRecord* panel, s32 on) {
  if (TalkBuddyWork* w = work_of(panel)) w->visible = on ? 1 : 0;
}

s32 H_DispBuddyDraw(ProcessRecord* panel, s32 on) {
  if (TalkBuddyWork* w = work_of(panel)) w->disp = on ? 1 : 0;
  return 1;
}

void H_ExecTalkBuddyTask(ProcessRecord* panel, s32 talk) {
  TalkBuddyWork* w = work_of(panel);
  if (!w) return;
  if (talk < 0 || talk >= TALKBDY_TALKS) {
    std::fprintf(stderr, "vost: dungeon: buddy talk %d is not one of 0 to 600; it is not played\n", talk);
    return;
  }
  w->talk = s16(talk);
  // Also restarts a talk in progress, whose balloon and lines the start state drops first.
  w->talkState = TALK_START;
}

s32 DispBuddySkill(ProcessRecord* panel, s32 slot, s32 a, s32 b) {
  TalkBuddyWork* w = work_of(panel);
  // A caption needs an open panel at rest; during loading, opening or folding the call returns 0
  // and changes nothing.
  if (!w || !w->disp || w->state != 5 || slot < 0 || slot > 1) return 0;
  w->captionSlot = s16(slot);
  w->captionA = u32(a);
  w->captionB = u32(b);
  w->captionState = 1;
  return 1;
}

void ClrBuddySkill(ProcessRecord* panel) {
  if (TalkBuddyWork* w = work_of(panel)) clear_caption(w);
}

// Removes the first buddy. The second moves up with its skill count, so that the first slot is
// empty only when both are.
void ClrBuddyZoruzuvo() {
  const u16 second = St_GetBuddy(kParty, 1);
  if (second == kEmpty) {
    St_SetBuddy(kParty, 0, kEmpty);
    St_SetBuddySkillCount(kParty, 0, 0);
  } else {
    St_SetBuddy(kParty, 0, second);
    St_SetBuddySkillCount(kParty, 0, St_GetBuddySkillCount(kParty, 1));
    St_SetBuddy(kParty, 1, kEmpty);
    St_SetBuddySkillCount(kParty, 1, 0);
  }
  rebuild(k_getDngWk()->buddyPanel);
}

// Puts buddy 0x801A in the first slot. The previous first moves to the second slot and replaces
// whoever was there.
void AddBuddyZoruzuvo() {
  const u16 first = St_GetBuddy(kParty, 0);
  if (first != kEmpty) {
    St_SetBuddy(kParty, 1, first);
    // The old count must be copied before slot 0 is overwritten below.
    St_SetBuddySkillCount(kParty, 1, St_GetBuddySkillCount(kParty, 0));
  }
  St_SetBuddy(kParty, 0, 0x801A);
  St_SetBuddySkillCount(kParty, 0, s16(St_GetBuddySkillLv(0x801A, 0) + 1));
  rebuild(k_getDngWk()->buddyPanel);
}

void H_TrgTalkBuddyTask() {}
