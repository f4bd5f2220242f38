/*
 * Turns the bytes of a hit-map file into a Hit2DMap and answers questions about its cells.
 * Decoding checks the header and total size before it allocates; loading adds the lookup by path
 * and the error line. The cell functions read whichever map the dungeon work holds at the call,
 * convert between cells and world positions, and follow links. The type search keeps its cursor
 * and last match in a process's data: create it with a mask, advance it one match at a time, and
 * read the result between advances.
 */
#include "dungeon/k_hit2d.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/dbgmenu.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_bytes.h"
#include "dungeon/k_dngwk.h"
#include "engine/core/rwmatrix.h"

// ---- reading ----

namespace {

// Gives null in every case, so the decoder can write the reason and leave in one return statement.
// Longer text is cut to the buffer, and a null or empty buffer skips the message.
__attribute__((format(printf, 3, 4))) Hit2DMap* refused(char* why, u32 whySize, const char* fmt, ...) {
  if (why && whySize) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(why, whySize, fmt, args);
    va_end(args);
  }
  return nullptr;
}

}  // namespace

Hit2DMap* k_decodeHit2D(const u8* data, u32 size, char* why, u32 whySize) {
#define refuse(...) refused(why, whySize, __VA_ARGS__)
  KByteReader r{data, size};
  Hit2DMap head{};
  r.u16le(&head.head, "");
  r.u16le(&head.version, "");
  r.u16le(&head.mapId, "");
  r.u16le(&head.layerNum, "");
  if (r.why || !data) return refuse("%u bytes, shorter than its header", size);
  if (head.version != HIT2D_VERSION) return refuse("version %u, not %u", head.version, HIT2D_VERSION);
  if (head.layerNum == 0 || head.layerNum > HIT2D_LAYER_MAX)
    return refuse("%u layers, not 1 to %u", head.layerNum, HIT2D_LAYER_MAX);
  // Every size is summed wide and checked against the file before anything is allocated by it.
  u64 need = HIT2D_HEADER_SIZE + u64(HIT2D_LAYER_SIZE) * head.layerNum;
  if (size < need) return refuse("%u bytes, %llu needed for %u layers", size, (unsigned long long)need, head.layerNum);
  for (u16 i = 0; i < head.layerNum; ++i) {
    Hit2DLayer& l = head.layer[i];
    r.u32le(&l.head, "");
    r.u16le(&l.width, "");
    r.u16le(&l.height, "");
    r.s16le(&l.xOrigin, "");
    r.s16le(&l.floor, "");
    r.s16le(&l.zOrigin, "");
    r.u16le(&l.tail, "");
    if (l.width == 0 || l.height == 0) return refuse("layer %u is %u x %u cells", i, l.width, l.height);
    need += u64(HIT2D_CELL_SIZE) * l.width * l.height;
  }
  if (r.why || size < need)
    return refuse("%u bytes, %llu needed for the cells", size, (unsigned long long)need);

  auto* map = static_cast<Hit2DMap*>(custom_calloc(1, sizeof(Hit2DMap), MEM_CATEGORY_GAME, "k_world", __LINE__));
  if (!map) return refuse("%s", "no memory for the map");
  *map = head;
  for (u16 i = 0; i < head.layerNum; ++i) {
    // This cannot wrap, nor can the byte count below: width x height x 16 was part of the sum that
    // fitted in the 32-bit file size.
    const u32 n = u32(head.layer[i].width) * head.layer[i].height;
    auto* cells = static_cast<Hit2DCell*>(custom_malloc(n * HIT2D_CELL_SIZE, MEM_CATEGORY_GAME, "k_world", __LINE__));
    if (!cells) {
      // The copied head left null in the layers not reached yet, so the partly filled map can go
      // through the normal delete.
      k_deleteHit2D(map);
      return refuse("no memory for layer %u", i);
    }
    map->cell[i] = cells;
    for (u32 c = 0; c < n; ++c) {
      r.u32le(&cells[c].type, "");
      r.u32le(&cells[c].param, "");
      r.u32le(&cells[c].door, "");
      r.f32le(&cells[c].height, "");
    }
  }
  if (r.why) {  // cannot happen after the size check; kept so that no partial map ever leaves here
    k_deleteHit2D(map);
    return refuse("%s", "cut off in its cells");
  }
  return map;
#undef refuse
}

Hit2DMap* k_loadHit2D(const char* path, const char* pack) {
  const char* member = std::strrchr(path, '/');
  member = member ? member + 1 : path;
  u32 size = 0;
  const u8* data = H_NameToPtrCDvd(path, &size);
  if (!data) {
    std::fprintf(stderr, "vost: dungeon: %s: %s: not in the pack\n", pack ? pack : path, member);
    return nullptr;
  }
  char why[96] = "";
  Hit2DMap* map = k_decodeHit2D(data, size, why, sizeof why);
  if (!map) std::fprintf(stderr, "vost: dungeon: %s: %s: %s\n", pack ? pack : path, member, why);
  return map;
}

void k_deleteHit2D(Hit2DMap* map) {
  if (!map) return;
  for (Hit2DCell*& c : map->cell) {
    if (c) custom_free(c);
    c = nullptr;
  }
  custom_free(map);
}

// ---- cells ----

namespace {

const Hit2DLayer* layer_of(const Hit2DMap* map, u16 layer) {
  if (!map || layer >= map->layerNum || layer >= HIT2D_LAYER_MAX || !map->cell[layer]) return nullptr;
  return &map->layer[layer];
}

Hit2DCell* cell_of(Hit2DMap* map, u16 layer, u16 x, u16 y) {
  const Hit2DLayer* l = layer_of(map, layer);
  if (!l || x >= l->width || y >= l->height) return nullptr;
  // Rows lie one after another: in a layer 10 wide, cell (3, 2) is entry 2 * 10 + 3 = 23.
  return &map->cell[layer][u32(y) * l->width + x];
}

bool is_link(const Hit2DCell* c) { return (c->type & HIT2D_LINK) && !(c->type & HIT2D_CLIMB); }

}  // namespace

Hit2DCell* k_hit2dGetHitCell(u16 layer, u16 x, u16 y) { return cell_of(k_getDngWk()->hit2d, layer, x, y); }

s32 k_hit2d2V3d(RwV3d* out, u16 layer, u16 x, u16 y) {
  Hit2DMap* map = k_getDngWk()->hit2d;
  // Script words pass cells from their text: one outside the layer has no position.
  const Hit2DCell* c = cell_of(map, layer, x, y);
  if (!c) return 0;
  const Hit2DLayer& l = map->layer[layer];
  // The layer's origin is in cells: with xOrigin -5, cell x 7 lies at 2.0 * (7 - 5) = 4.0.
  out->x = 2.0f * f32(s32(x) + l.xOrigin);
  out->y = c->height;
  out->z = 2.0f * f32(s32(y) + l.zOrigin);
  return 1;
}

s32 k_v3d2Hit2d(RwV3d* pos, u16* layer, u16* x, u16* y) {
  Hit2DMap* map = k_getDngWk()->hit2d;
  f32 best = 1000.0f, bestFloor = 1000.0f;
  bool found = false;
  u16 fl = 0, fx = 0, fy = 0;
  if (map) {
    for (u16 i = 0; i < map->layerNum && i < HIT2D_LAYER_MAX; ++i) {
      const Hit2DLayer& l = map->layer[i];
      const f32 xmin = 2.0f * f32(l.xOrigin) - 1.0f;
      const f32 zmin = 2.0f * f32(l.zOrigin) - 1.0f;
      const f32 xmax = xmin + 2.0f * f32(s32(l.width) - 1) + 1.0f;
      const f32 zmax = zmin + 2.0f * f32(s32(l.height) - 1) + 1.0f;
      if (!(pos->x >= xmin && pos->x <= xmax && pos->z >= zmin && pos->z <= zmax)) continue;
      // Half the distance from the grid's edge is the cell: with xOrigin 0 the edge is at -1.0, so
      // x 3.5 gives 4.5 / 2 = 2.25, cell 2, whose centre is 4.0.
      const s32 cx = s32(std::trunc(k_roundNumberF(pos->x - xmin) / 2.0f));
      const s32 cy = s32(std::trunc(k_roundNumberF(pos->z - zmin) / 2.0f));
      const Hit2DCell* c = cell_of(map, i, u16(cx), u16(cy));
      if (!c) continue;
      // The cell must lie at or under the position, with 0.0005 allowed for rounding. Special
      // cells and links are no floor to land on.
      if (pos->y + 0.0005f < c->height || (c->type & HIT2D_SPECIAL) || is_link(c)) continue;
      const f32 d = k_roundNumberF(pos->y - c->height);
      const f32 f = 2.0f * f32(l.floor) - 1.0f;
      // The nearest floor below wins; at equal distance the layer with the lower floor level, or
      // the later one if those are equal too. The caller's own layer is left out, so *layer must
      // be set before the call; it is overwritten only after the loop.
      if (i != *layer && (d < best || (d <= best && f <= bestFloor))) {
        fl = i, fx = u16(cx), fy = u16(cy);
        best = d, bestFloor = f;
        found = true;
      }
    }
  }
  if (!found) {
    *layer = *x = *y = 0;
    return 0;
  }
  *layer = fl, *x = fx, *y = fy;
  pos->x = 2.0f * f32(s32(fx) + map->layer[fl].xOrigin);
  pos->z = 2.0f * f32(s32(fy) + map->layer[fl].zOrigin);
  return 1;
}

// The cell is moved in place. A step left from x 0 wraps to 65535, which is outside any width, so
// the lookup gives null and the walk stops with the coordinates left off the grid.
void k_hit2dGetRelativePos(s32 dir, s32 count, u16* layer, u16* x, u16* y) {
  for (s32 i = 0; i < count; ++i) {
    switch (dir) {
      case 3: *x = u16(*x + 1); break;
      case 2: *y = u16(*y + 1); break;
      case 1: *x = u16(*x - 1); break;
      case 0: *y = u16(*y - 1); break;
      default: break;
    }
    const Hit2DCell* c = k_hit2dGetHitCell(*layer, *x, *y);
    if (!c) return;
    // A parameter of 0x00020503 leads to layer 2, y 5, x 3, and the next step goes on from there.
    // The target itself is not tested for being another link.
    if (is_link(c)) {
      *layer = u16((c->param >> 16) & 0xF);
      *y = u16((c->param >> 8) & 0xFF);
      *x = u16(c->param & 0xFF);
    }
  }
}

// Direction 2 tests bit 30, so the word 0x40000000 allows only that one; a direction outside 0-3
// gives 0.
s32 k_diffDir(u32 word, s32 dir) { return dir >= 0 && dir < 4 && ((word >> (28 + dir)) & 1u) ? 1 : 0; }

Hit2DCell* k_hit2dGetAroundCell(u16 layer, u16 x, u16 y) {
  const s32 around[3][2] = {{-1, 0}, {1, 0}, {0, -1}};
  for (const auto& d : around) {
    Hit2DCell* c = k_hit2dGetHitCell(layer, u16(x + d[0]), u16(y + d[1]));
    if (!c) continue;
    const bool solid = (c->type & HIT2D_SPECIAL) && ((c->param >> 24) & 0xF) == 0;
    if (!solid && !(c->type & HIT2D_DROP)) return c;
  }
  // Tried last and untested, so the result may be solid, a drop, or null at the grid's edge.
  return k_hit2dGetHitCell(layer, x, u16(y + 1));
}

// ---- the type search ----

namespace {

struct SearchWork {
  u32 mask;
  u16 resMap, resLmap, resX, resY;
  f32 resPos[3];
  Hit2DCell* resCell;
  u16 layer, x, y;  // the cursor: the next cell to look at
};

void search_dell(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

SearchWork* search_work(ProcessRecord* p) { return p ? static_cast<SearchWork*>(p->data) : nullptr; }

}  // namespace

ProcessRecord* k_hit2dSearchHitTypeCell(ProcessRecord* parent, u32 mask) {
  auto* w = static_cast<SearchWork*>(custom_calloc(1, sizeof(SearchWork), MEM_CATEGORY_GAME, "k_hit2d", __LINE__));
  if (!w) return nullptr;
  w->mask = mask;
  // The process has no function of its own, so the search moves only when k_hit2dSearch is called.
  // If registering fails, the work is still this function's to free.
  ProcessRecord* p = regProcess__(parent, 10, "search cellType", nullptr, search_dell, w);
  if (!p) custom_free(w);
  return p;
}

s32 k_hit2dSearch(ProcessRecord* search) {
  SearchWork* w = search_work(search);
  if (!w) return 0;
  Hit2DMap* map = k_getDngWk()->hit2d;
  // The cursor is kept as a cell, not a pointer, so a map replaced meanwhile is walked safely.
  while (map && w->layer < map->layerNum && w->layer < HIT2D_LAYER_MAX) {
    const Hit2DLayer& l = map->layer[w->layer];
    if (w->y >= l.height) {
      ++w->layer;
      w->x = w->y = 0;
      continue;
    }
    Hit2DCell* c = cell_of(map, w->layer, w->x, w->y);
    const u16 lx = w->x, ly = w->y;
    // The cursor moves on before the cell is tested, so the next call starts behind a match
    // instead of finding it again.
    if (++w->x >= l.width) {
      w->x = 0;
      ++w->y;
    }
    if (!c || !(c->type & w->mask)) continue;
    w->resMap = map->mapId;
    w->resLmap = w->layer;
    w->resX = lx;
    w->resY = ly;
    w->resPos[0] = 2.0f * f32(l.xOrigin + s32(lx));
    w->resPos[1] = c->height;
    w->resPos[2] = 2.0f * f32(l.zOrigin + s32(ly));
    // The position and numbers are copies, but this points into the map's own cells and is good
    // only as long as that map.
    w->resCell = c;
    return 1;
  }
  // The process is killed here, so the caller must drop its pointer after a 0.
  killProcess(search);
  return 0;
}

u16 k_hit2dSearchResLmap(ProcessRecord* search) {
  SearchWork* w = search_work(search);
  return w ? w->resLmap : 0;
}
u16 k_hit2dSearchResX(ProcessRecord* search) {
  SearchWork* w = search_work(search);
  return w ? w->resX : 0;
}
u16 k_hit2dSearchResY(ProcessRecord* search) {
  SearchWork* w = search_work(search);
  return w ? w->resY : 0;
}
void k_hit2dSearchResV3d(RwV3d* out, ProcessRecord* search) {
  SearchWork* w = search_work(search);
  if (!w) return;
  out->x = w->resPos[0];
  out->y = w->resPos[1];
  out->z = w->resPos[2];
}
Hit2DCell* k_hit2dSearchResCell(ProcessRecord* search) {
  SearchWork* w = search_work(search);
  return w ? w->resCell : nullptr;
}

s32 k_hit2dSearchRopePost(u16 mapId, u16 layer, u16 x, u16 y) {
  // Map id in bits 20-31, layer in 16-19, y in 8-15, x in 0-7: map 0x12, layer 1, x 3, y 4 give
  // 0x01210403.
  const u32 key = u32(mapId & 0xFFF) << 20 | u32(layer & 15) << 16 | u32(y & 255) << 8 | u32(x & 255);
  const DngRopeState& rope = k_getDngWk()->rope;
  // A post word of 0 is no rope, not the cell (0, 0) of map 0.
  if (rope.startPost && key == rope.startPost) return 1;
  if (rope.endPost && key == rope.endPost) return 2;
  return 0;
}
