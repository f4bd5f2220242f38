#include "battle/d_resctl.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rpclump.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwstream.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rpuvanim.h"
#include "engine/plugins/rtanim.h"
#include "engine/plugins/rtdict.h"
#include "platform/kernel/kernel.h"

bool D_RESCTL_CreateHead(ResCtlParsedHead* h, const u8* b, u32 size) {
  std::memset(h, 0, sizeof *h);
  u32 at = 0;
  auto byte = [&](u8* v) {
    if (at >= size) return false;
    *v = b[at++];
    return true;
  };
  u8 n = 0;
  if (!byte(&n) || n > size - at) return false;
  std::memcpy(h->path, b + at, n);
  at += n;
  u8 g = 0;
  if (!byte(&g) || g == 0 || g > 128) return false;
  h->groups = g;
  u32 members = 0;
  for (u32 i = 0; i < g; ++i) {
    if (!byte(&h->groupCount[i])) return false;
    members += h->groupCount[i];
  }
  // The member count is a byte in the parsed header's tables: a header past 255 members is refused
  // rather than wrapped.
  if (members == 0 || members > 255) return false;
  h->members = members;
  u8 p = 0;
  if (!byte(&p) || p == 0 || p > 64) return false;
  h->packs = p;
  u32 sum = 0;
  for (u32 i = 0; i < p; ++i) {
    u8 c = 0;
    if (!byte(&c)) return false;
    h->pack[i] = {sum, c};
    sum += c;
  }
  if (sum != members) return false;
  for (u32 i = 0; i < members; ++i)
    if (!byte(&h->triple[i].group) || !byte(&h->triple[i].index) || !byte(&h->triple[i].kind)) return false;
  return true;
}

namespace {

ResCtlWork* work(ProcessRecord* p) { return p ? static_cast<ResCtlWork*>(p->data) : nullptr; }

// The member's file path: the directory of the group path and the pack entry's name, bounded.
bool memberPath(const ResCtlWork* w, u32 entry, char* out, u32 cap) {
  const u8* name = H_PosToFileName(w->cdvd, entry);
  if (!name) return false;
  const char* slash = std::strrchr(w->head.path, '/');
  const u32 dir = slash ? u32(slash - w->head.path + 1) : 0;
  const s32 n = std::snprintf(out, cap, "%.*s%s", s32(dir), w->head.path, reinterpret_cast<const char*>(name));
  return n > 0 && u32(n) < cap;
}

void packName(const ResCtlWork* w, u32 pack, char* out, u32 cap) {
  std::snprintf(out, cap, "%s%02u.bin", w->head.path, pack);
}

bool packWanted(const ResCtlWork* w, u32 pack) {
  const ResCtlPack& pk = w->head.pack[pack];
  for (u32 i = 0; i < pk.count; ++i)
    if (w->member[pk.first + i].flags & 1) return true;
  return false;
}

void requestNextPack(ResCtlWork* w, u32 from) {
  for (u32 p = from; p < w->head.packs; ++p)
    if (packWanted(w, p)) {
      char name[300];
      packName(w, p, name, sizeof name);
      w->pack = p;
      w->cdvd = H_ReqCDvdRead(name, 1);
      w->state = RESCTL_READING_PACK;
      return;
    }
  w->pack = w->head.packs;
  w->state = RESCTL_COMPLETE;
}

void failMember(ResCtlWork* w, u32 m, const char* reason) {
  char pk[300];
  packName(w, w->pack, pk, sizeof pk);
  std::fprintf(stderr, "vost: battle: %s: member %u: %s\n", pk, m, reason);
  w->member[m].flags |= 4;
  ++w->failed;
}

RwStream* openMember(const char* path, u8 type) {
  u32 size = 0;
  u8* data = H_NameToPtrCDvd(path, &size);
  if (!data || !size) return nullptr;
  RwMemory mem{data, size};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  if (s && type && !RwStreamFindChunk(s, type, nullptr, nullptr)) {
    RwStreamClose(s, nullptr);
    return nullptr;
  }
  return s;
}

void openGroup(ResCtlWork* w) {
  const ResCtlPack& pk = w->head.pack[w->pack];
  if (!w->cdvd || w->cdvd->missing) {
    for (u32 i = 0; i < pk.count; ++i)
      if ((w->member[pk.first + i].flags & 5) == 1) failMember(w, pk.first + i, "pack cannot be read");
    return;
  }
  if (w->cdvd->files < pk.count) {
    // The pack lacks entries its header names: none of its members can be named.
    for (u32 i = 0; i < pk.count; ++i)
      if ((w->member[pk.first + i].flags & 5) == 1) failMember(w, pk.first + i, "pack holds fewer entries than its header names");
    return;
  }
  for (u32 i = 0; i < pk.count; ++i) {
    const u32 m = pk.first + i;
    ResCtlMember& r = w->member[m];
    if ((r.flags & 5) != 1) continue;
    // Member paths are bounded by what the reader's requests hold.
    char path[RWWRAP_NAME_MAX];
    if (!memberPath(w, i, path, sizeof path)) {
      failMember(w, m, "member path too long");
      continue;
    }
    const u8 kind = w->head.triple[m].kind;
    ResCtlScratch& sc = w->scratch[i];
    sc = {};
    if (r.mode == 2) {
      u32 size = 0;
      u8* data = H_NameToPtrCDvd(path, &size);
      auto* raw = static_cast<ResCtlRaw*>(custom_calloc(1, sizeof(ResCtlRaw), MEM_CATEGORY_GAME, "d_resctl", __LINE__));
      void* copy = data && size ? custom_calloc(1, size, MEM_CATEGORY_GAME, "d_resctl", __LINE__) : nullptr;
      if (!raw || !copy) {
        if (raw) custom_free(raw);
        if (copy) custom_free(copy);
        failMember(w, m, data ? "no memory for the raw copy" : "entry not in the pack");
        continue;
      }
      std::memcpy(copy, data, size);
      *raw = {copy, size};
      r.result = raw;
      r.flags |= 2;
    } else if (r.mode == 1) {
      RwStream* s = openMember(path, 0);
      if (!s) {
        failMember(w, m, "entry not in the pack");
        continue;
      }
      if (r.callback)
        r.callback(r.dest, w->head.triple[m].group, w->head.triple[m].index, s, path, s32(m));
      RwStreamClose(s, nullptr);
      r.flags |= 2;
    } else {
      switch (kind) {
        case RESKIND_TEXTURE: {
          const char* base = std::strrchr(path, '/');
          char name[RWWRAP_NAME_MAX] = {};
          const char* from = base ? base + 1 : path;
          std::memcpy(name, from, std::strlen(from));
          if (char* dot = std::strchr(name, '.')) *dot = 0;
          char dir[RWWRAP_NAME_MAX] = {};
          if (base) std::memcpy(dir, path, size_t(base - path + 1));
          sc.req = __H_ReqRwWrapRead(RWWRAP_TEXTURE, name, nullptr, 0, nullptr, nullptr, 0, dir);
          break;
        }
        case RESKIND_CLUMP: {
          const char* base = std::strrchr(path, '/');
          if (!base) {
            std::printf("resctl : image_path ?????????\n");
            VOST_ASSERT_FAIL();
          }
          char dir[RWWRAP_NAME_MAX] = {'/'};
          if (base) std::memcpy(dir, path, size_t(base - path + 1));
          sc.stream = openMember(path, rwID_CLUMP);
          if (sc.stream) sc.req = __H_ReqRwWrapRead(RWWRAP_CLUMP, path, nullptr, 0, sc.stream, nullptr, 0, dir);
          break;
        }
        case RESKIND_ANIMATION:
          if (H_NameToPtrCDvd(path, nullptr)) sc.req = __H_ReqRwWrapRead(RWWRAP_ANIMATION, path);
          break;
        case RESKIND_DMORPH:
          sc.stream = openMember(path, rwID_DMORPHANIMATION);
          if (sc.stream) sc.req = __H_ReqRwWrapRead(RWWRAP_DMORPH, path, nullptr, 0, sc.stream);
          break;
        case RESKIND_UVDICT:
          sc.stream = openMember(path, rwID_UVANIMDICT);
          if (sc.stream)
            sc.req = __H_ReqRwWrapRead(RWWRAP_DICTIONARY, path, nullptr, 0, sc.stream, nullptr, 0, nullptr, &_rpUVAnimDictSchema);
          break;
        default:
          // A command stream cannot be loaded as an object, nor an unknown kind.
          VOST_ASSERT_FAIL();
          break;
      }
      if (!sc.req) {
        if (sc.stream) RwStreamClose(sc.stream, nullptr);
        sc.stream = nullptr;
        failMember(w, m, kind > 5 || kind == RESKIND_COMMAND ? "member kind cannot be loaded" : "member cannot be read");
      }
    }
  }
}

// 1 when every wanted member of the pack is loaded or has failed.
bool getGroupFile(ResCtlWork* w) {
  const ResCtlPack& pk = w->head.pack[w->pack];
  bool done = true;
  for (u32 i = 0; i < pk.count; ++i) {
    const u32 m = pk.first + i;
    ResCtlMember& r = w->member[m];
    if ((r.flags & 7) != 1) continue;
    ResCtlScratch& sc = w->scratch[i];
    if (r.mode != 0 || !sc.req) {
      VOST_ASSERT_FAIL();
      failMember(w, m, "member was never requested");
      continue;
    }
    s32 fin = 0;
    RwStream* back = nullptr;
    void* obj = __H_SyncRwWrap(sc.req, &fin, &back);
    if (!fin) {
      done = false;
      continue;
    }
    sc.req = nullptr;
    if (sc.stream) RwStreamClose(sc.stream, nullptr);
    sc.stream = nullptr;
    if (!obj) {
      // The reader finished without an object: the member is given up, so that the pack completes.
      VOST_ASSERT_FAIL();
      failMember(w, m, "member could not be read");
      continue;
    }
    r.result = obj;
    r.flags |= 2;
  }
  return done;
}

void destroyByKind(u8 kind, void* obj) {
  switch (kind) {
    case RESKIND_TEXTURE: RwTextureDestroy(static_cast<RwTexture*>(obj)); break;
    case RESKIND_CLUMP: {
      auto* c = static_cast<RpClump*>(obj);
      D_VOST_CheckFrameDestroy(RpClumpGetFrame(c));
      RpClumpDestroy(c);
      break;
    }
    case RESKIND_ANIMATION: RtAnimAnimationDestroy(static_cast<RtAnimAnimation*>(obj)); break;
    case RESKIND_DMORPH: RpDMorphAnimationDestroy(static_cast<RpDMorphAnimation*>(obj)); break;
    case RESKIND_UVDICT: RtDictDestroy(static_cast<RtDict*>(obj)); break;
    default: break;
  }
}

ProcWord D_RESCTL_Proc(ProcessRecord* p) {
  ResCtlWork* w = work(p);
  switch (w->state) {
    case RESCTL_CREATED:
      VOST_ASSERT_FAIL();
      break;
    case RESCTL_READING_PACK:
      if (!w->cdvd || H_ReqCdvdReadSync(w->cdvd)) {
        openGroup(w);
        w->state = RESCTL_READING_MEMBERS;
      }
      break;
    case RESCTL_READING_MEMBERS:
      if (getGroupFile(w)) {
        if (w->cdvd) H_CDvdFree(w->cdvd);
        w->cdvd = nullptr;
        requestNextPack(w, w->pack + 1);
      }
      break;
    default:
      break;
  }
  return PROC_CONTINUE;
}

void D_RESCTL_ProcDestroy(ProcessRecord* p) {
  ResCtlWork* w = work(p);
  if (!w) return;
  if (!(w->flags & 1) && w->member) {
    for (u32 m = 0; m < w->head.members; ++m) {
      ResCtlMember& r = w->member[m];
      if (!(r.flags & 1)) continue;
      if (!(r.flags & 2)) {
        if (w->state == RESCTL_READING_MEMBERS && !(r.flags & 4)) std::printf("resctl : warnning 0x%08x opening !!\n", m);
        continue;
      }
      if (r.mode == 2 && r.result) {
        auto* raw = static_cast<ResCtlRaw*>(r.result);
        custom_free(raw->data);
        custom_free(raw);
      } else if (r.mode == 0 && r.result) {
        destroyByKind(w->head.triple[m].kind, r.result);
      }
      r.result = nullptr;
    }
  }
  // Reads still in the reader's hands are waited for and their objects destroyed, so that nothing
  // reads from the pack after it is released and nothing leaks.
  if (w->scratch && w->state == RESCTL_READING_MEMBERS) {
    const ResCtlPack& pk = w->head.pack[w->pack];
    for (u32 i = 0; i < pk.count; ++i) {
      ResCtlScratch& sc = w->scratch[i];
      if (!sc.req) continue;
      s32 fin = 0;
      void* obj = nullptr;
      for (s32 k = 0; k < 100000 && !fin; ++k) {
        obj = __H_SyncRwWrap(sc.req, &fin, nullptr);
        if (!fin) {
          H_RwTextureReadControl();
          H_RWWRAP_RESUME();  // the reader works in the vertical-sync wait, as in the main loop
          ee_wait_vsync();
          H_RWWRAP_SUSPEND();
        }
      }
      if (obj) destroyByKind(w->head.triple[pk.first + i].kind, obj);
      if (sc.stream) RwStreamClose(sc.stream, nullptr);
      sc = {};
    }
  }
  if (w->cdvd) H_CDvdFree(w->cdvd);
  w->cdvd = nullptr;
  if (w->scratch) custom_free(w->scratch);
  if (w->member) custom_free(w->member);
  std::printf("resctl : release header complete.\n");
  custom_free(w);
  p->data = nullptr;
}

}  // namespace

ProcessRecord* D_RESCTL_StartProc(ProcessRecord* parent, const u8* header, u32 size) {
  auto* w = static_cast<ResCtlWork*>(custom_calloc(1, sizeof(ResCtlWork), MEM_CATEGORY_GAME, "d_resctl", __LINE__));
  if (!w) return nullptr;
  if (!D_RESCTL_CreateHead(&w->head, header, size)) {
    std::fprintf(stderr, "vost: battle: resource group header refused\n");
    w->flags |= 2;
    std::memset(&w->head, 0, sizeof w->head);
  }
  u32 largest = 0;
  for (u32 i = 0; i < w->head.packs; ++i)
    if (w->head.pack[i].count > largest) largest = w->head.pack[i].count;
  if (w->head.members) {
    w->member = static_cast<ResCtlMember*>(
        custom_calloc(w->head.members, sizeof(ResCtlMember), MEM_CATEGORY_GAME, "d_resctl", __LINE__));
    w->scratch = static_cast<ResCtlScratch*>(
        custom_calloc(largest ? largest : 1, sizeof(ResCtlScratch), MEM_CATEGORY_GAME, "d_resctl", __LINE__));
  }
  ProcessRecord* p = regProcess__(parent, 10, "D_RESCTL", D_RESCTL_Proc, D_RESCTL_ProcDestroy, w);
  if (!p) {
    if (w->member) custom_free(w->member);
    if (w->scratch) custom_free(w->scratch);
    custom_free(w);
  }
  return p;
}

const ResCtlParsedHead* D_RESCTL_GetHeader(ProcessRecord* loader) {
  ResCtlWork* w = work(loader);
  return w ? &w->head : nullptr;
}

void D_RESCTL_Assign(ProcessRecord* loader, ResCtlAssignCallBack cb, void* owner) {
  ResCtlWork* w = work(loader);
  if (!w) return;
  if (!w->member) {
    // A refused header: nothing to read; the group completes empty.
    w->state = RESCTL_COMPLETE;
    return;
  }
  bool any = false;
  for (u32 m = 0; m < w->head.members; ++m) {
    ResCtlMember& r = w->member[m];
    r = {};
    const s32 how = cb(&w->head.triple[m], &r, owner);
    switch (how) {
      case RESCTL_OBJECT: r.flags = 1; r.mode = 0; break;
      case RESCTL_STREAM: r.flags = 1; r.mode = 1; break;
      case RESCTL_RAW: r.flags = 1; r.mode = 2; break;
      default: r = {}; break;
    }
    any = any || r.flags;
  }
  if (!any) {
    // Nothing wanted: complete at once rather than wait for ever.
    VOST_ASSERT_FAIL();
    w->state = RESCTL_COMPLETE;
    return;
  }
  requestNextPack(w, 0);
}

s32 D_RESCTL_Sync(ProcessRecord* loader) {
  ResCtlWork* w = work(loader);
  if (!w) return 0;
  if (w->state != RESCTL_COMPLETE) return 1;
  for (u32 m = 0; m < w->head.members; ++m) {
    ResCtlMember& r = w->member[m];
    if ((r.flags & 3) == 3 && r.mode != 1 && r.dest) *r.dest = r.result;
    r.result = nullptr;
    r.dest = nullptr;
  }
  w->flags |= 1;
  killProcess(loader);
  return 0;
}

u32 D_RESCTL_Failed(ProcessRecord* loader) {
  ResCtlWork* w = work(loader);
  return w ? w->failed + ((w->flags & 2) ? 1 : 0) : 0;
}
