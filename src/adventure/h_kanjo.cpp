// The emotion input. All pictures are billboards of group 1.
#include "adventure/h_kanjo.h"

#include <algorithm>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/h_snd.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

// Runs a dial on which the player picks a direction and holds it to choose a strength.
// _startH_KanjoInput allocates the work and registers a process; H_KanjoInputDraw then runs one
// step per call, chosen by the state number: load the pictures, fly in, light up, choose, turn,
// charge, fade out. Each of the eight strength segments is a process of its own, started by turn,
// lit by charge and killed by fade_out. The caller polls GetH_KanjoInput until state 19 and then
// ends the process with DellH_KanjoInput, which also removes the answer's picture.
constexpr const char* kSrc = "h_kanjo.c";

struct DialRow {
  s16 anim;
  f32 depth, x, y;
};
// Rows are dial parts by index: 0 to 3 the quarters, 4 to 9 the rings, 10 the centre, 16 to 19 the
// hands that turn rotates. x and y are offsets from the dial's centre; depth is taken away from
// the base, so row 16 lies at 10 - 12 = -2.
const DialRow blbrd[22] = {
    {21, 0, 0, 0},   {22, 0, 0, 0},   {23, 0, 0, 0},   {24, 0, 0, 0},   {29, 1, 27, 27},  {26, 3, 0, 0},
    {28, 4, 29, -31}, {29, 5, 40, -40}, {30, 6, 0, 0},  {27, 7, 0, 0},   {25, 8, 0, 0},    {39, 9, 0, 0},
    {31, 10, 0, 0},  {32, 10, 0, 0},  {33, 10, 0, 0},  {34, 10, 0, 0},  {42, 12, 3, 3},   {43, 12, 3, 3},
    {40, 13, 0, 0},  {41, 13, 0, 0},  {48, 2, 0, 0},   {-1, 0, 0, 0},
};
// Indexed by dir_index, then by strength: 0 for levels 1 to 4, 1 for levels 5 to 8.
const DialRow light_blbrd[4][2] = {
    {{53, 11, -15, -45}, {54, 11, -15, -75}},
    {{55, 11, 15, -15}, {56, 11, 45, -15}},
    {{57, 11, -15, 15}, {58, 11, -15, 45}},
    {{59, 11, -45, -15}, {60, 11, -75, -15}},
};
struct SegRow {
  s16 anim;
  f32 x, y;
};
// Indexed by dir_index, then by segment in the order they light up.
const SegRow blbrd2[4][8] = {
    {{45, -25, -28}, {46, 2, -28}, {44, -24, -43}, {47, 9, -47}, {47, -22, -59}, {44, 12, -58}, {49, -25, -85}, {50, 2, -85}},
    {{49, 5, -25}, {45, 5, 2}, {51, 43, -24}, {52, 47, 12}, {52, 62, -24}, {51, 58, 12}, {50, 62, -25}, {46, 62, 2}},
    {{50, 2, 5}, {49, -25, 5}, {44, 12, 32}, {47, -23, 30}, {47, 13, 45}, {44, -24, 47}, {46, 2, 62}, {45, -25, 62}},
    {{46, -28, 2}, {50, -28, -25}, {51, -32, 12}, {52, -28, -24}, {52, -43, 12}, {51, -47, -24}, {45, -85, 2}, {49, -85, -25}},
};

// Zeroed by custom_calloc at the start, and the steps rely on it: state 0, no sprites, turn and
// level 0.
struct KanjoWork {
  BlbrdSprite* dial[20];
  BlbrdSprite* arrow;
  BlbrdSprite* preview[2];
  BlbrdSprite* answerSprite;
  ProcessRecord* seg[8];
  f32 cx, cy;
  f32 base;
  s16 state;
  u16 direction;
  s16 arrowDir;
  s16 level;
  s16 chargeTimer;
  s16 countdown;
  s16 timeLeft;
  u16 answer;
  ProcessRecord* move;
  BlbrdSprite* burst[3];
  s16 turn;
  u16 forced;
  u8 groupRequested;
};

// Work of one segment process. Its sprite does not exist until type becomes 1.
struct SegWork {
  BlbrdSprite* sprite;
  f32 x, y;
  f32 depth;
  s16 state;
  s16 anim;
  s16 type;
};

// Clears the caller's pointer as well, so destroying it twice does nothing the second time.
void destroy(BlbrdSprite*& s) {
  if (s) H_DestroyBlbrd(s);
  s = nullptr;
}

void set_alpha(BlbrdSprite* s, s32 a) {
  if (!s) return;
  for (auto& c : s->fade) c.a = u8(a);
}

// Direction index of the pad bit: 0 up, 1 right, 2 down, 3 left.
s32 dir_index(u16 d) { return d == PAD_UP ? 0 : d == PAD_RIGHT ? 1 : d == PAD_DOWN ? 2 : 3; }

BlbrdSprite* create_row(KanjoWork* k, s32 row, s16 anim, f32 dx, f32 dy) {
  const DialRow& r = blbrd[row];
  return H_CreateBlbrd(1, anim, k->cx + r.x + dx, k->cy + r.y + dy, 0, k->base - r.depth);
}

// Dims the dial over the last 180 frames of the time: 90 left gives alpha 127. Only choose counts
// timeLeft down, so during turn and charge the dial keeps the dimness it had when the choice was
// made.
void fade_control(KanjoWork* k) {
  if (k->timeLeft >= 180) return;
  s32 a = k->timeLeft < 0 ? 0 : k->timeLeft * 255 / 180;
  for (auto* s : k->dial) set_alpha(s, a);
  set_alpha(k->arrow, a);
  for (auto* s : k->preview) set_alpha(s, a);
}

// Shows an arrow for the held direction, with up first, then left, down and right. These numbers
// run 1 to 4 in that order with 0 for none, unlike dir_index. The sprite is remade only when the
// direction changes.
void arrow_control(KanjoWork* k) {
  const u16 held = padinfo[0].held;
  s16 dir = 0;
  f32 x = 0, y = 0;
  s16 anim = 0;
  if (held & PAD_UP) {
    dir = 1, anim = 35, x = -15, y = -86;
  } else if (held & PAD_LEFT) {
    dir = 2, anim = 37, x = -86, y = 15;
  } else if (held & PAD_DOWN) {
    dir = 3, anim = 36, x = 15, y = 86;
  } else if (held & PAD_RIGHT) {
    dir = 4, anim = 38, x = 86, y = -15;
  }
  if (dir == k->arrowDir) return;
  destroy(k->arrow);
  k->arrowDir = dir;
  if (dir) k->arrow = H_CreateBlbrd(1, anim, k->cx + x, k->cy + y, 0, k->base - 10.0f);
}

// ---- the input's steps by state

// 0 and 1: the group asked for and waited for.
void request_group(KanjoWork* k) {
  _H_SetupBlbrdFile(1, kSrc, __LINE__);
  // Tells H_KanjoInputDell that there is a group to release; a process killed before its first
  // step has none.
  k->groupRequested = 1;
  k->cx = 256.0f, k->cy = 340.0f;  // the dial's centre
  k->timeLeft = 480;
  k->base = 10.0f;
  k->state = 1;
}

void wait_group(KanjoWork* k) {
  if (H_ChkSetupEndBlbrd(1) == 1) k->state = 2;
}

// 2: the dial's quarters fly in from the corners, its rings spiral in and its centre slides in.
void fly_in(ProcessRecord* self, KanjoWork* k) {
  ReqSe(44);
  static const f32 kFrom[4][2] = {{-320, -320}, {-320, 320}, {320, -320}, {320, 320}};
  for (s32 r = 0; r < 4; ++r) {
    k->dial[r] = create_row(k, r, blbrd[r].anim, kFrom[r][0], kFrom[r][1]);
    if (k->dial[r]) k->move = startH_MoveBlbrd(self, k->dial[r], 0, k->cx + blbrd[r].x, k->cy + blbrd[r].y, 20);
  }
  for (s32 r = 4; r <= 9; ++r) {
    k->dial[r] = create_row(k, r, blbrd[r].anim, 0, 0);
    if (!k->dial[r]) continue;
    // Scale 3 is where settle starts from: 1 + 2 * 20 / 20.
    k->dial[r]->scaleX = k->dial[r]->scaleY = 3.0f;
    k->move = startH_LoopMoveBlbrd(self, k->dial[r], 0, k->cx + blbrd[r].x, k->cy + blbrd[r].y, 20,
                                   s16((r * 30) % 360), 300.0f);
  }
  k->dial[10] = create_row(k, 10, blbrd[10].anim, 200, 0);
  if (k->dial[10]) {
    k->dial[10]->scaleX = k->dial[10]->scaleY = 3.0f;
    k->move = startH_MoveBlbrd(self, k->dial[10], 0, k->cx + blbrd[10].x, k->cy + blbrd[10].y, 20);
  }
  // As long as the moves above, so the shrinking and the flying in run side by side.
  k->countdown = 20;
  k->state = 3;
}

// 3: the rings shrink to their size and the centre turns into place.
void settle(KanjoWork* k) {
  if (k->countdown != 0)
    --k->countdown;
  else
    k->state = 12;
  // With 10 left the scale is 2.0 and the centre stands at 90 degrees; at 0 they reach 1.0 and 0.
  // The state changes on the step after that, 21 steps in all.
  f32 sc = 1.0f + 2.0f * f32(k->countdown) / 20.0f;
  for (s32 r = 4; r <= 10; ++r)
    if (k->dial[r]) k->dial[r]->scaleX = k->dial[r]->scaleY = sc;
  if (k->dial[10]) k->dial[10]->rotation = f32((k->countdown * 180) / 20);
}

// 12: the whole dial made anew, bright, with the burst over it.
void light_up(KanjoWork* k) {
  // The old sprites go first, since the loop below overwrites their pointers.
  for (auto*& s : k->dial) destroy(s);
  for (s32 r = 0; r < 20; ++r) {
    s16 anim = blbrd[r].anim;
    // A forced answer replaces rows 12 to 15 with four pictures of its own: forced 2 gives 113 to
    // 116.
    if (k->forced && r >= 12 && r <= 15) anim = s16((r - 12) + (k->forced - 1) * 4 + 109);
    k->dial[r] = create_row(k, r, anim, 0, 0);
    if (k->dial[r]) k->dial[r]->brightness = 2.0f;
  }
  static const s16 kBurst[3][2] = {{87, 30}, {86, 25}, {87, 30}};
  for (s32 i = 0; i < 3; ++i) {
    k->burst[i] = H_CreateBlbrd(1, kBurst[i][0], k->cx, k->cy, 0, k->base - f32(kBurst[i][1]));
    if (k->burst[i]) k->burst[i]->scaleX = k->burst[i]->scaleY = 0.5f;
  }
  if (k->dial[16]) k->dial[16]->rotation = 180.0f;
  if (k->dial[18]) k->dial[18]->rotation = 180.0f;
  k->countdown = 20;
  k->state = 13;
}

// 13: the burst grows and fades, the dial dims to its own brightness.
void burst(KanjoWork* k) {
  // The burst grows for 19 steps and is destroyed on the 20th. Brightness follows the same count,
  // from 1.95 on the first step to 1.0 on the last.
  --k->countdown;
  if (k->countdown != 0) {
    static const f32 kGrow[3] = {0.1f, 0.075f, 0.15f};
    for (s32 i = 0; i < 3; ++i) {
      if (!k->burst[i]) continue;
      k->burst[i]->scaleX += kGrow[i];
      k->burst[i]->scaleY += kGrow[i];
      set_alpha(k->burst[i], k->countdown * 255 / 20);
    }
    if (k->burst[1]) k->burst[1]->rotation -= 20.0f;
  } else {
    for (auto*& s : k->burst) destroy(s);
    k->state = 14;
  }
  for (auto* s : k->dial)
    if (s) s->brightness = 1.0f + f32(k->countdown) / 20.0f;
}

// 15: waits for a direction or START while the time runs; no answer when it runs out.
void choose(KanjoWork* k) {
  const u16 held = padinfo[0].held;
  fade_control(k);
  arrow_control(k);
  --k->timeLeft;
  if (k->timeLeft > 0) {
    // The first held button in this order wins, so START beats a direction, and up beats left when
    // both are held.
    const u16 order[5] = {PAD_START, PAD_UP, PAD_LEFT, PAD_DOWN, PAD_RIGHT};
    for (u16 b : order)
      if (held & b) {
        k->direction = b;
        k->state = 16;
        break;
      }
  } else {
    k->direction = 0;
    k->state = 16;
  }
}

// 16: the hands turn to the direction over 15 frames; then its eight segments come up.
void turn(ProcessRecord* self, KanjoWork* k) {
  fade_control(k);
  if (k->turn < 15) ++k->turn;
  // START and running out of time both skip the segments and give answer 0.
  if (k->direction == PAD_START || k->direction == 0) {
    k->answer = 0;
    k->state = 18;
    return;
  }
  f32 s = f32(k->turn) / 15.0f;
  f32 a = 180.0f, b = 0.0f;
  // The two hands start at 180 and 0 degrees. For up they end at 270 and -90; for right only the
  // first one turns, from 180 to 0.
  switch (k->direction) {
    case PAD_UP: a = 180.0f + 90.0f * s, b = -90.0f * s; break;
    case PAD_LEFT: a = 180.0f, b = 180.0f * s; break;
    case PAD_DOWN: a = 180.0f - 90.0f * s, b = 90.0f * s; break;
    default: a = 180.0f - 180.0f * s, b = 0.0f; break;
  }
  if (k->dial[16]) k->dial[16]->rotation = a;
  if (k->dial[17]) k->dial[17]->rotation = b;
  if (k->dial[18]) k->dial[18]->rotation = a;
  if (k->dial[19]) k->dial[19]->rotation = b;
  // The segments start as processes with nothing to show yet; charge lights them one at a time.
  if (k->turn == 15) {
    s32 d = dir_index(k->direction);
    for (s32 i = 0; i < 8; ++i)
      k->seg[i] = startH_KanjoSubDraw(self, k->cx + blbrd2[d][i].x, k->cy + blbrd2[d][i].y, blbrd2[d][i].anim,
                                      k->base - 16.0f);
    k->level = 0;
    // Above the longest wait, 28, so the first charge step lights a segment at once.
    k->chargeTimer = 40;
    k->state = 17;
  }
}

// The answer of direction d at the level reached, shown as its picture.
void give_answer(KanjoWork* k, s32 d) {
  ReqSe(46);
  static const struct {
    u16 ans;
    s16 anim;
    f32 x, y;
  } kAnswer[4][2] = {
      {{0x100, 88, 257, 311}, {0x200, 89, 257, 281}},
      {{0x700, 90, 287, 341}, {0x800, 91, 317, 341}},
      {{0x500, 92, 257, 371}, {0x600, 93, 257, 401}},
      {{0x300, 94, 227, 341}, {0x400, 95, 197, 341}},
  };
  // Levels 1 to 4 are the weak answer and 5 to 8 the strong one. The low bits hold the step within
  // it, 0 to 3: up at level 6 gives 0x200 | 1 = 0x201.
  s32 strong = k->level >= 5 ? 1 : 0;
  const auto& a = kAnswer[d][strong];
  s16 anim = k->forced ? s16(k->forced + 87) : a.anim;
  k->answerSprite = H_CreateBlbrd(1, anim, a.x, a.y, 0, k->base - 40.0f);
  k->answer = u16(a.ans | u16(strong ? k->level - 5 : k->level - 1));
  k->state = 18;
}

// 17: while the direction is held (and until the first segment) the segments light up one by one at
// the configured speed; letting go answers.
void charge(KanjoWork* k) {
  fade_control(k);
  s32 d = dir_index(k->direction);
  // Letting go before the first segment is lit does not count, so the level in an answer is at
  // least 1. The release is checked before the timer, so no segment lights on that step.
  if (!(padinfo[0].held & k->direction) && k->level != 0) {
    give_answer(k, d);
    return;
  }
  ++k->chargeTimer;
  // The settings hold the speed to 1-7; a save record's word may be any value.
  const s32 speed = std::clamp<s32>(GetPDAConfig_kanjyoSpeed(), 1, 7);
  // The timer restarts at 0 and must pass the limit: speed 7 lights a segment every 5 steps, speed
  // 1 every 29.
  if (k->chargeTimer > (8 - speed) * 4) {
    k->chargeTimer = 0;
    // Also keeps the index inside seg. At level 8 nothing more happens until the direction is
    // released, as the time no longer runs here.
    if (k->level < 8) {
      H_SetTypeKanjoSubDraw(k->seg[k->level], 1);
      ++k->level;
      if (k->level == 1) ReqSe(49);
      if (k->level == 5) ReqSe(50);
    }
  }
  s32 strong = k->level >= 5 ? 1 : 0;
  if (k->level >= 1 && !k->preview[strong]) {
    const DialRow& r = light_blbrd[d][strong];
    s16 anim = k->forced ? s16(k->forced + 52) : r.anim;
    k->preview[strong] = H_CreateBlbrd(1, anim, k->cx + r.x, k->cy + r.y, 0, k->base - r.depth);
  }
}

// 18: the segments go and the dial fades out; at the end the input is done (19).
void fade_out(KanjoWork* k) {
  // Killing a segment's process removes its sprite through H_KanjoSubDell.
  for (auto*& p : k->seg) {
    if (p && existProcess(p)) killProcess(p);
    p = nullptr;
  }
  bool done = false;
  // Takes 5 off the alpha per step, so a full 255 reaches 0 in 51 steps and the 52nd reports done.
  // A dial already dimmed to 0 by the clock is done on the first step. The arrow fades but does
  // not decide the end, and the answer's picture stays as it is.
  auto fall = [&](BlbrdSprite* s, bool counts) {
    if (!s) return;
    for (auto& c : s->fade) {
      if (c.a < 5) {
        c.a = 0;
        if (counts) done = true;
      } else {
        c.a = u8(c.a - 5);
      }
    }
  };
  for (auto* s : k->dial) fall(s, true);
  for (auto* s : k->preview) fall(s, true);
  fall(k->arrow, false);
  if (done) k->state = 19;
}

ProcWord H_KanjoInputDraw(ProcessRecord* self) {
  auto* k = static_cast<KanjoWork*>(self->data);
  switch (k->state) {
    case 0: request_group(k); break;
    case 1: wait_group(k); break;
    case 2: fly_in(self, k); break;
    case 3: settle(k); break;
    case 12: light_up(k); break;
    case 13: burst(k); break;
    case 14: k->state = 15; break;
    case 15: choose(k); break;
    case 16: turn(self, k); break;
    case 17: charge(k); break;
    case 18: fade_out(k); break;
    default: break;
  }
  return PROC_CONTINUE;
}

// The sprites go before their billboard group is released. The segments are left out here, as
// H_KanjoSubDell frees their sprites and work.
void H_KanjoInputDell(ProcessRecord* self) {
  auto* k = static_cast<KanjoWork*>(self->data);
  for (auto*& s : k->dial) destroy(s);
  for (auto*& s : k->burst) destroy(s);
  for (auto*& s : k->preview) destroy(s);
  destroy(k->arrow);
  destroy(k->answerSprite);
  if (k->groupRequested) _H_ReleaseBlbrdFile(1, kSrc, __LINE__);
  custom_free(k);
}

ProcWord H_KanjoSubDraw(ProcessRecord* self) {
  auto* s = static_cast<SegWork*>(self->data);
  if (s->state == 0) s->state = 1;
  // Makes the sprite on the segment's first step after type was set to 1, and just once.
  if (s->type == 1 && !s->sprite) s->sprite = H_CreateBlbrd(1, s->anim, s->x, s->y, 0, s->depth);
  return PROC_CONTINUE;
}

void H_KanjoSubDell(ProcessRecord* self) {
  auto* s = static_cast<SegWork*>(self->data);
  destroy(s->sprite);
  custom_free(s);
}

}  // namespace

ProcessRecord* _startH_KanjoInput(ProcessRecord* parent, s32 forced) {
  auto* k = static_cast<KanjoWork*>(custom_calloc(1, sizeof(KanjoWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!k) return nullptr;
  // Anything outside 1 to 8 means no forced answer.
  k->forced = u16(forced >= 1 && forced <= 8 ? forced : 0);
  ProcessRecord* p = regProcess__(parent, 2113, "H_KanjoInputDraw", H_KanjoInputDraw, H_KanjoInputDell, k);
  // Without a process there is no delete callback to free the work, so it is freed here.
  if (!p) custom_free(k);
  return p;
}

// Returns 1 once the input is done and writes *answer only then. A result of 1 with answer 0 means
// START or no choice in time. A forced answer always wins, even then, and carries no strength:
// forced 3 gives 0x300.
s32 GetH_KanjoInput(ProcessRecord* process, u16* answer) {
  if (!process || !existProcess(process)) return 0;
  auto* k = static_cast<KanjoWork*>(process->data);
  if (k->state != 19) return 0;
  *answer = k->forced ? u16(0x100 * k->forced) : k->answer;
  return 1;
}

void DellH_KanjoInput(ProcessRecord* process) {
  if (process && existProcess(process)) killProcess(process);
}

ProcessRecord* startH_KanjoSubDraw(ProcessRecord* parent, f32 x, f32 y, s32 anim, f32 depth) {
  auto* s = static_cast<SegWork*>(custom_calloc(1, sizeof(SegWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!s) return nullptr;
  s->x = x;
  s->y = y;
  s->anim = s16(anim);
  s->depth = depth;
  ProcessRecord* p = regProcess__(parent, 2113, "H_KanjoSubDraw", H_KanjoSubDraw, H_KanjoSubDell, s);
  if (!p) custom_free(s);
  return p;
}

// Only marks the segment; its own next step makes the picture.
void H_SetTypeKanjoSubDraw(ProcessRecord* process, s32 type) {
  if (process && existProcess(process)) static_cast<SegWork*>(process->data)->type = s16(type);
}

// -1 means the process is gone; otherwise the state number used by H_KanjoInputDraw.
s32 H_KanjoInputState(ProcessRecord* process) {
  if (!process || !existProcess(process)) return -1;
  return static_cast<KanjoWork*>(process->data)->state;
}
