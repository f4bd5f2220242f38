// Enemy reach areas: from the hero's cell the floods list every cell from which an enemy, facing a
// given way, would reach it with an attack of the shape. Runs on the battle job thread inside a
// decision; it works on the caller's list only and never allocates.
#include <cstdio>
#include <cstdlib>

#include "battle/d_btlctl.h"
#include "battle/d_btlwk.h"
#include "battle/d_trnem.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"

s32 D_TRNEM_IsEnableAttackSearchCell(const BtlCellInfo* info) {
  // Floors but doors and drops; walls only where a broken-wall gate stands open.
  return D_BTLCTL_IsEnableSearchCell(info);
}

// The cell is matched on layer, x and y cut to 8 bits, the form the entries store. An entry that
// gains a facing loses its checked mark, so the running pass expands it again: bits 0x11 (facing
// 0, checked) plus facing 1 become 0x03. Its distance stays the one it was first added with, even
// when a later pass gets there by another route.
s32 D_TRNEM_AddArea(BtlEmAreaCell* list, s32* count, s32 lmap, s32 x, s32 y, s32 distance, s32 facing) {
  const u32 l = u32(lmap) & 0xFF, cx = u32(x) & 0xFF, cy = u32(y) & 0xFF;
  const u8 bit = u8(1u << (facing & 3));
  for (s32 i = 0; i < *count; ++i) {
    BtlEmAreaCell& e = list[i];
    if (e.lmap != l || e.x != cx || e.y != cy) continue;
    if (!(e.bits & bit)) e.bits = u8((e.bits | bit) & ~TRNEM_AREA_CHECKED);
    return 1;
  }
  if (*count >= TRNEM_AREA_MAX) return 0;
  list[(*count)++] = {l, cx, cy, bit, u8(distance)};
  return 1;
}

// The mark is set before the entry is handed out, which is what lets the loop in D_TRNEM_GetArea
// end. Within one pass only one facing is added, so an entry is expanded at most once per pass.
BtlEmAreaCell* D_TRNEM_GetCheckArea(BtlEmAreaCell* list, s32 count) {
  for (s32 i = 0; i < count; ++i)
    if (!(list[i].bits & TRNEM_AREA_CHECKED)) {
      list[i].bits |= TRNEM_AREA_CHECKED;
      return &list[i];
    }
  return nullptr;
}

s32 D_TRNEM_GetRefLJmp(s32 (*out)[3], s32 lmap, s32 x, s32 y) {
  u32 raw[3 * TRNEM_ALIAS_MAX];
  s32 k = 0;
  // Negative coordinates skip the lookup and come back as the single entry, so callers have at
  // least one alias to loop over.
  if (lmap >= 0 && x >= 0 && y >= 0) k = D_BTLWK_GetRefLJmp2(raw, TRNEM_ALIAS_MAX, lmap, x, y);
  if (k <= 0) {
    out[0][0] = lmap, out[0][1] = x, out[0][2] = y;
    return 1;
  }
  for (s32 i = 0; i < k; ++i) out[i][0] = s32(raw[3 * i]), out[i][1] = s32(raw[3 * i + 1]), out[i][2] = s32(raw[3 * i + 2]);
  return k;
}

s32 D_TRNEM_GetRefLJmp_Drop(s32 (*out)[3], s32 lmap, s32 x, s32 y) {
  s32 k = D_TRNEM_GetRefLJmp(out, lmap, x, y);
  const Hit2DMap* map = k_getDngWk()->hit2d;
  if (!map) return k;
  s32 gx = 0, gy = 0;
  D_BTLCTL_GetGlobalPos(&gx, &gy, lmap, x, y);
  for (s32 l = 0; l < map->layerNum && l < HIT2D_LAYER_MAX && k < TRNEM_ALIAS_MAX; ++l) {
    if (l == lmap) continue;
    // A global place becomes a cell of layer l by taking off that layer's origin: gx 12 with
    // xOrigin 10 gives lx 2. The range test has to come before the u16 casts, where a negative
    // value would wrap.
    const s32 lx = gx - map->layer[l].xOrigin, ly = gy - map->layer[l].zOrigin;
    if (lx < 0 || ly < 0 || lx >= map->layer[l].width || ly >= map->layer[l].height) continue;
    const Hit2DCell* c = k_hit2dGetHitCell(u16(l), u16(lx), u16(ly));
    if (!c || !(c->type & HIT2D_DROP)) continue;
    out[k][0] = l, out[k][1] = lx, out[k][2] = ly;
    ++k;
  }
  return k;
}

namespace {

// The settings of one D_TRNEM_GetArea call, passed to each helper. Only f and F change, once per
// pass; list and count point at the caller's storage, so entries added by a helper are seen at
// once by the loop that looks for unchecked ones.
struct Flood {
  BtlEmAreaCell* list;
  s32* count;
  s32 shape, max;
  s32 tgx, tgy;  // the target's global place
  s32 f, F;      // the pass's direction and the facing it gives
};

// The cell a step leads to, if it may take part in the search; its normal form out.
bool usable(s32 lmap, s32 x, s32 y, BtlCellInfo* info) {
  info->flags = 0;
  info->lmap = lmap, info->x = x, info->y = y;
  info->cell = nullptr;
  info->target = nullptr;
  D_BTLCTL_GetCellInfo(info, nullptr);
  return D_TRNEM_IsEnableAttackSearchCell(info) != 0;
}

// Side floods never cross back over the target's row or column.
bool side_ok(const Flood& g, s32 lmap, s32 x, s32 y, s32 s) {
  s32 gx = 0, gy = 0;
  D_BTLCTL_GetGlobalPos(&gx, &gy, lmap, x, y);
  // The offset from the target measured along s. It is taken at the cell stepped from, so 0 passes
  // and a cell level with the target may spread to both sides, while one at -1 may not step back
  // towards it.
  const s32 disp = BTL_DIR_X[s] != 0 ? (gx - g.tgx) * BTL_DIR_X[s] : (gy - g.tgy) * BTL_DIR_Y[s];
  return disp >= 0;
}

// The bounded shapes (3, 5): inside the square, and the distance is the larger offset.
bool bounded(const Flood& g, const BtlCellInfo& c, s32* distance) {
  s32 gx = 0, gy = 0;
  D_BTLCTL_GetGlobalPos(&gx, &gy, c.lmap, c.x, c.y);
  // With max 3, offsets (2,-3) give distance 3 and (4,0) is refused. This refusal is what ends the
  // floods of shapes 3 and 5, which have no distance test of their own in expand.
  const s32 ax = std::abs(gx - g.tgx), ay = std::abs(gy - g.tgy);
  if (ax > g.max || ay > g.max) return false;
  *distance = ax > ay ? ax : ay;
  return true;
}

void add_step(const Flood& g, s32 lmap, s32 x, s32 y, s32 s, s32 distance) {
  BtlCellInfo info{};
  if (!usable(lmap, x + BTL_DIR_X[s], y + BTL_DIR_Y[s], &info)) return;
  if (g.shape == 3 || g.shape == 5) {
    if (!bounded(g, info, &distance)) return;
  }
  D_TRNEM_AddArea(g.list, g.count, info.lmap, info.x, info.y, distance & 0xFF, g.F);
}

// Shape 1's side cell: kept only where the cell behind it, towards the target's side, is open too.
void add_band_side(const Flood& g, s32 lmap, s32 x, s32 y, s32 s, s32 distance) {
  BtlCellInfo side{};
  if (!usable(lmap, x + BTL_DIR_X[s], y + BTL_DIR_Y[s], &side)) return;
  s32 alias[TRNEM_ALIAS_MAX][3];
  const s32 n = D_TRNEM_GetRefLJmp(alias, side.lmap, side.x, side.y);
  // Each way into the side cell is tested, and a single blocked one rejects the cell.
  for (s32 i = 0; i < n; ++i) {
    BtlCellInfo behind{};
    if (!usable(alias[i][0], alias[i][1] + BTL_DIR_X[g.F], alias[i][2] + BTL_DIR_Y[g.F], &behind)) return;
  }
  D_TRNEM_AddArea(g.list, g.count, side.lmap, side.x, side.y, distance, g.F);
}

// Starts a pass with the cells next to the target, at distance 1, from each of its aliases. The
// shape picks the sides: 0 and 1 only f, 2 and 3 also left and right, 4 and 5 all four. Whatever
// the side, the facing stored is F.
void seed(const Flood& g, s32 lmap, s32 x, s32 y) {
  const s32 f = g.f, l = (f + 1) & 3, r = (f + 3) & 3;
  s32 alias[TRNEM_ALIAS_MAX][3];
  const s32 n = D_TRNEM_GetRefLJmp(alias, lmap, x, y);
  for (s32 i = 0; i < n; ++i) {
    const s32 al = alias[i][0], ax = alias[i][1], ay = alias[i][2];
    switch (g.shape) {
      case 0:
      case 1: add_step(g, al, ax, ay, f, 1); break;
      case 2:
      case 3:
        add_step(g, al, ax, ay, f, 1);
        add_step(g, al, ax, ay, l, 1);
        add_step(g, al, ax, ay, r, 1);
        break;
      case 4:
        add_step(g, al, ax, ay, f, 1);
        add_step(g, al, ax, ay, l, 1);
        add_step(g, al, ax, ay, r, 1);
        add_step(g, al, ax, ay, g.F, 1);
        break;
      default:
        add_step(g, al, ax, ay, f, 1);
        add_step(g, al, ax, ay, g.F, 1);
        add_step(g, al, ax, ay, l, 1);
        add_step(g, al, ax, ay, r, 1);
        break;
    }
  }
}

bool on_ray(const Flood& g, const BtlEmAreaCell& e) {
  s32 gx = 0, gy = 0;
  D_BTLCTL_GetGlobalPos(&gx, &gy, s32(e.lmap), s32(e.x), s32(e.y));
  // The cell must lie on the target's own line and strictly ahead in f. With f along +x and the
  // target at (5,5), (7,5) passes, but (7,6) and (3,5) do not.
  if (BTL_DIR_X[g.f] != 0) return gy == g.tgy && (gx - g.tgx) * BTL_DIR_X[g.f] > 0;
  return gx == g.tgx && (gy - g.tgy) * BTL_DIR_Y[g.f] > 0;
}

void expand(const Flood& g, const BtlEmAreaCell& e) {
  const s32 f = g.f, l = (f + 1) & 3, r = (f + 3) & 3;
  const s32 next = (e.distance + 1) & 0xFF;
  const bool at_max = e.distance == g.max;
  const s32 el = s32(e.lmap), ex = s32(e.x), ey = s32(e.y);
  switch (g.shape) {
    case 0:
    case 1:
    case 2: {
      // Shape 1 goes on at the maximum distance because the last cell of the ray still has to add
      // its two side cells, which take the ray cell's distance rather than the next one.
      if (g.shape != 1 && at_max) return;
      s32 alias[TRNEM_ALIAS_MAX][3];
      const s32 n = D_TRNEM_GetRefLJmp(alias, el, ex, ey);
      for (s32 i = 0; i < n; ++i) {
        const s32 al = alias[i][0], ax = alias[i][1], ay = alias[i][2];
        if (!at_max) add_step(g, al, ax, ay, f, next);
        if (g.shape == 2) {
          if (side_ok(g, al, ax, ay, l)) add_step(g, al, ax, ay, l, next);
          if (side_ok(g, al, ax, ay, r)) add_step(g, al, ax, ay, r, next);
        }
      }
      // Side cells are expanded too, but only along f. Without the ray test they would add side
      // cells of their own and the band would grow wider than three.
      if (g.shape == 1 && on_ray(g, e))
        for (s32 i = 0; i < n; ++i) {
          add_band_side(g, alias[i][0], alias[i][1], alias[i][2], l, e.distance);
          add_band_side(g, alias[i][0], alias[i][1], alias[i][2], r, e.distance);
        }
      return;
    }
    case 3:
      // The 0 is a placeholder: for this shape bounded replaces it with the larger offset from the
      // target.
      add_step(g, el, ex, ey, f, 0);
      if (side_ok(g, el, ex, ey, l)) add_step(g, el, ex, ey, l, 0);
      if (side_ok(g, el, ex, ey, r)) add_step(g, el, ex, ey, r, 0);
      return;
    default: {
      if (g.shape == 4 && at_max) return;
      const s32 dirs[4] = {f, g.F, l, r};
      for (const s32 s : dirs)
        if (side_ok(g, el, ex, ey, s)) add_step(g, el, ex, ey, s, next);
      return;
    }
  }
}

}  // namespace

// Runs four passes, one per direction f, each storing the opposite facing F: f 1 gives F 3. All
// entries are checked when a pass begins, so older cells are expanded again only if they gain the
// new facing. The checked bit is still set in the entries handed back, so a reader of the facings
// must mask it out.
void D_TRNEM_GetArea(BtlEmAreaCell* list, s32 lmap, s32 x, s32 y, s32 shape, s32 min, s32 max, s32* count) {
  *count = 0;
  if (shape < 0 || shape > 5) return;
  Flood g{list, count, shape, max, 0, 0, 0, 0};
  D_BTLCTL_GetGlobalPos(&g.tgx, &g.tgy, lmap, x, y);
  bool full = false;
  for (s32 f = 0; f < 4; ++f) {
    g.f = f;
    g.F = (f + 2) & 3;
    seed(g, lmap, x, y);
    while (BtlEmAreaCell* e = D_TRNEM_GetCheckArea(list, *count)) {
      const BtlEmAreaCell copy = *e;
      expand(g, copy);
    }
    full = full || *count >= TRNEM_AREA_MAX;
  }
  if (full) std::printf("trnem: area of shape %d round (%d,%d,%d) stops at %d cells.\n", shape, lmap, x, y, TRNEM_AREA_MAX);
  s32 k = 0;
  // Near cells are dropped only after the floods, since the farther ones are reached through them.
  // The list is packed in place, in order: with min 2, distances 1, 2, 3 leave 2, 3.
  for (s32 i = 0; i < *count; ++i)
    if (list[i].distance >= min) list[k++] = list[i];
  *count = k;
}
