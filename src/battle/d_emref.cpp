// The enemy actor's script machine: the command stream reader, the thread table and its
// scheduler, the interpreter, and the actor's life from its create label to its release.
#include "battle/d_emref.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "battle/d_btlctl.h"
#include "battle/d_btlres.h"
#include "battle/d_effctl.h"
#include "battle/d_emres.h"
#include "battle/d_shdctl.h"
#include "battle/pending.h"
#include "core/h_rwwrap.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_camera.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"
#include "engine/core/rpclump.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwframe.h"
#include "state/st_btltbl.h"

const char* const d_emref_lbl_name[EMREF_LABELS] = {
    "init",         "wait_front",   "wait_back",    "wait_left",     "wait_right",   "move_forward", "move_back",
    "move_left",    "move_right",   "attack0",      "attack1",       "attack2",      "damage_front", "damage_left",
    "damage_back",  "damage_right", "create",       "death_front",   "death_left",   "death_back",   "death_right",
    "enter_front",  "enter_left",   "enter_right",  "enter_back",
};

u8 g_ldmdl_bufidx[EMREF_MODEL_REQUESTS];
s32 g_ldmdl_num;

namespace {

// ---- the command stream ----

// How each opcode's operands lie in the byte code: a = u8 to b4, b = u8 to b5, c = u8 to b6,
// H = u16 to h4, J = u16 to h6, W = 32 bits to the operand word, V = vector block, M = move block,
// P = parabola block, S = shake block.
const char* const k_layout[EMREF_OPCODES] = {
    "H",  "",  "H",  "a", "a",  "ab", "a", "",  "a",  "a",  "aJ", "a", "",  "a", "abJ", "V",  "V",  "V",  "M",  "P",
    "H",  "",  "H",  "",  "a",  "",   "bJ", "H", "ab", "M", "a",  "a", "a", "",  "",    "a",  "a",  "V",  "a",  "a",
    "",   "a", "",   "",  "a",  "a",  "a", "V", "V",  "aJb", "a", "Hc", "H", "",  "a",  "",   "H",  "",   "V",  "W",
    "S",
};

// The commands whose operand is a command index.
bool jump_operand(u32 op, u16* target, const EmRefCommand& c) {
  switch (op) {
    case 0: case 22: case 27: case 52: *target = c.h4(); return true;
    case 14: case 26: *target = c.h6(); return true;
    default: return false;
  }
}

bool block_op(u32 op) {
  switch (op) {
    case 15: case 16: case 17: case 18: case 19: case 29: case 37: case 47: case 48: case 58: case 60: return true;
    default: return false;
  }
}

struct Cursor {
  const u8* p;
  u32 size, at;
  bool u8v(u8* v) {
    if (at >= size) return false;
    *v = p[at++];
    return true;
  }
  bool u16v(u16* v) {
    if (size - at < 2 || at > size) return false;
    *v = u16(p[at] | p[at + 1] << 8);
    at += 2;
    return true;
  }
  bool u32v(u32* v) {
    u16 lo = 0, hi = 0;
    if (!u16v(&lo) || !u16v(&hi)) return false;
    *v = u32(lo) | u32(hi) << 16;
    return true;
  }
  bool f32v(f32* v) {
    u32 w = 0;
    if (!u32v(&w)) return false;
    *v = std::bit_cast<f32>(w);
    return true;
  }
  bool vec(f32* x, f32* y, f32* z) { return f32v(x) && f32v(y) && f32v(z); }
};

template <class T>
T* new_block() {
  return static_cast<T*>(custom_calloc(1, sizeof(T), MEM_CATEGORY_GAME, "d_emref", __LINE__));
}

void refuse(const char* file, s32 member, const char* why) {
  std::fprintf(stderr, "vost: battle: %s: member %d: %s\n", file ? file : "?", member, why);
}

}  // namespace

bool D_EMREF_InputCmd(EmRefCommand* cmd, const u8* code, u32 size, u32* at) {
  Cursor c{code, size, *at};
  cmd->op = 0;
  std::memset(cmd->b, 0, sizeof cmd->b);
  cmd->block = nullptr;
  u8 op = 0;
  if (!c.u8v(&op)) return false;
  cmd->op = op;
  *at = c.at;
  if (op >= EMREF_OPCODES) {
    std::printf("unkown command : %03d\n", op);
    VOST_ASSERT_FAIL();
    return false;
  }
  bool ok = true;
  for (const char* l = k_layout[op]; *l && ok; ++l) {
    switch (*l) {
      case 'a': ok = c.u8v(&cmd->b[0]); break;
      case 'b': ok = c.u8v(&cmd->b[1]); break;
      case 'c': ok = c.u8v(&cmd->b[2]); break;
      case 'H': {
        u16 v = 0;
        ok = c.u16v(&v);
        cmd->setH4(v);
        break;
      }
      case 'J': {
        u16 v = 0;
        ok = c.u16v(&v);
        cmd->setH6(v);
        break;
      }
      case 'W': {
        u32 v = 0;
        ok = c.u32v(&v);
        for (s32 i = 0; i < 4; ++i) cmd->b[i] = u8(v >> (8 * i));
        break;
      }
      case 'V': {
        f32 v[3] = {};
        ok = c.vec(&v[0], &v[1], &v[2]);
        if (ok && (cmd->block = new_block<EmRefVecBlock>()) != nullptr)
          *static_cast<EmRefVecBlock*>(cmd->block) = {v[0], v[1], v[2]};
        break;
      }
      case 'M': {
        u16 n = 0;
        f32 v[3] = {};
        ok = c.u16v(&n) && c.vec(&v[0], &v[1], &v[2]);
        if (ok && (cmd->block = new_block<EmRefMoveBlock>()) != nullptr)
          *static_cast<EmRefMoveBlock*>(cmd->block) = {s16(n), v[0], v[1], v[2]};
        break;
      }
      case 'P': {
        u16 n = 0;
        f32 g = 0, v[3] = {};
        ok = c.f32v(&g) && c.u16v(&n) && c.vec(&v[0], &v[1], &v[2]);
        if (ok && (cmd->block = new_block<EmRefParabolaBlock>()) != nullptr)
          *static_cast<EmRefParabolaBlock*>(cmd->block) = {s16(n), v[0], v[1], v[2], g};
        break;
      }
      case 'S': {
        u16 n = 0;
        f32 v[3] = {};
        ok = c.vec(&v[0], &v[1], &v[2]) && c.u16v(&n);
        if (ok && (cmd->block = new_block<EmRefShakeBlock>()) != nullptr)
          *static_cast<EmRefShakeBlock*>(cmd->block) = {v[0], v[1], v[2], s16(n)};
        break;
      }
      default: ok = false; break;
    }
    if (ok && block_op(op) && !cmd->block) ok = false;  // out of memory
  }
  *at = c.at;
  return ok;
}

void D_EMREF_SweepCommand(EmRefCommandSet* set) {
  if (!set) return;
  if (set->commands) {
    for (u32 i = 0; i < set->count; ++i) {
      EmRefCommand& c = set->commands[i];
      if (c.op >= EMREF_OPCODES) VOST_ASSERT_FAIL();
      else if (block_op(c.op) && c.block) custom_free(c.block);
      c.block = nullptr;
    }
    custom_free(set->commands);
  }
  set->commands = nullptr;
  set->count = 0;
  for (u16& l : set->label) l = EMREF_NO_LABEL;
}

bool D_EMREF_ReadCommand(EmRefCommandSet* set, const u8* data, u32 size, const char* file, s32 member) {
  if (!set) return false;
  set->commands = nullptr;
  set->count = 0;
  for (u16& l : set->label) l = EMREF_NO_LABEL;
  Cursor c{data, data ? size : 0, 0};
  u32 labels = 0, codeSize = 0, count = 0;
  if (!c.u32v(&labels) || !c.u32v(&codeSize) || !c.u32v(&count)) {
    refuse(file, member, "command stream shorter than its header");
    return false;
  }
  // A label record is at least nine bytes and a command at least one: the counts must fit.
  if (labels > (c.size - c.at) / 9) {
    refuse(file, member, "label count beyond the member");
    return false;
  }
  if (count == 0 || count >= EMREF_NO_LABEL) {
    refuse(file, member, "command count out of range");
    return false;
  }
  u16 label[EMREF_LABELS];
  for (u16& l : label) l = EMREF_NO_LABEL;
  for (u32 i = 0; i < labels; ++i) {
    u32 index = 0, ignored = 0;
    u8 n = 0;
    if (!c.u32v(&index) || !c.u32v(&ignored) || !c.u8v(&n) || n > c.size - c.at) {
      refuse(file, member, "label record past the member's end");
      return false;
    }
    char name[256];
    std::memcpy(name, c.p + c.at, n);
    name[n] = 0;
    c.at += n;
    if (index >= count) {
      refuse(file, member, "label beyond the command count");
      return false;
    }
    for (s32 e = 0; e < EMREF_LABELS; ++e)
      if (std::strcmp(name, d_emref_lbl_name[e]) == 0) label[e] = u16(index);
  }
  if (codeSize != c.size - c.at) {
    refuse(file, member, "byte code size does not end at the member's end");
    return false;
  }
  if (count > codeSize) {
    refuse(file, member, "command count beyond the byte code");
    return false;
  }
  auto* cmds = static_cast<EmRefCommand*>(custom_calloc(count, sizeof(EmRefCommand), MEM_CATEGORY_GAME, "d_emref", __LINE__));
  if (!cmds) {
    refuse(file, member, "no memory for the commands");
    return false;
  }
  set->commands = cmds;
  set->count = count;
  const u8* code = c.p + c.at;
  u32 at = 0;
  const char* why = nullptr;
  for (u32 i = 0; i < count && !why; ++i) {
    if (at >= codeSize) why = "byte code ends before the command count";
    else if (!D_EMREF_InputCmd(&cmds[i], code, codeSize, &at))
      why = cmds[i].op >= EMREF_OPCODES ? "unknown opcode" : "operands past the byte code's end";
    u16 target = 0;
    if (!why && jump_operand(cmds[i].op, &target, cmds[i]) && target >= count) why = "jump target beyond the command count";
  }
  if (!why && at != codeSize) why = "byte code goes on past the last command";
  if (why) {
    refuse(file, member, why);
    D_EMREF_SweepCommand(set);
    return false;
  }
  std::memcpy(set->label, label, sizeof label);
  return true;
}

void D_EMREF_StreamReadCommand(EmRefCommandSet* set, RwStream* stream, const char* file, s32 member) {
  // The member is what is left of the stream; a script is a few kilobytes, so it is bounded.
  constexpr u32 kMax = 1u << 20;
  std::vector<u8> bytes;
  u8 buf[4096];
  for (;;) {
    const u32 n = stream ? RwStreamRead(stream, buf, sizeof buf) : 0;
    bytes.insert(bytes.end(), buf, buf + n);
    if (n < sizeof buf || bytes.size() > kMax) break;
  }
  if (bytes.size() > kMax) {
    if (set) D_EMREF_SweepCommand(set);
    refuse(file, member, "command stream larger than 1 MB");
    return;
  }
  D_EMREF_ReadCommand(set, bytes.data(), u32(bytes.size()), file, member);
}

// ---- threads ----

void D_EMREF_InitThread(EmRefThread* t, u8 id, u8 priority, u16 pc) {
  std::memset(t, 0, sizeof *t);
  t->flags = EMREF_TH_ACTIVE;
  t->id = id;
  t->priority = priority;
  t->pc = pc;
  t->sprite = t->frame = t->collision = t->effect = EMREF_NONE;
  t->retTop = t->valueTop = t->tidTop = -1;
}

EmRefThread* D_EMREF_RegistThread(EmRefActor* a, u8 id, u8 priority, u16 pc) {
  if (!a || !a->threads) {
    std::printf("emref : over thread.\n");
    return nullptr;
  }
  const s32 n = a->threadNum;
  s32 index = -1;
  for (s32 i = 0; i < n && index < 0; ++i)
    if (!(a->threads[i].flags & EMREF_TH_ACTIVE)) index = i;
  if (index < 0) {
    std::printf("emref : over thread.\n");
    return nullptr;
  }
  s32 at = 0;
  while (at < n && a->order[at] != n && a->threads[a->order[at]].priority >= priority) ++at;
  if (at >= n) at = n - 1;  // every entry holds a thread of at least that priority: cannot happen
  for (s32 i = n - 1; i > at; --i) a->order[i] = a->order[i - 1];
  a->order[at] = u8(index);
  D_EMREF_InitThread(&a->threads[index], id, priority, pc);
  return &a->threads[index];
}

void D_EMREF_RemoveThread(EmRefActor* a, EmRefThread* t) {
  if (!a || !t) return;
  if (!D_EMREF_SearchThread(a, t->id)) VOST_ASSERT_FAIL();
  // The given record's own index leaves the run order (two threads may share an id).
  const s32 n = a->threadNum;
  if (a->threads && t >= a->threads && t < a->threads + n) {
    const s32 index = s32(t - a->threads);
    for (s32 i = 0; i < n; ++i) {
      if (a->order[i] != index) continue;
      for (s32 j = i; j + 1 < n; ++j) a->order[j] = a->order[j + 1];
      a->order[n - 1] = u8(n);
      break;
    }
  }
  t->flags &= ~EMREF_TH_ACTIVE;
}

EmRefThread* D_EMREF_SearchThread(EmRefActor* a, u8 id) {
  if (!a || !a->threads) return nullptr;
  for (s32 i = 0; i < a->threadNum; ++i)
    if ((a->threads[i].flags & EMREF_TH_ACTIVE) && a->threads[i].id == id) return &a->threads[i];
  return nullptr;
}

namespace {
u32 g_labels_started;  // counts label starts, so a destructor's start can be told from none
}

s32 D_EMREF_ReturnWork(EmRefActor* a, EmRefThread* t) {
  if (t->retTop >= 0) {
    t->pc = t->ret[t->retTop--];
    return 0;
  }
  if (t == a->main && a->destructor) {
    const u32 before = g_labels_started;
    const u32 index = a->threads && t >= a->threads && t < a->threads + a->threadNum ? u32(t - a->threads) : 0;
    const s32 r = a->destructor(a, index, a->destructorData);
    if (r == 0 || r == 2) return 1;
    if (r != 1) VOST_ASSERT_FAIL();
    // Going on means going on in the label the destructor started; with none started the thread
    // would run its return again and again.
    return g_labels_started != before ? 0 : 1;
  }
  return 1;
}

EmRefThread* D_EMREF_RunDefCmds(EmRefActor* a, s32 label) {
  if (!a || label < 0 || label >= EMREF_LABELS) return nullptr;
  const EmRefCommandSet* set = D_BTLCTL_GetCommandResource(a->kind);
  const u16 pc = set ? set->label[label] : EMREF_NO_LABEL;
  ++g_labels_started;
  a->entry = label;
  EmRefThread* t = D_EMREF_SearchThread(a, 255);
  if (t) {
    t->pc = pc;
    t->wait = 0;
  } else {
    t = D_EMREF_RegistThread(a, 255, 16, pc);
  }
  if (!t) return nullptr;
  a->main = t;
  // A wait label the script lacks waits for the interrupt; any other missing label ends at once.
  t->flags &= ~EMREF_TH_PARKED;
  if (pc == EMREF_NO_LABEL && label >= 1 && label <= 4) t->flags |= EMREF_TH_PARKED;
  return t;
}

void D_EMREF_SetMainThreadDestructor(EmRefActor* a, EmRefDestructor fn, void* user) {
  if (a) a->destructor = fn, a->destructorData = user;
}
void D_EMREF_SetImpactCallback(EmRefActor* a, EmRefImpactCallback fn, void* user) {
  if (a) a->impact = fn, a->impactData = user;
}
void D_EMREF_SetColor(EmRefActor* a, const u8* rgba) {
  if (a && rgba) std::memcpy(a->colour, rgba, 4);
}
f32 D_EMREF_GetHeight(const EmRefActor* a) { return a ? a->height : 0.0f; }
void D_EMREF_SetOrigin(EmRefActor* a, f32 x, f32 y, f32 z) {
  if (a) a->origin = {x, y, z};
}
void D_EMREF_GetOrigin(const EmRefActor* a, f32* xyz) {
  xyz[0] = a ? a->origin.x : 0.0f;
  xyz[1] = a ? a->origin.y : 0.0f;
  xyz[2] = a ? a->origin.z : 0.0f;
}
void D_EMREF_SetPositionType(EmRefActor*, s32) {}
void D_EMREF_UpdatePosition(EmRefActor*) {}
void D_EMREF_BreakWait(EmRefActor* a) {
  if (a) a->flags |= EMREF_INTERRUPT;
}
s32 D_EMREF_CurrentEntry(const EmRefActor* a) { return a ? a->entry : -1; }

// ---- the interpreter ----

namespace {

template <class T>
T* pick(T* array, u8 count, u8 index) {
  return array && index < count ? &array[index] : nullptr;
}

EmRefSprite* cur_sprite(EmRefActor* a, const EmRefThread* t) {
  return a->sprites && t->sprite < a->spriteNum ? a->sprites[t->sprite] : nullptr;
}
EmRefFrame* cur_frame(EmRefActor* a, const EmRefThread* t) { return pick(a->frames, a->frameNum, t->frame); }
EmRefCollision* cur_part(EmRefActor* a, const EmRefThread* t) { return pick(a->parts, a->partNum, t->collision); }

// The effect entry and sub-instance of the thread's effect slot, or false.
bool cur_effect(EmRefActor* a, const EmRefThread* t, EmRefEffect** e, s32* part) {
  if (t->effect >= EMREF_EFFECT_SLOTS) return false;
  const u8 entry = a->slot[t->effect][0];
  if (!a->effects || entry >= a->effectNum || !a->effects[entry].instance) return false;
  *e = &a->effects[entry];
  *part = a->slot[t->effect][1];
  return true;
}

template <class T>
T* alloc_array(u32 n) {
  return static_cast<T*>(custom_calloc(n ? n : 1, sizeof(T), MEM_CATEGORY_GAME, "d_emref", __LINE__));
}

// A thread started by a thread inherits its selections (but the collision part) and value stack.
void start_thread(EmRefActor* a, EmRefThread* from, u8 id, u8 priority, u16 pc) {
  EmRefThread* t = D_EMREF_RegistThread(a, id, priority, pc);
  if (!t) return;
  t->sprite = from->sprite;
  t->frame = from->frame;
  t->effect = from->effect;
  std::memcpy(t->value, from->value, sizeof t->value);
  t->valueTop = from->valueTop;
}

// Opcodes that place or move the current frame: the script target in the frame's parent space.
RwV3d frame_target(EmRefActor* a, EmRefFrame* f, f32 x, f32 y, f32 z) {
  RwV3d in{x, y, z}, p{};
  D_EMREF_TransPosDefToWorld(a, f->frame, &p, &in);
  D_EMREF_TransPosWorldToFrm(f->frame, &p, &p);
  return p;
}

void create_sprites(EmRefActor* a, u8 n) {
  if (a->sprites) {
    VOST_ASSERT_FAIL();  // a second create of the same table
    return;
  }
  a->sprites = alloc_array<EmRefSprite*>(n);
  if (!a->sprites) return;
  a->spriteNum = n;
  for (u8 i = 0; i < n; ++i) a->sprites[i] = D_EMREF_CreateSprite();
}

void create_frames(EmRefActor* a, u8 n) {
  if (a->frames) {
    VOST_ASSERT_FAIL();
    return;
  }
  a->frames = alloc_array<EmRefFrame>(n);
  if (!a->frames) return;
  a->frameNum = n;
  for (u8 i = 0; i < n; ++i) D_EMREF_CreateFrame(&a->frames[i]);
}

void create_threads(EmRefActor* a, u8 n) {
  if (a->threads) {
    VOST_ASSERT_FAIL();
    return;
  }
  a->threads = alloc_array<EmRefThread>(n);
  a->order = alloc_array<u8>(n);
  if (!a->threads || !a->order) {
    custom_free(a->threads);
    custom_free(a->order);
    a->threads = nullptr;
    a->order = nullptr;
    return;
  }
  a->threadNum = n;
  for (u8 i = 0; i < n; ++i) a->order[i] = n;
}

void create_effects(EmRefActor* a, u8 n) {
  if (a->effects) {
    VOST_ASSERT_FAIL();
    return;
  }
  a->effects = alloc_array<EmRefEffect>(n);
  if (!a->effects) return;
  a->effectMax = n;
  a->effectNum = 0;
  for (u8 i = 0; i < n; ++i) a->effects[i] = {255, 0, nullptr};
}

void bind_model(EmRefActor* a, EmRefSprite* s, u8 resource, u8 mode) {
  for (u8 m = 0; m < a->modelNum; ++m) {
    EmRefModel& mdl = a->models[m];
    if (mdl.resource != resource || (mdl.flags & EMREF_MDL_TAKEN)) continue;
    mdl.flags |= EMREF_MDL_TAKEN;
    if (mode == 1 || mode == 2) mdl.flags |= EMREF_MDL_REVERSED;
    else mdl.flags &= u8(~EMREF_MDL_REVERSED);
    s->model = m;
    return;
  }
  // No free model of that resource: the sprite shows nothing.
  s->model = EMREF_NONE;
}

void texture_sprite(EmRefActor* a, EmRefSprite* s) {
  if (s->model >= a->modelNum || !a->models[s->model].clump) return;
  const u8* head = D_EMRES_GetHeader(a->kind);
  const s32 mode = head ? head[4] : 0;
  RwTexture* list[4] = {};
  s32 n = 0;
  const s32 first = mode == 1 ? 4 * s->texture : s->texture;
  for (s32 i = 0; i < (mode == 1 ? 4 : 1); ++i)
    if (RwTexture* tex = D_BTLCTL_GetTextureResource(a->kind, first + i)) list[n++] = tex;
  D_EMREF_SetClumpTexture(a->models[s->model].clump, list, n);
}

void release_sprite(EmRefActor* a, EmRefSprite* s) {
  D_EMREF_ClearSprite(a, s);
  s->flags &= ~EMREF_SPR_USED;
  if (s->model < a->modelNum) a->models[s->model].flags &= u8(~(EMREF_MDL_TAKEN | EMREF_MDL_REVERSED));
}

void attach_frame(EmRefActor* a, EmRefFrame* f, u8 parent) {
  RwFrame* to = nullptr;
  if (parent == 255) {
    to = a->root;
  } else {
    // Another parent is read as the id of a script frame; none with that id attaches nothing.
    for (u8 i = 0; i < a->frameNum && !to; ++i)
      if (a->frames[i].id == parent && &a->frames[i] != f) to = a->frames[i].frame;
  }
  if (!to) return;
  for (RwFrame* p = to; p; p = RwFrameGetParent(p))
    if (p == f->frame) return;  // a frame under itself would make a loop
  if (RwFrameGetParent(f->frame)) RwFrameRemoveChild(f->frame);
  RwFrameAddChild(to, f->frame);
}

void play_effect(EmRefActor* a, EmRefThread* t, u8 slot, u16 id, u8 part) {
  if (slot >= EMREF_EFFECT_SLOTS) return;
  s32 entry = -1;
  for (u8 i = 0; i < a->effectNum && entry < 0; ++i)
    if (a->effects[i].id == id) entry = i;
  if (entry < 0) {
    t->effect = EMREF_NONE;  // no such effect: nothing is selected or played
    return;
  }
  t->effect = slot;
  a->slot[slot][0] = u8(entry);
  a->slot[slot][1] = part;
  RwMatrix m;
  D_EFFCTL_SetMatrixYUp(&m, &a->effectPos, &a->effectDir);
  const EmRefFrame* f = cur_frame(a, t);
  D_EFFCTL_Request(a->effects[entry].instance, part, f ? f->frame : nullptr, &m);
}

void impact(EmRefActor* a, EmRefThread* t) {
  if (!a->impact) return;
  D_EMREF_UpdateSpriteFrame(a);
  RwV3d p = a->impactOffset;
  const EmRefSprite* s = cur_sprite(a, t);
  if (s && s->model < a->modelNum && a->models[s->model].clump)
    RwV3dTransformPoint(&p, &a->impactOffset, RwFrameGetLTM(RpClumpGetFrame(a->models[s->model].clump)));
  a->impact(a, &p, a->impactData);
}

void shake(const EmRefShakeBlock* b) {
  DngWk* wk = k_getDngWk();
  ProcessRecord* parent = D_BTLCTL_GetProcess();
  RwFrame* second = wk->cameraCtl ? k_cameraGetSecondFrame(wk->cameraCtl) : nullptr;
  if (!second || !parent) return;
  createShakeCamera__(parent, second, s32(b->x), s32(b->y), s32(b->z), b->frames, 1, 0.0f, 0.9f, -1.0f);
}

// ---- the commands ----
// Each command is a handler over its step: the actor, the thread, the command and the index the
// thread goes on at. A handler answers how the run goes on: at that index, where the command left
// the thread, or not at all this frame (with the result the run returns).

constexpr s32 kGoNext = -1;  // on at the step's next index
constexpr s32 kGoOn = -2;    // on where the command left the thread

struct Step {
  EmRefActor* a;
  EmRefThread* t;
  EmRefCommand& c;
  u16 next;
};
using Handler = s32 (*)(Step&);

template <class Block>
const Block& block_of(const Step& s) {
  return *static_cast<const Block*>(s.c.block);
}
// The thread's current sprite, frame and collision part, when it has them.
EmRefSprite* sprite_of(Step& s) { return cur_sprite(s.a, s.t); }
EmRefFrame* frame_of(Step& s) { return cur_frame(s.a, s.t); }
EmRefCollision* part_of(Step& s) { return cur_part(s.a, s.t); }

s32 op_jump(Step& s) {
  s.next = s.c.h4();
  return kGoNext;
}
s32 op_return(Step& s) { return D_EMREF_ReturnWork(s.a, s.t) ? 1 : kGoOn; }
s32 op_wait(Step& s) {
  // A stack wait keeps its count in the thread: the command is shared by every actor of the kind,
  // and one actor's value must not change another's wait.
  EmRefThread* t = s.t;
  const bool stack = s.c.op == 23;
  if (stack && t->wait == 0) t->waitFor = t->valueTop >= 0 ? t->value[t->valueTop] : 0;
  const u16 frames = stack ? t->waitFor : s.c.h4();
  if (t->wait < frames) {
    ++t->wait;
    return s32(s.c.op);
  }
  t->wait = 0;
  return kGoNext;
}
s32 op_nothing(Step&) { return kGoNext; }

// Sprites.
s32 op_create_sprites(Step& s) {
  create_sprites(s.a, s.c.b[0]);
  return kGoNext;
}
s32 op_get_sprite(Step& s) {
  s32 index = -1;
  D_EMREF_GetSprite(s.a, s.c.b[0], &index);
  s.t->sprite = index < 0 ? EMREF_NONE : u8(index);
  return kGoNext;
}
s32 op_bind_model(Step& s) {
  if (EmRefSprite* sp = sprite_of(s)) bind_model(s.a, sp, s.c.b[0], s.c.b[1]);
  return kGoNext;
}
s32 op_texture_index(Step& s) {
  if (EmRefSprite* sp = sprite_of(s)) sp->texture = s.c.b[0];
  return kGoNext;
}
s32 op_texture(Step& s) {
  if (EmRefSprite* sp = sprite_of(s)) texture_sprite(s.a, sp);
  return kGoNext;
}
s32 op_alpha(Step& s) {
  if (EmRefSprite* sp = sprite_of(s)) sp->alpha = f32(s.c.b[0]) / 255.0f, sp->step = 0.0f;
  return kGoNext;
}
s32 op_fade(Step& s) {
  EmRefSprite* sp = sprite_of(s);
  if (!sp) return kGoNext;
  sp->target = f32(s.c.b[0]) / 255.0f;
  const u16 n = s.c.h6();
  if (n == 0) {
    sp->alpha = sp->target;  // a fade of no frames is the target at once
    sp->fadeFrames = -1;
  } else {
    sp->fadeFrames = s16(n > 0x7FFF ? 0x7FFF : n);
    sp->fadeCount = 0;
    sp->step = (sp->target - sp->alpha) / f32(sp->fadeFrames);
  }
  return kGoNext;
}
s32 op_spare(Step& s) {
  if (EmRefSprite* sp = sprite_of(s)) sp->spare = s.c.b[0];
  return kGoNext;
}
s32 op_release(Step& s) {
  if (EmRefSprite* sp = sprite_of(s)) release_sprite(s.a, sp);
  return kGoNext;
}
s32 op_select_sprite(Step& s) {
  EmRefActor* a = s.a;
  s.t->sprite = EMREF_NONE;
  for (u8 i = 0; i < a->spriteNum && s.t->sprite == EMREF_NONE; ++i)
    if (a->sprites[i] && a->sprites[i]->id == s.c.b[0]) s.t->sprite = i;
  return kGoNext;
}
s32 op_sprite_id(Step& s) {
  if (EmRefSprite* sp = sprite_of(s)) sp->id = s.c.b[0];
  return kGoNext;
}
s32 op_hang(Step& s) {
  EmRefActor* a = s.a;
  EmRefSprite* sp = sprite_of(s);
  EmRefFrame* f = sp ? frame_of(s) : nullptr;
  if (f && sp->model < a->modelNum && a->models[sp->model].clump) {
    sp->frame = s.t->frame;
    RwFrame* mf = RpClumpGetFrame(a->models[sp->model].clump);
    if (RwFrameGetParent(mf)) RwFrameRemoveChild(mf);
    RwFrameAddChild(f->frame, mf);
  }
  return kGoNext;
}

// Threads and the thread's stacks.
s32 op_start(Step& s) {
  s.t->pc = s.next;
  start_thread(s.a, s.t, s.c.b[0], s.c.b[1], s.c.h6());
  return 14;
}
s32 op_start_id(Step& s) {
  EmRefThread* t = s.t;
  t->pc = s.next;
  if (t->tidTop >= 0) {
    s.c.b[0] = t->tid[t->tidTop];
    start_thread(s.a, t, s.c.b[0], s.c.b[1], s.c.h6());
  } else {
    VOST_ASSERT_FAIL();  // no id to start a thread with
  }
  return 26;
}
s32 op_push(Step& s) {
  EmRefThread* t = s.t;
  if (t->valueTop + 1 < EMREF_STACK) t->value[++t->valueTop] = s.c.h4();
  else VOST_ASSERT_FAIL();
  return kGoNext;
}
s32 op_pop(Step& s) {
  if (s.t->valueTop >= 0) --s.t->valueTop;
  return kGoNext;
}
s32 op_call(Step& s) {
  EmRefThread* t = s.t;
  if (t->retTop + 1 < EMREF_STACK) {
    t->ret[++t->retTop] = s.next;
    s.next = s.c.h4();
  } else {
    VOST_ASSERT_FAIL();  // a fifth nested call is not made
  }
  return kGoNext;
}
s32 op_push_id(Step& s) {
  EmRefThread* t = s.t;
  if (t->tidTop + 1 < EMREF_STACK) t->tid[++t->tidTop] = s.c.b[0];
  else VOST_ASSERT_FAIL();
  return kGoNext;
}
s32 op_pop_id(Step& s) {
  if (s.t->tidTop >= 0) --s.t->tidTop;
  return kGoNext;
}
s32 op_on_interrupt(Step& s) {
  if (s.a->flags & EMREF_INTERRUPT) {
    s.a->flags &= ~EMREF_INTERRUPT;
    s.next = s.c.h4();
  }
  return kGoNext;
}
s32 op_request(Step& s) {
  for (u8 i = 0; i < s.c.b[1]; ++i) {
    if (g_ldmdl_num >= EMREF_MODEL_REQUESTS) {
      VOST_ASSERT_FAIL();
      break;
    }
    g_ldmdl_bufidx[g_ldmdl_num++] = s.c.b[0];
  }
  return kGoNext;
}
s32 op_remove(Step& s) {
  D_EMREF_RemoveThread(s.a, s.t);
  return kGoNext;
}
s32 op_threads(Step& s) {
  create_threads(s.a, s.c.b[0]);
  return kGoNext;
}

// Frames and their motion.
s32 op_place(Step& s) {
  if (EmRefFrame* f = frame_of(s)) {
    const auto& v = block_of<EmRefVecBlock>(s);
    RwFrameScale(f->frame, &f->scale, rwCOMBINEREPLACE);
    const RwV3d p = frame_target(s.a, f, v.x, v.y, v.z);
    RwFrameTranslate(f->frame, &p, rwCOMBINEPOSTCONCAT);
  }
  return kGoNext;
}
s32 op_velocity(Step& s) {
  if (EmRefFrame* f = frame_of(s)) {
    const auto& v = block_of<EmRefVecBlock>(s);
    f->velocity = {v.x * (1.0f / 60.0f), v.y * (1.0f / 60.0f), v.z * (1.0f / 60.0f)};
  }
  return kGoNext;
}
s32 op_accel(Step& s) {
  if (EmRefFrame* f = frame_of(s)) {
    const auto& v = block_of<EmRefVecBlock>(s);
    f->acceleration = {v.x * (1.0f / 3600.0f), v.y * (1.0f / 3600.0f), v.z * (1.0f / 3600.0f)};
  }
  return kGoNext;
}
s32 op_move(Step& s) {
  if (EmRefFrame* f = frame_of(s)) {
    const auto& m = block_of<EmRefMoveBlock>(s);
    const RwV3d p = frame_target(s.a, f, m.x, m.y, m.z);
    const RwV3d& at = RwFrameGetMatrix(f->frame)->pos;
    const f32 n = m.frames > 0 ? f32(m.frames) : 1.0f;
    f->velocity = {(p.x - at.x) / n, (p.y - at.y) / n, (p.z - at.z) / n};
    f->acceleration = {0, 0, 0};
  }
  return kGoNext;
}
s32 op_leap(Step& s) {
  if (EmRefFrame* f = frame_of(s)) {
    const auto& m = block_of<EmRefParabolaBlock>(s);
    f->acceleration = {0.0f, -m.gravity / 3600.0f, 0.0f};
    const RwV3d p = frame_target(s.a, f, m.x, m.y, m.z);
    D_EMREF_SetParabola(f, m.frames, &p);
  }
  return kGoNext;
}
s32 op_arc(Step& s) {
  if (EmRefFrame* f = frame_of(s)) {
    const auto& m = block_of<EmRefMoveBlock>(s);
    const RwV3d p = frame_target(s.a, f, m.x, m.y, m.z);
    D_EMREF_SetParabola(f, m.frames, &p);
  }
  return kGoNext;
}
s32 op_frames(Step& s) {
  create_frames(s.a, s.c.b[0]);
  return kGoNext;
}
s32 op_frame(Step& s) {
  EmRefActor* a = s.a;
  s.t->frame = EMREF_NONE;
  for (u8 i = 0; i < a->frameNum; ++i) {
    if (a->frames[i].flags & EMREF_FRM_USED) continue;
    D_EMREF_InitFrame(&a->frames[i], s.c.b[0]);
    a->frames[i].flags |= EMREF_FRM_USED;
    s.t->frame = i;
    break;
  }
  return kGoNext;
}
s32 op_select_frame(Step& s) {
  EmRefActor* a = s.a;
  s.t->frame = EMREF_NONE;
  for (u8 i = 0; i < a->frameNum && s.t->frame == EMREF_NONE; ++i)
    if (a->frames[i].id == s.c.b[0]) s.t->frame = i;
  return kGoNext;
}
s32 op_clear_frame(Step& s) {
  if (EmRefFrame* f = frame_of(s)) D_EMREF_ClearFrame(f);
  return kGoNext;
}
s32 op_attach(Step& s) {
  if (EmRefFrame* f = frame_of(s)) attach_frame(s.a, f, s.c.b[0]);
  return kGoNext;
}
s32 op_scale(Step& s) {
  if (EmRefFrame* f = frame_of(s)) {
    const auto& v = block_of<EmRefVecBlock>(s);
    f->scale = {v.x, v.y, v.z};
  }
  return kGoNext;
}
s32 op_frame_id(Step& s) {
  if (EmRefFrame* f = frame_of(s)) f->id = s.c.b[0];
  return kGoNext;
}

// Collision parts.
s32 op_validate(Step& s) {
  s.t->collision = s.c.b[0];
  if (EmRefCollision* part = part_of(s)) D_EMREF_ValidateCollision(part);
  return kGoNext;
}
s32 op_invalidate(Step& s) {
  if (EmRefCollision* part = part_of(s)) D_EMREF_InvalidateCollision(part);
  return kGoNext;
}
s32 op_select_part(Step& s) {
  s.t->collision = s.c.b[0];
  return kGoNext;
}
s32 op_hang_part(Step& s) {
  EmRefCollision* part = part_of(s);
  EmRefFrame* f = part ? frame_of(s) : nullptr;
  if (f && part->clone) {
    part->frame = s.t->frame;
    RwFrame* pf = RpClumpGetFrame(part->clone);
    if (RwFrameGetParent(pf)) RwFrameRemoveChild(pf);
    RwFrameAddChild(f->frame, pf);
  }
  return kGoNext;
}
s32 op_mark_part(Step& s) {
  if (EmRefCollision* part = part_of(s)) part->flags |= EMREF_COL_MARKED;
  return kGoNext;
}
s32 op_turn_part(Step& s) {
  EmRefCollision* part = part_of(s);
  if (part && part->clone) {
    static const RwV3d up{0, 1, 0};
    RwFrame* pf = RpClumpGetFrame(part->clone);
    RwFrameRotate(pf, &up, s.c.b[0] ? 180.0f : 0.0f, rwCOMBINEREPLACE);
    if (s.c.b[0]) part->flags |= EMREF_COL_TURNED;
    else part->flags &= ~EMREF_COL_TURNED;
  }
  return kGoNext;
}

// Effects.
s32 op_effect_pos(Step& s) {
  const auto& v = block_of<EmRefVecBlock>(s);
  s.a->effectPos = {v.x, v.y, v.z};
  return kGoNext;
}
s32 op_effect_dir(Step& s) {
  const auto& v = block_of<EmRefVecBlock>(s);
  s.a->effectDir = {v.x, v.y, v.z};
  return kGoNext;
}
s32 op_effect(Step& s) {
  play_effect(s.a, s.t, s.c.b[0], s.c.h6(), s.c.b[1]);
  return kGoNext;
}
s32 op_effects(Step& s) {
  create_effects(s.a, s.c.b[0]);
  return kGoNext;
}
s32 op_add_effect(Step& s) {
  EmRefActor* a = s.a;
  if (a->effects && a->effectNum < a->effectMax) a->effects[a->effectNum++] = {s.c.h4(), s.c.b[2], nullptr};
  else VOST_ASSERT_FAIL();
  return kGoNext;
}
// Whether the thread's effect slot plays its part now.
bool effect_playing(Step& s) {
  EmRefEffect* e = nullptr;
  s32 p = 0;
  return cur_effect(s.a, s.t, &e, &p) && D_EFFCTL_Sync(e->instance, p);
}
s32 op_if_effect(Step& s) {
  if (effect_playing(s)) s.next = s.c.h4();
  return kGoNext;
}
s32 op_wait_effect(Step& s) { return effect_playing(s) ? 53 : kGoNext; }
s32 op_select_slot(Step& s) {
  s.t->effect = s.c.b[0] < EMREF_EFFECT_SLOTS ? s.c.b[0] : EMREF_NONE;
  return kGoNext;
}
s32 op_signal(Step& s) {
  EmRefEffect* e = nullptr;
  s32 p = 0;
  if (cur_effect(s.a, s.t, &e, &p)) D_EFFCTL_Command(e->instance, p, 0);
  return kGoNext;
}

// Sound, the attack's impact, the body's height and the camera.
s32 op_sound(Step& s) {
  if (k_soundSwitch) ReqSe(s.c.h4());
  return kGoNext;
}
s32 op_impact(Step& s) {
  impact(s.a, s.t);
  return kGoNext;
}
s32 op_impact_offset(Step& s) {
  const auto& v = block_of<EmRefVecBlock>(s);
  s.a->impactOffset = {v.x, v.y, v.z};
  return kGoNext;
}
s32 op_height(Step& s) {
  s.a->height = std::bit_cast<f32>(s.c.word());
  return kGoNext;
}
s32 op_shake(Step& s) {
  shake(&block_of<EmRefShakeBlock>(s));
  return kGoNext;
}

// By opcode; an opcode past the table does nothing.
constexpr Handler kHandlers[] = {
    op_jump,         op_return,       op_wait,          op_create_sprites, op_get_sprite,     // 0-4
    op_bind_model,   op_texture_index, op_texture,      op_nothing,        op_alpha,          // 5-9
    op_fade,         op_spare,        op_release,       op_select_sprite,  op_start,          // 10-14
    op_place,        op_velocity,     op_accel,         op_move,           op_leap,           // 15-19
    op_push,         op_pop,          op_call,          op_wait,           op_push_id,        // 20-24
    op_pop_id,       op_start_id,     op_on_interrupt,  op_request,        op_arc,            // 25-29
    op_frames,       op_frame,        op_select_frame,  op_hang,           op_clear_frame,    // 30-34
    op_attach,       op_remove,       op_scale,         op_threads,        op_validate,       // 35-39
    op_invalidate,   op_select_part,  op_hang_part,     op_mark_part,      op_turn_part,      // 40-44
    op_sprite_id,    op_frame_id,     op_effect_pos,    op_effect_dir,     op_effect,         // 45-49
    op_effects,      op_add_effect,   op_if_effect,     op_wait_effect,    op_select_slot,    // 50-54
    op_signal,       op_sound,        op_impact,        op_impact_offset,  op_height,         // 55-59
    op_shake,                                                                                 // 60
};
static_assert(std::size(kHandlers) == 61, "one handler for each opcode the stream reader accepts");

// A thread that runs this many commands without stopping is in a loop without a wait, and ends;
// and an actor runs at most so many commands a frame (its threads then wait for the next).
constexpr s32 kStepBudget = 1 << 14;
constexpr s32 kFrameBudget = 1 << 16;
s32 g_frame_steps = kFrameBudget;

// A thread at a label the script lacks: a wait label waits for the interrupt, others end at once.
// kGoOn when the thread goes on this frame.
s32 missing_label(EmRefActor* a, EmRefThread* t, u32 count) {
  if (t->flags & EMREF_TH_PARKED) {
    if (!(a->flags & EMREF_INTERRUPT)) return 2;
    a->flags &= ~EMREF_INTERRUPT;
    t->flags &= ~EMREF_TH_PARKED;
  }
  t->retTop = -1;
  if (D_EMREF_ReturnWork(a, t)) return 1;
  // A missing label started by the end callback ends in the next frame, as an empty label that
  // was started from outside does: one end callback a frame.
  return t->pc >= count ? 2 : kGoOn;
}

}  // namespace

s32 D_EMREF_ThreadWork(EmRefActor* a, EmRefThread* t) {
  const EmRefCommandSet* set = D_BTLCTL_GetCommandResource(a->kind);
  const u32 count = set ? set->count : 0;
  for (s32 n = 0; n < kStepBudget; ++n) {
    if (--g_frame_steps < 0) return 2;
    if (t->pc >= count) {
      if (const s32 r = missing_label(a, t, count); r != kGoOn) return r;
      continue;
    }
    Step s{a, t, set->commands[t->pc], u16(t->pc + 1)};
    const u32 op = s.c.op;
    const s32 r = op < std::size(kHandlers) ? kHandlers[op](s) : kGoNext;
    if (r == kGoOn) continue;
    if (r != kGoNext) return r;
    t->pc = s.next;
  }
  std::fprintf(stderr, "vost: battle: enemy kind %d: thread %d runs %d commands without waiting; it ends\n", a->kind,
               t->id, kStepBudget);
  return 1;
}

void D_EMREF_RunThreads(EmRefActor* a) {
  g_frame_steps = kFrameBudget;
  if (!a->threads) return;
  const s32 n = a->threadNum;
  for (s32 i = 0; i < n; ++i) a->threads[i].flags &= ~EMREF_TH_DONE;
  // Every run of a thread either stops it for the frame, ends it or starts a thread (which takes a
  // free record); the bound only matters to a script that starts and ends threads in a loop.
  s32 runs = 0;
  const s32 kMaxRuns = 64 * (n + 1);
  bool again = true;
  while (again && runs < kMaxRuns) {
    s32 pos = 0;
    while (pos < n && runs < kMaxRuns) {
      const s32 index = a->order[pos];
      if (index >= n) {
        ++pos;
        continue;
      }
      EmRefThread* t = &a->threads[index];
      if (!(t->flags & EMREF_TH_ACTIVE) || (t->flags & EMREF_TH_DONE)) {
        ++pos;
        continue;
      }
      ++runs;
      const s32 r = D_EMREF_ThreadWork(a, t);
      if (r == 1) {
        // The entries behind move forward: the next thread is now at this position.
        if (t->flags & EMREF_TH_ACTIVE) D_EMREF_RemoveThread(a, t);
        else ++pos;
      } else if (r == 2 || r == 23 || r == 53) {
        t->flags |= EMREF_TH_DONE;
        ++pos;
      } else if (r == 14 || r == 26) {
        pos = 0;
      } else {
        VOST_ASSERT_FAIL();
        t->flags |= EMREF_TH_DONE;
        ++pos;
      }
    }
    again = false;
    for (s32 i = 0; i < n; ++i)
      if ((a->threads[i].flags & EMREF_TH_ACTIVE) && !(a->threads[i].flags & EMREF_TH_DONE)) again = true;
  }
  if (runs >= kMaxRuns)
    std::fprintf(stderr, "vost: battle: enemy kind %d: threads keep starting threads; the frame goes on\n", a->kind);
}

// ---- the actor's life ----

namespace {

struct OrphanRead {
  RwWrapReq* req;
  RwStream* stream;
  RwUInt8* data;
};

void orphan_end(OrphanRead* o) {
  if (o->stream) RwStreamClose(o->stream, nullptr);
  custom_free(o->data);
  o->stream = nullptr;
  o->data = nullptr;
}

ProcWord orphan_poll(ProcessRecord* p) {
  auto* o = static_cast<OrphanRead*>(p->data);
  s32 done = 0;
  void* clump = __H_SyncRwWrap(o->req, &done, nullptr);
  if (!done) return PROC_CONTINUE;
  if (clump) RpClumpDestroy(static_cast<RpClump*>(clump));
  orphan_end(o);
  return PROC_END;
}

void orphan_dell(ProcessRecord* p) {
  auto* o = static_cast<OrphanRead*>(p->data);
  if (!o) return;
  orphan_end(o);
  custom_free(o);
  p->data = nullptr;
}

// Hands a running model read over to a process that waits for it; the model forgets it.
void orphan_read(EmRefModel* mdl) {
  auto* o = static_cast<OrphanRead*>(custom_calloc(1, sizeof(OrphanRead), MEM_CATEGORY_GAME, "d_emref", __LINE__));
  ProcessRecord* p = o ? startProcess("D_EMREF read", 1055, orphan_poll, orphan_dell, o) : nullptr;
  if (!p) {
    // Nothing can wait for it: the stream and its copy stay with the reader for good.
    custom_free(o);
    std::fprintf(stderr, "vost: battle: a model read of a released enemy is left to the reader\n");
    mdl->stream = nullptr;
    mdl->memory = {};
    mdl->req = nullptr;
    return;
  }
  *o = {mdl->req, mdl->stream, mdl->memory.start};
  mdl->req = nullptr;
  mdl->stream = nullptr;
  mdl->memory = {};
}

}  // namespace

EmRefActor* D_EMREF_Create(s32 kind) {
  auto* a = static_cast<EmRefActor*>(custom_calloc(1, sizeof(EmRefActor), MEM_CATEGORY_GAME, "d_emref", __LINE__));
  if (!a) return nullptr;
  a->kind = u16(kind);
  a->entry = -1;
  // Without an engine (the battle's rules run on their own in benchmarks) the actor has no body.
  const bool engine = RwEngineInstance && RWSRCGLOBAL(engineStatus) == rwENGINESTATUSSTARTED;
  a->root = engine ? RwFrameCreate() : nullptr;
  a->impactOffset = {0.0f, 2.5f, 0.0f};
  a->height = 1.0f;
  a->colour[0] = a->colour[1] = a->colour[2] = 255;
  a->colour[3] = 254;
  a->flags = EMREF_FACE_VIEWER;
  for (auto& s : a->slot) s[0] = s[1] = EMREF_NONE;
  g_ldmdl_num = 0;

  // The create label declares what the actor needs; it runs once, and must not wait.
  const EmRefCommandSet* set = D_BTLCTL_GetCommandResource(a->kind);
  if (set && set->label[EMREF_LBL_CREATE] != EMREF_NO_LABEL) {
    g_frame_steps = kFrameBudget;
    EmRefThread tmp;
    D_EMREF_InitThread(&tmp, 254, 16, set->label[EMREF_LBL_CREATE]);
    const s32 r = D_EMREF_ThreadWork(a, &tmp);
    if (r == 2 || r == 23 || r == 53) std::printf("+------------------------- ??? ----------------------------+\n");
  }

  // A kind without a script (or one whose create label made no thread table) still gets a main
  // thread, so that the labels the battle starts end and their end callbacks come.
  if (!a->threads) create_threads(a, 1);

  // Models: one read per request of the create label.
  if (g_ldmdl_num > 0 && (a->models = alloc_array<EmRefModel>(u32(g_ldmdl_num))) != nullptr) {
    a->modelNum = u8(g_ldmdl_num);
    for (u8 m = 0; m < a->modelNum; ++m) {
      EmRefModel& mdl = a->models[m];
      mdl.resource = g_ldmdl_bufidx[m];
      const ResCtlRaw* data = D_BTLCTL_GetClumpResource(a->kind, mdl.resource);
      if (!data || !data->data) continue;  // no model data: this model stays empty
      // Each read parses a copy of its own: a read still running when the actor goes is left to
      // finish on its own, and must not depend on the battle's resources lasting until then.
      mdl.memory.start = static_cast<RwUInt8*>(custom_malloc(data->size ? data->size : 1, MEM_CATEGORY_GAME, "d_emref", __LINE__));
      if (!mdl.memory.start) continue;
      std::memcpy(mdl.memory.start, data->data, data->size);
      mdl.memory.length = data->size;
      mdl.stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mdl.memory);
      if (!mdl.stream) {
        VOST_ASSERT_FAIL();
        continue;
      }
      if (RwStreamFindChunk(mdl.stream, rwID_CLUMP, nullptr, nullptr))
        mdl.req = __H_ReqRwWrapRead(RWWRAP_CLUMP, "emref model", nullptr, 0, mdl.stream, nullptr, 0, "/");
      if (!mdl.req) {
        RwStreamClose(mdl.stream, nullptr);
        mdl.stream = nullptr;
        custom_free(mdl.memory.start);
        mdl.memory = {};
        continue;
      }
      a->flags |= EMREF_LOADING_MODELS;
    }
  }
  g_ldmdl_num = 0;

  // Collision parts: a clone of each of the kind's collision clumps.
  const s32 parts = D_BTLCTL_GetNumCollisionResource(a->kind);
  if (parts > 0 && (a->parts = alloc_array<EmRefCollision>(u32(parts))) != nullptr) {
    a->partNum = u8(parts > 255 ? 255 : parts);
    for (u8 i = 0; i < a->partNum; ++i) D_EMREF_InitCollision(a, &a->parts[i], i);
  }

  for (u8 i = 0; i < a->effectNum; ++i) D_EFFCTL_Load(a->effects[i].id);
  if (a->effectNum) a->flags |= EMREF_LOADING_EFFECTS;

  const BtlCtlWork* ctl = D_BTLCTL_GetCtlWork();
  const f32 scale = kind >= 0 && kind < ENEMY_TBL_ROWS ? EnemyTbl[kind].shadowScale : 1.0f;
  a->shadow = D_SHDCTL_CreateShadow(ctl ? ctl->shadow : nullptr, scale);
  return a;
}

void D_EMREF_Initialize(EmRefActor* a) {
  if (a) a->flags |= EMREF_INIT_PENDING;
}

s32 D_EMREF_Sync(const EmRefActor* a) {
  return a && (a->flags & (EMREF_LOADING_MODELS | EMREF_LOADING_EFFECTS | EMREF_PREPARING_EFFECTS)) ? 1 : 0;
}

void D_EMREF_Update(EmRefActor* a) {
  if (!a) return;
  if (a->flags & EMREF_LOADING_MODELS) {
    if (D_EMREF_SyncClumpOpen(a)) return;
    a->flags &= ~EMREF_LOADING_MODELS;
  }
  if (a->flags & EMREF_LOADING_EFFECTS) {
    for (u8 i = 0; i < a->effectNum; ++i)
      if (D_EFFCTL_SyncLoad(a->effects[i].id)) return;
    a->flags &= ~EMREF_LOADING_EFFECTS;
    for (u8 i = 0; i < a->effectNum; ++i)
      a->effects[i].instance = D_EFFCTL_CreateInstance(a->effects[i].id, a->effects[i].parts);
    a->flags |= EMREF_PREPARING_EFFECTS;
  }
  if (a->flags & EMREF_PREPARING_EFFECTS) {
    for (u8 i = 0; i < a->effectNum; ++i)
      if (a->effects[i].instance && D_EFFCTL_SyncInstance(a->effects[i].instance)) return;
    a->flags &= ~EMREF_PREPARING_EFFECTS;
  }
  if (a->flags & EMREF_INIT_PENDING) {
    const EmRefCommandSet* set = D_BTLCTL_GetCommandResource(a->kind);
    if (set && set->label[EMREF_LBL_INIT] != EMREF_NO_LABEL) {
      g_frame_steps = kFrameBudget;
      EmRefThread tmp;
      D_EMREF_InitThread(&tmp, 254, 16, set->label[EMREF_LBL_INIT]);
      // Waits inside init complete within this update; a script that never ends init is cut off.
      s32 calls = 0;
      while (D_EMREF_ThreadWork(a, &tmp) != 1)
        if (++calls >= 1 << 14) {
          std::fprintf(stderr, "vost: battle: enemy kind %d: the init label does not end\n", a->kind);
          break;
        }
    }
    a->flags &= ~EMREF_INIT_PENDING;
  }
  D_EMREF_RunThreads(a);
  if (!a->root) return;
  const BtlCtlWork* ctl = D_BTLCTL_GetCtlWork();
  RpWorld* world = ctl ? static_cast<RpWorld*>(ctl->collis) : nullptr;
  D_EMREF_Update_Wait(a);
  D_EMREF_UpdateFrame(a, world);
  D_EMREF_UpdateShadow(a, world);
}

void D_EMREF_Release(EmRefActor* a) {
  if (!a) return;
  D_SHDCTL_ReleaseShadow(a->shadow);
  for (u8 i = 0; i < a->effectNum; ++i) {
    D_EFFCTL_ReleaseInstance(a->effects[i].instance);
    D_EFFCTL_Release(a->effects[i].id);
  }
  custom_free(a->effects);
  // Detach everything from the script frames before anything is destroyed.
  for (u8 i = 0; i < a->partNum; ++i)
    if (a->parts[i].clone) D_VOST_CheckFrameDestroy(RpClumpGetFrame(a->parts[i].clone));
  for (u8 m = 0; m < a->modelNum; ++m) {
    EmRefModel& mdl = a->models[m];
    if (mdl.req) {
      // A read still running belongs to the reader until it finishes (the reader works in the
      // frames' vertical-sync waits): a process of its own waits for it and then throws it away.
      orphan_read(&mdl);
    }
    if (mdl.stream) RwStreamClose(mdl.stream, nullptr);
    mdl.stream = nullptr;
    custom_free(mdl.memory.start);
    mdl.memory = {};
    if (mdl.clump) D_VOST_CheckFrameDestroy(RpClumpGetFrame(mdl.clump));
  }
  for (u8 i = 0; i < a->frameNum; ++i) D_VOST_CheckFrameDestroy(a->frames[i].frame);
  for (u8 m = 0; m < a->modelNum; ++m) {
    RpClump* c = a->models[m].clump;
    if (!c) continue;
    if (RwFrameGetParent(RpClumpGetFrame(c))) RwFrameRemoveChild(RpClumpGetFrame(c));
    RpClumpDestroy(c);
  }
  custom_free(a->models);
  for (u8 i = 0; i < a->spriteNum; ++i) D_EMREF_ReleaseSprite(a->sprites[i]);
  custom_free(a->sprites);
  for (u8 i = 0; i < a->frameNum; ++i) D_EMREF_ReleaseFrame(&a->frames[i]);
  custom_free(a->frames);
  for (u8 i = 0; i < a->partNum; ++i) D_EMREF_ClearCollision(&a->parts[i]);
  custom_free(a->parts);
  custom_free(a->threads);
  custom_free(a->order);
  if (a->root) {
    D_VOST_CheckFrameDestroy(a->root);
    RwFrameDestroy(a->root);
  }
  custom_free(a);
}
