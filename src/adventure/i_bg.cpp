// Panorama view handles: the background table and the reading of images into a handle.
#include <array>
#include <cstdio>
#include <cstring>

#include "adventure/i_bg.h"
#include "core/h_cdvd.h"
#include "core/h_cdvd_report.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"

namespace {

constexpr const char* kSrc = "i_bg.c";

// "adv/VR/BG%04d.TMX" for every row: rows 0-9 name panorama 0, row r >= 10 panorama r - 10.
struct TableNames {
  char n[BG_TABLE_ROWS][18];
};
constexpr TableNames make_names() {
  TableNames t{};
  const char head[] = "adv/VR/BG";
  for (s32 r = 0; r < BG_TABLE_ROWS; ++r) {
    s32 k = 0;
    for (; head[k]; ++k) t.n[r][k] = head[k];
    const s32 num = r < 10 ? 0 : r - 10;
    t.n[r][k++] = char('0' + num / 1000 % 10);
    t.n[r][k++] = char('0' + num / 100 % 10);
    t.n[r][k++] = char('0' + num / 10 % 10);
    t.n[r][k++] = char('0' + num % 10);
    for (char c : {'.', 'T', 'M', 'X'}) t.n[r][k++] = c;
    t.n[r][k] = 0;
  }
  return t;
}
constexpr TableNames kNames = make_names();

constexpr std::array<BGTableRow, BG_TABLE_ROWS> make_table() {
  std::array<BGTableRow, BG_TABLE_ROWS> t{};
  for (s32 r = 0; r < BG_TABLE_ROWS; ++r)
    t[size_t(r)] = {kNames.n[r], BG_KIND_PANORAMA, 1.0f, 360.0f, 100.0f, 100.0f, 100.0f, 0.0f};
  return t;
}

struct PreReadWork {
  u32 state;  // 0 request, 1 waiting, 2 done
  char* name;
  RwTexture** slot;
  s32* pending;
  CDvdReadReq* req;
};

ProcWord i_PreReadProc(ProcessRecord* self) {
  auto* w = static_cast<PreReadWork*>(self->data);
  switch (w->state) {
    case 0:
      w->req = H_ReqCDvdRead(w->name, 0);
      w->state = 1;
      break;
    case 1:
      if (w->req && H_ReqCdvdReadSync(w->req)) {
        RwTexture* t = RwTextureRead(w->name, nullptr);
        // A file that is in memory but makes no texture (a damaged image, or one of a format that no
        // registered reader takes) is named, so that an empty handle is not a mystery. A file that
        // never came from the disc has been named by the queue already.
        u32 size = 0;
        if (!t && H_NameToPtrCDvd(w->name, &size)) H_CDvdRefuse(w->name, "no texture could be made of it");
        // A second read into the same slot may have finished first: what it left is let go here,
        // not lost.
        if (*w->slot) RwTextureDestroy(*w->slot);
        *w->slot = t;
        if (w->pending) --*w->pending;
        w->state = 2;
        return PROC_END;
      }
      break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void i_PreReadDestroyProc(ProcessRecord* self) {
  auto* w = static_cast<PreReadWork*>(self->data);
  if (w->req) H_CDvdFree(w->req);
  custom_free(w->name);
  custom_free(w);
}

}  // namespace

constexpr std::array<BGTableRow, BG_TABLE_ROWS> i_TableBG = make_table();

s32 i_GetTableNumsBG() { return BG_TABLE_ROWS; }

ProcessRecord* i_PreRead(ProcessRecord* parent, RwTexture** slot, s32* pending, const char* name) {
  if (!slot || !name) return nullptr;
  auto* w = static_cast<PreReadWork*>(custom_calloc(1, sizeof(PreReadWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  const size_t n = std::strlen(name) + 1;
  w->name = static_cast<char*>(custom_malloc(u32(n), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w->name) {
    custom_free(w);
    return nullptr;
  }
  std::memcpy(w->name, name, n);
  // An image the slot still holds would be lost when the new one arrives.
  if (*slot) RwTextureDestroy(*slot);
  *slot = nullptr;
  w->slot = slot;
  w->pending = pending;
  if (pending) ++*pending;
  ProcessRecord* p = regProcess__(parent, 10, "bg pre read proc", i_PreReadProc, i_PreReadDestroyProc, w);
  if (!p) {
    if (pending) --*pending;
    custom_free(w->name);
    custom_free(w);
    return nullptr;
  }
  return p;
}

s32 i_LoadBG(s32 row, BGHandle* h) {
  if (!h || row < 0 || row >= BG_TABLE_ROWS) return 0;
  const BGTableRow& r = i_TableBG[row];
  if (!i_PreRead(h->calc, &h->texture, &h->pending, r.name)) return 0;
  h->kind = r.kind;
  h->scale = r.scale;
  h->yawRange = r.yawRange;
  h->srcFovy = r.srcFovy;
  h->dstFovy = r.dstFovy;
  h->yaw = r.yaw;
  h->pitch = r.pitch;
  return 1;
}

s32 i_SubTexLoadBG(const char* name, const f32 rect[4][2], s32 index, BGHandle* h) {
  if (!h || index < 0 || index >= BG_SUBTEX_MAX) return 0;
  BGSubTex& s = h->sub[index];
  if (!i_PreRead(h->calc, &s.texture, &h->pending, name)) return 0;
  s.enabled = 0;
  std::memcpy(s.pos, rect, sizeof s.pos);
  s.width = s.pos[3][0] - s.pos[0][0];
  s.lowU = s.pos[0][0] + s.width / 10.0f;
  s.highU = s.pos[3][0] - s.width / 10.0f;
  return 1;
}
