/*
 * Loads a dungeon area step by step and hands its parts over. k_loadDungeon starts a process that
 * waits for the pack, merges the textures, queues two world reads, loads the hit map and then
 * polls the reads one after the other. Once k_checkDungeonReadEnd returns 1, the caller takes the
 * worlds, the hit map and the merge list through the getters, and what is not taken is freed with
 * the loader. A second, smaller process loads the breakable wall and its dust into the shared
 * dungeon work.
 */
#include "dungeon/k_world.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/pending.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwstream.h"
#include "engine/core/rwtexstream.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/rtmipk.h"
#include "particles/t_particle.h"

namespace {

constexpr const char* kDir = "3D/DUNGEON/PACK/";

// A world member being read: the stream over it lives until the read is given back.
struct WorldRead {
  RwMemory mem;
  RwStream* stream;
  RwWrapReq* req;
  bool asked;  // the member was there and held a world chunk
  char member[32];
};

struct LoadWork {
  u32 state;
  s32 area;
  CDvdReadReq* pack;
  WorldRead drawn, collis;
  RpWorld* world;
  RpWorld* collision;
  Hit2DMap* hit2d;
  DngTexMerge* merge;
  char packPath[64];
};

LoadWork* load_work(ProcessRecord* p) { return p ? static_cast<LoadWork*>(p->data) : nullptr; }

// Finds the member in the loaded pack, opens a memory stream at its world chunk and queues the
// read. On every early return req stays null, which poll_world_read takes as finished with no
// world, so a missing member does not stall the loader.
void start_world_read(WorldRead* r, const char* packPath, const char* fmt, s32 area) {
  std::snprintf(r->member, sizeof r->member, fmt, area);
  char path[96];
  std::snprintf(path, sizeof path, "%s%s", kDir, r->member);
  u32 size = 0;
  u8* data = H_NameToPtrCDvd(path, &size);
  if (!data) {
    std::fprintf(stderr, "vost: dungeon: %s: %s: not in the pack\n", packPath, r->member);
    return;
  }
  r->mem.start = data;
  r->mem.length = size;
  r->stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &r->mem);
  if (!r->stream) return;
  if (!RwStreamFindChunk(r->stream, rwID_WORLD, nullptr, nullptr)) {
    std::fprintf(stderr, "vost: dungeon: %s: %s: no world in it\n", packPath, r->member);
    RwStreamClose(r->stream, nullptr);
    r->stream = nullptr;
    return;
  }
  r->req = __H_ReqRwWrapRead(RWWRAP_WORLD, r->member, nullptr, 0, r->stream, nullptr, 0, "3D/DUNGEON/PACK/textures/");
  r->asked = true;
  if (!r->req) {  // nothing will give the stream back
    RwStreamClose(r->stream, nullptr);
    r->stream = nullptr;
  }
}

// Polls a world read; true once it is over (a read never started is over at once, with no world).
bool poll_world_read(WorldRead* r, const char* packPath, RpWorld** out) {
  if (!r->req) {
    *out = nullptr;
    return true;
  }
  s32 done = 0;
  RwStream* given = nullptr;
  RpWorld* w = static_cast<RpWorld*>(__H_SyncRwWrap(r->req, &done, &given));
  if (!done) return false;
  // With req cleared, later polls return true at once and give no world. The stream handed back by
  // the read is closed if there is one, otherwise the one kept here.
  r->req = nullptr;
  if (given || r->stream) RwStreamClose(given ? given : r->stream, nullptr);
  r->stream = nullptr;
  if (!w && r->asked) std::fprintf(stderr, "vost: dungeon: %s: %s: the world cannot be read\n", packPath, r->member);
  *out = w;
  return true;
}

ProcWord load_proc(ProcessRecord* self) {
  LoadWork* w = load_work(self);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0:
      w->pack = H_ReqCDvdRead(w->packPath, 1);
      // A pack that cannot be requested leads to state 5, which k_checkDungeonReadEnd counts as
      // ended, so the caller gets null parts instead of waiting forever.
      w->state = w->pack ? 1 : 5;
      break;
    case 1: {
      if (!H_ReqCdvdReadSync(w->pack)) break;
      char path[96];
      std::snprintf(path, sizeof path, "%sdict%03d.p2d", kDir, w->area);
      // The textures go into the current dictionary before the worlds are queued, because a
      // world's materials look up their textures by name while they are read.
      w->merge = k_loadTexDictionary(path, w->packPath);
      start_world_read(&w->drawn, w->packPath, "wl%03d.bsp", w->area);
      start_world_read(&w->collis, w->packPath, "cl%03d.bsp", w->area);
      std::snprintf(path, sizeof path, "%sDHIT%03d.BIN", kDir, w->area);
      w->hit2d = k_loadHit2D(path, w->packPath);
      w->state = 2;
      break;
    }
    case 2:
      if (!poll_world_read(&w->drawn, w->packPath, &w->world)) break;
      if (w->world && CameraA) RtMipKWorldCalculateKValues(w->world, CameraA);
      w->state = 3;
      break;
    case 3:
      if (!poll_world_read(&w->collis, w->packPath, &w->collision)) break;
      w->state = 4;
      break;
    // States 4 and 5 keep the process alive with no work left, since it still owns the pack and
    // the parts not yet taken.
    default: break;
  }
  return PROC_CONTINUE;
}

// A world still being read when its loader goes: the pack must outlive the stream over it, so a
// small process takes both over, collects the read when it is done and drops what it made.
struct OrphanWork {
  WorldRead read[2];
  CDvdReadReq* pack;
  char packPath[64];
};

ProcWord orphan_proc(ProcessRecord* self) {
  auto* o = static_cast<OrphanWork*>(self->data);
  if (!o) return PROC_END;
  bool pending = false;
  // Both reads are polled in each step. One that has ended has a null req and yields no world from
  // then on, so nothing is destroyed twice.
  for (WorldRead& r : o->read) {
    RpWorld* left = nullptr;
    if (!poll_world_read(&r, o->packPath, &left)) pending = true;
    if (left) RpWorldDestroy(left);
  }
  return pending ? PROC_CONTINUE : PROC_END;
}

void orphan_dell(ProcessRecord* self) {
  auto* o = static_cast<OrphanWork*>(self->data);
  if (!o) return;
  if (o->pack) H_CDvdFree(o->pack);
  custom_free(o);
  self->data = nullptr;
}

void load_dell(ProcessRecord* self) {
  LoadWork* w = load_work(self);
  if (!w) return;
  // What was never taken is still the loader's.
  if (w->world) RpWorldDestroy(w->world);
  if (w->collision) RpWorldDestroy(w->collision);
  k_deleteHit2D(w->hit2d);
  DngTexMerge* m = w->merge;
  w->merge = nullptr;
  k_decRefTexDictionary(m);
  // A queued read still uses its stream and the pack's memory. Both reads are copied even if just
  // one is pending, as the other counts as over at its first poll. The new process is registered
  // without a parent, which keeps it apart from the tree being removed, and w->pack is cleared so
  // that only the new owner frees it.
  if (w->drawn.req || w->collis.req) {
    auto* o = static_cast<OrphanWork*>(custom_calloc(1, sizeof(OrphanWork), MEM_CATEGORY_GAME, "k_world", __LINE__));
    ProcessRecord* p = o ? regProcess__(nullptr, 10, "dungeon BSP drop", orphan_proc, orphan_dell, o) : nullptr;
    if (p) {
      o->read[0] = w->drawn;
      o->read[1] = w->collis;
      o->pack = w->pack;
      std::memcpy(o->packPath, w->packPath, sizeof o->packPath);
      w->pack = nullptr;
    } else if (o) {
      custom_free(o);
    }
  }
  if (w->pack) H_CDvdFree(w->pack);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_loadDungeon(ProcessRecord* parent, s32 area) {
  auto* w = static_cast<LoadWork*>(custom_calloc(1, sizeof(LoadWork), MEM_CATEGORY_GAME, "k_world", __LINE__));
  if (!w) return nullptr;
  w->area = area;
  // Area 7 gives 3D/DUNGEON/PACK/DNG007.BIN.
  std::snprintf(w->packPath, sizeof w->packPath, "%sDNG%03d.BIN", kDir, area);
  ProcessRecord* p = regProcess__(parent, 10, "load dungeon BSP", load_proc, load_dell, w);
  if (!p) custom_free(w);
  return p;
}

s32 k_checkDungeonReadEnd(ProcessRecord* loader) {
  LoadWork* w = load_work(loader);
  return w && w->state >= 4 ? 1 : 0;
}

// Taking the world clears the loader's pointer, so load_dell leaves it alone and a second call
// returns null. A call made before the world has been read returns null too. The getters for the
// collision world, the hit map and the merge list work the same way.
RpWorld* k_getDungeonWorld(ProcessRecord* loader) {
  LoadWork* w = load_work(loader);
  if (!w) return nullptr;
  RpWorld* r = w->world;
  w->world = nullptr;
  return r;
}
RpWorld* k_getDungeonCollis(ProcessRecord* loader) {
  LoadWork* w = load_work(loader);
  if (!w) return nullptr;
  RpWorld* r = w->collision;
  w->collision = nullptr;
  return r;
}
Hit2DMap* k_getDungeonHit2D(ProcessRecord* loader) {
  LoadWork* w = load_work(loader);
  if (!w) return nullptr;
  Hit2DMap* r = w->hit2d;
  w->hit2d = nullptr;
  return r;
}
CDvdReadReq* k_getDungeonCDVD(ProcessRecord* loader) {
  LoadWork* w = load_work(loader);
  // The request is only lent: the loader keeps its pointer and later frees it or passes it on, so
  // the caller must not free it.
  return w ? w->pack : nullptr;
}
DngTexMerge* k_getTexDictionaryMergeList(ProcessRecord* loader) {
  LoadWork* w = load_work(loader);
  if (!w) return nullptr;
  DngTexMerge* r = w->merge;
  w->merge = nullptr;
  return r;
}

// ---- textures ----

namespace {

// Filled in two walks over a dictionary: the first counts into cap, the second stores at most cap
// pointers and counts them in n.
struct TexList {
  RwTexture** at;
  s32 n, cap;
};

RwTexture* count_texture(RwTexture* t, void* data) {
  ++static_cast<TexList*>(data)->cap;
  return t;
}
RwTexture* list_texture(RwTexture* t, void* data) {
  auto* l = static_cast<TexList*>(data);
  if (l->n < l->cap) l->at[l->n++] = t;
  return t;
}

}  // namespace

DngTexMerge* k_loadTexDictionary(const char* path, const char* pack) {
  const char* member = std::strrchr(path, '/');
  member = member ? member + 1 : path;
  u32 size = 0;
  u8* data = H_NameToPtrCDvd(path, &size);
  if (!data) {
    std::fprintf(stderr, "vost: dungeon: %s: %s: not in the pack\n", pack, member);
    return nullptr;
  }
  RwMemory mem{data, size};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  RwTexDictionary* read = nullptr;
  if (s) {
    if (RwStreamFindChunk(s, rwID_TEXDICTIONARY, nullptr, nullptr)) read = RwTexDictionaryStreamRead(s);
    RwStreamClose(s, nullptr);
  }
  // A damaged dictionary merges nothing: the worlds draw without its textures.
  if (!read) {
    std::fprintf(stderr, "vost: dungeon: %s: %s: the texture dictionary cannot be read\n", pack, member);
    return nullptr;
  }
  RwTexDictionary* current = RwTexDictionaryGetCurrent();
  DngTexMerge* head = nullptr;
  DngTexMerge** tail = &head;
  // The textures are listed before any is moved, because moving one changes the dictionary being
  // walked. If the array cannot be allocated, n stays 0 and nothing is merged.
  TexList list{nullptr, 0, 0};
  RwTexDictionaryForAllTextures(read, count_texture, &list);
  if (list.cap > 0)
    list.at = static_cast<RwTexture**>(custom_malloc(u32(list.cap) * sizeof(RwTexture*), MEM_CATEGORY_GAME, "k_world", __LINE__));
  if (list.at) RwTexDictionaryForAllTextures(read, list_texture, &list);
  for (s32 i = 0; i < list.n; ++i) {
    RwTexture* t = list.at[i];
    std::printf("%s filter mode = %x\n", RwTextureGetName(t), u32(RwTextureGetFilterMode(t)));
    // A name already in the current dictionary gets no record, so k_decRefTexDictionary will not
    // drop a texture that this load did not add. The same test skips the second of two equal names
    // in the read dictionary, as the first has been moved by then.
    if (!current || RwTexDictionaryFindNamedTexture(current, RwTextureGetName(t))) continue;
    auto* rec = static_cast<DngTexMerge*>(custom_calloc(1, sizeof(DngTexMerge), MEM_CATEGORY_GAME, "k_world", __LINE__));
    if (!rec) continue;  // left in the read dictionary, destroyed with it
    RwTexDictionaryRemoveTexture(t);
    RwTexDictionaryAddTexture(current, t);
    std::snprintf(rec->name, sizeof rec->name, "%s", RwTextureGetName(t));
    *tail = rec;
    tail = &rec->next;
  }
  if (list.at) custom_free(list.at);
  // The moved textures no longer belong to this dictionary, so only the skipped ones go with it.
  RwTexDictionaryDestroy(read);
  std::printf("<<<<<------------- tex dictionary read end --- talven\n");
  return head;
}

void k_decRefTexDictionary(DngTexMerge* list) {
  // Textures are found again by name, so the dictionary current here must be the one they were
  // merged into. For a name that is not found, only the record is freed.
  RwTexDictionary* current = RwTexDictionaryGetCurrent();
  while (list) {
    DngTexMerge* next = list->next;
    if (current)
      if (RwTexture* t = RwTexDictionaryFindNamedTexture(current, list->name)) RwTextureDestroy(t);
    custom_free(list);
    list = next;
  }
}

// ---- the breakable-wall pack ----

namespace {

struct StageWork {
  u32 state;
  CDvdReadReq* pack;
};

ProcWord stage_proc(ProcessRecord* self) {
  auto* w = static_cast<StageWork*>(self->data);
  if (!w) return PROC_END;
  DngWk* wk = k_getDngWk();
  switch (w->state) {
    case 0:
      if (!H_ReqCdvdReadSync(w->pack)) break;
      if (wk->breakWall) killProcess(wk->breakWall);
      // The wall controller is created under this process's parent, so it can stay when the
      // loading process ends. The dust is placed under the wall in turn, and without a wall there
      // is none.
      wk->breakWall = k_createDffCTL2(self->parent, "3D/DUNGEON/PACK/ishi.dff", 1055);
      wk->breakDust = wk->breakWall ? T_CreateParticleDff_Controler(wk->breakWall, "3D/DUNGEON/PACK/cloud") : nullptr;
      w->state = 1;
      break;
    case 1:
      if (wk->breakWall && !k_dffCheckReadEnd(wk->breakWall)) break;
      // A dust set that could not be read ends its controller: the wall breaks without dust.
      if (wk->breakDust && !existProcess(wk->breakDust)) wk->breakDust = nullptr;
      // The pack is held until wall and dust have both finished reading; only then does the
      // process end and stage_dell free it.
      if (wk->breakDust && !T_dfftexCheckReadEnd(wk->breakDust)) break;
      w->state = 2;
      break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void stage_dell(ProcessRecord* self) {
  auto* w = static_cast<StageWork*>(self->data);
  if (!w) return;
  if (w->pack) H_CDvdFree(w->pack);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_loadDungeonStageMaterial(ProcessRecord* parent) {
  auto* w = static_cast<StageWork*>(custom_calloc(1, sizeof(StageWork), MEM_CATEGORY_GAME, "k_world", __LINE__));
  if (!w) return nullptr;
  w->pack = H_ReqCDvdRead("3D/DUNGEON/PACK/BWALL00.BIN", 1);
  ProcessRecord* p = regProcess__(parent, 10, "dungeon stage reading", stage_proc, stage_dell, w);
  if (!p) {
    if (w->pack) H_CDvdFree(w->pack);
    custom_free(w);
  }
  return p;
}
