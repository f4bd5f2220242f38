// Battle resource loading: the process "D_BTLRES" hands the battle's group header to the resource
// group loader and decides, member by member, where each loaded member goes.
#include "battle/d_btlres.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "battle/d_btlctl.h"
#include "battle/d_emres.h"
#include "battle/d_resctl.h"
#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rpclump.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwtexture.h"

namespace {

// ---- the group headers ----

constexpr u32 kHeadBytes = BTLRES_HEAD_BYTES;

// The row of the kind in d_emres (the end record when it has none).
constexpr s32 emres_row(s32 kind) {
  s32 i = 0;
  while (d_emres[i][0] != 255 && d_emres[i][0] != kind) ++i;
  return i;
}
struct HeadBytes {
  u8 b[kHeadBytes];
};

// Battle 0 as the game has it: one group of 30 members in four files of 9, 7, 7 and 7; the other
// battles' files hold at most 24 members each.
constexpr HeadBytes make_head(s32 n) {
  HeadBytes h{};
  s32 at = 0;
  char path[] = "vost_btl/../3D/battle/btl00";
  path[sizeof path - 3] = char('0' + n / 10);
  path[sizeof path - 2] = char('0' + n % 10);
  h.b[at++] = u8(sizeof path - 1);
  for (u32 i = 0; i + 1 < sizeof path; ++i) h.b[at++] = u8(path[i]);
  const u8* row = d_emres_btl[n];
  const s32 groups = row[0];
  h.b[at++] = u8(groups);
  s32 sizes[3] = {};
  s32 total = 0;
  for (s32 g = 0; g < groups; ++g) {
    const u8* r = d_emres[emres_row(row[1 + g])];
    sizes[g] = 2 + r[1] + r[2] + r[3];
    total += sizes[g];
    h.b[at++] = u8(sizes[g]);
  }
  if (n == 0) {
    h.b[at++] = 4;
    for (u8 s : {9, 7, 7, 7}) h.b[at++] = s;
  } else {
    const s32 files = (total + 23) / 24;
    h.b[at++] = u8(files);
    for (s32 f = 0; f < files; ++f) h.b[at++] = u8(f + 1 < files ? 24 : total - 24 * (files - 1));
  }
  for (s32 g = 0; g < groups; ++g) {
    const u8* r = d_emres[emres_row(row[1 + g])];
    for (s32 i = 0; i < sizes[g]; ++i) {
      h.b[at++] = u8(g);
      h.b[at++] = u8(i);
      h.b[at++] = u8(i == 1 ? 4 : (i < 2 + r[1] ? 0 : 1));
    }
  }
  return h;
}

constexpr std::array<HeadBytes, BTLRES_BATTLES> k_heads = [] {
  std::array<HeadBytes, BTLRES_BATTLES> a{};
  for (s32 n = 0; n < BTLRES_BATTLES; ++n) a[size_t(n)] = make_head(n);
  return a;
}();

}  // namespace

const u8* const d_btlres_head[BTLRES_BATTLES] = {
#define H(n) k_heads[n].b
    H(0),  H(1),  H(2),  H(3),  H(4),  H(5),  H(6),  H(7),  H(8),  H(9),  H(10), H(11), H(12), H(13), H(14), H(15),
    H(16), H(17), H(18), H(19), H(20), H(21), H(22), H(23), H(24), H(25), H(26), H(27), H(28), H(29), H(30), H(31),
    H(32), H(33), H(34), H(35), H(36), H(37), H(38), H(39), H(40), H(41), H(42), H(43), H(44), H(45), H(46), H(47),
    H(48), H(49), H(50), H(51), H(52), H(53), H(54), H(55), H(56), H(57), H(58), H(59), H(60),
#undef H
};

bool D_BTLRES_MemberPlace(const u8* head, u8 group, u8 index, char* file, u32 fileSize, s32* member) {
  if (!head) return false;
  u32 at = 0;
  const u32 pathLen = head[at++];
  char path[256];
  std::memcpy(path, head + at, pathLen);
  path[pathLen] = 0;
  at += pathLen;
  const u32 groups = head[at++];
  u32 total = 0;
  for (u32 g = 0; g < groups; ++g) total += head[at++];
  const u32 files = head[at++];
  const u32 filesAt = at;
  at += files;
  s32 m = -1;
  for (u32 i = 0; i < total && m < 0; ++i)
    if (head[at + 3 * i] == group && head[at + 3 * i + 1] == index) m = s32(i);
  if (m < 0) return false;
  u32 first = 0, f = 0;
  while (f < files && u32(m) >= first + head[filesAt + f]) first += head[filesAt + f++];
  // The disc names the file without the path's detours ("x/../").
  char resolved[256] = "";
  u32 r = 0;
  for (const char* c = path; *c;) {
    const char* e = std::strchr(c, '/');
    const u32 n = e ? u32(e - c) : u32(std::strlen(c));
    if (n == 2 && c[0] == '.' && c[1] == '.') {
      if (r > 0) --r;  // the separator ending the last name
      while (r > 0 && resolved[r - 1] != '/') --r;
    } else {
      for (u32 i = 0; i < n && r + 2 < sizeof resolved; ++i) resolved[r++] = char(std::toupper(u8(c[i])));
      if (e && r + 2 < sizeof resolved) resolved[r++] = '/';
    }
    resolved[r] = 0;
    c += n + (e ? 1 : 0);
  }
  std::snprintf(file, fileSize, "%s%02u.BIN", resolved, f);
  *member = s32(u32(m) - first);
  return true;
}

// ---- the set ----

BtlResourceSet* D_BTLRES_CreateSet(s32 number) {
  if (number < 0 || number >= BTLRES_BATTLES) return nullptr;
  auto* set = static_cast<BtlResourceSet*>(custom_calloc(1, sizeof(BtlResourceSet), MEM_CATEGORY_GAME, "d_btlres", __LINE__));
  if (!set) return nullptr;
  set->number = number;
  const u8* row = d_emres_btl[number];
  set->slotNum = row[0] > 3 ? 3 : row[0];
  for (u32 i = 0; i < set->slotNum; ++i) {
    BtlResourceSlot& s = set->slot[i];
    s.kind = row[1 + i];
    s.present = 1;
    for (u16& l : s.commands.label) l = EMREF_NO_LABEL;
    if (const u8* h = D_EMRES_GetHeader(s.kind)) {
      s.textureNum = h[EMRES_TEXTURES];
      s.modelNum = h[EMRES_MODELS];
      s.collisionNum = h[EMRES_COLLISIONS];
    }
  }
  return set;
}

void D_BTLRES_ReleaseResources(BtlResourceSet* set) {
  if (!set) return;
  for (BtlResourceSlot& s : set->slot) {
    for (RpClump*& c : s.collisions) {
      if (!c) continue;
      D_VOST_CheckFrameDestroy(RpClumpGetFrame(c));
      RpClumpDestroy(c);
      c = nullptr;
    }
    for (ResCtlRaw*& m : s.models) {
      if (!m) continue;
      custom_free(m->data);
      custom_free(m);
      m = nullptr;
    }
    D_EMREF_SweepCommand(&s.commands);
    for (RwTexture*& t : s.textures) {
      if (t) RwTextureDestroy(t);
      t = nullptr;
    }
  }
  if (set->shared) RwTextureDestroy(set->shared);
  custom_free(set);
}

// ---- the process ----

namespace {

const u8* g_loading_head;  // the header of the group being assigned, for the readers' messages

void command_callback(void* destination, s32 group, s32 index, RwStream* stream, const char*, s32) {
  // Messages name the pack file and the member's place in it, as the disc has them.
  char file[300] = "?";
  s32 member = -1;
  D_BTLRES_MemberPlace(g_loading_head, u8(group), u8(index), file, sizeof file, &member);
  D_EMREF_StreamReadCommand(static_cast<EmRefCommandSet*>(destination), stream, file, member);
}

void poll(BtlResWork* w) {
  if (!w || !(w->flags & BTLRES_LOADING)) return;
  if (w->loader && D_RESCTL_Sync(w->loader)) return;
  w->loader = nullptr;  // the loader ends itself once it has handed its members over
  w->flags &= ~BTLRES_LOADING;
}

ProcWord btlres_proc(ProcessRecord* self) {
  poll(static_cast<BtlResWork*>(self->data));
  return PROC_CONTINUE;
}

void btlres_destroy(ProcessRecord* self) {
  auto* w = static_cast<BtlResWork*>(self->data);
  if (!w) return;
  D_BTLRES_ReleaseResources(w->set);
  custom_free(w);
  self->data = nullptr;
}

void proc_init(ProcessRecord* self, s32 number) {
  auto* w = static_cast<BtlResWork*>(self->data);
  w->number = u32(number);
  w->flags |= BTLRES_LOADING;
  g_loading_head = d_btlres_head[number];
  w->loader = D_RESCTL_StartProc(self, d_btlres_head[number], kHeadBytes);
  if (w->loader) D_RESCTL_Assign(w->loader, D_BTLRES_AssignCallBack, w);
}

}  // namespace

s32 D_BTLRES_AssignCallBack(const ResCtlTriple* member, ResCtlMember* entry, void* data) {
  auto* w = static_cast<BtlResWork*>(data);
  BtlResourceSet* set = w ? w->set : nullptr;
  const u8 group = member->group, index = member->index, kind = member->kind;
  if (!set || group >= BTLRES_SLOTS) return RESCTL_SKIP;
  BtlResourceSlot& s = set->slot[group];
  if (index == 0) {
    set->slotNum = group + 1u;
    w->textures = w->models = 0;
    if (group != 0) return RESCTL_SKIP;
    entry->dest = reinterpret_cast<void**>(&set->shared);
    return RESCTL_OBJECT;
  }
  if (index == 1) {
    entry->dest = reinterpret_cast<void**>(&s.commands);
    entry->callback = command_callback;
    return RESCTL_STREAM;
  }
  if (kind == 0) {
    // Textures past the slot's table are not loaded.
    if (w->textures >= BTLRES_TEXTURES) return RESCTL_SKIP;
    entry->dest = reinterpret_cast<void**>(&s.textures[w->textures++]);
    return RESCTL_OBJECT;
  }
  if (kind == 1) {
    const u32 c = w->models++;
    if (c < s.modelNum) {
      if (c >= BTLRES_MODELS) return RESCTL_SKIP;
      entry->dest = reinterpret_cast<void**>(&s.models[c]);
      return RESCTL_RAW;
    }
    if (c - s.modelNum >= BTLRES_MODELS) return RESCTL_SKIP;
    entry->dest = reinterpret_cast<void**>(&s.collisions[c - s.modelNum]);
    return RESCTL_OBJECT;
  }
  // Other kinds have no place in a battle slot: loading them would leave them to nobody, and a
  // command stream cannot be loaded as an engine object at all.
  return RESCTL_SKIP;
}

ProcessRecord* D_BTLRES_StartProc(ProcessRecord* parent, s32 number) {
  if (number < 0 || number >= BTLRES_BATTLES) {
    std::printf("btlres : battle %d has no resources.\n", number);
    return nullptr;
  }
  // Without its work, its set or its process there is no loader: the battle control is told so
  // by the null and loads nothing, rather than going on with records that are not there.
  auto* w = static_cast<BtlResWork*>(custom_calloc(1, sizeof(BtlResWork), MEM_CATEGORY_GAME, "d_btlres", __LINE__));
  if (w) w->set = D_BTLRES_CreateSet(number);
  ProcessRecord* p = w && w->set ? regProcess__(parent, 10, "D_BTLRES", btlres_proc, btlres_destroy, w) : nullptr;
  if (!p) {
    VOST_ASSERT_FAIL();
    if (w) D_BTLRES_ReleaseResources(w->set);
    custom_free(w);
    return nullptr;
  }
  proc_init(p, number);
  return p;
}

s32 D_BTLRES_Sync(ProcessRecord* p) {
  // Asked before this frame's step of the process, the answer is already this frame's.
  auto* w = p ? static_cast<BtlResWork*>(p->data) : nullptr;
  poll(w);
  return w && (w->flags & BTLRES_LOADING) ? 1 : 0;
}

BtlResourceSet* D_BTLRES_GetResources(ProcessRecord* p) {
  auto* w = p ? static_cast<BtlResWork*>(p->data) : nullptr;
  if (!w || (w->flags & BTLRES_LOADING)) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  BtlResourceSet* set = w->set;
  w->set = nullptr;
  killProcess(p);
  return set;
}

// ---- what the actors take ----

namespace {
BtlResourceSlot* slot_of(s32 kind) {
  const BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  auto* set = c ? static_cast<BtlResourceSet*>(c->res) : nullptr;
  if (!set || !(c->flags & BTLCTL_RES_LOADED)) return nullptr;
  for (u32 i = 0; i < set->slotNum && i < BTLRES_SLOTS; ++i)
    if (set->slot[i].present && set->slot[i].kind == kind) return &set->slot[i];
  return nullptr;
}
}  // namespace

EmRefCommandSet* D_BTLCTL_GetCommandResource(s32 kind) {
  BtlResourceSlot* s = slot_of(kind);
  return s && s->commands.commands ? &s->commands : nullptr;
}
RwTexture* D_BTLCTL_GetTextureResource(s32 kind, s32 index) {
  BtlResourceSlot* s = slot_of(kind);
  return s && index >= 0 && index < BTLRES_TEXTURES ? s->textures[index] : nullptr;
}
const ResCtlRaw* D_BTLCTL_GetClumpResource(s32 kind, s32 index) {
  BtlResourceSlot* s = slot_of(kind);
  return s && index >= 0 && index < BTLRES_MODELS ? s->models[index] : nullptr;
}
RpClump* D_BTLCTL_GetCollisionResource(s32 kind, s32 index) {
  BtlResourceSlot* s = slot_of(kind);
  return s && index >= 0 && index < BTLRES_MODELS ? s->collisions[index] : nullptr;
}
s32 D_BTLCTL_GetNumCollisionResource(s32 kind) {
  BtlResourceSlot* s = slot_of(kind);
  if (!s) return 0;
  s32 n = 0;
  while (n < BTLRES_MODELS && s->collisions[n]) ++n;
  return n;
}
