// Palette quantiser.
#include "engine/core/rwpalquant.h"

#include <cstring>

#include "engine/core/rpmaterial.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"

// Reduces images to a palette of at most 256 colours and maps their pixels to it. Pixels are
// gathered in the leaves of a 16-way tree over the four channels; resolving adds the statistics up
// to the root, then gives each leaf its own entry or, with too many leaves, keeps splitting the
// colour box with the greatest variance. It leaves a palette index in the leaves, which matching
// reads by walking the same path. The calls go in the order init, add images, resolve, match,
// term. QuantDepth and splice are shared by every quantiser and must not change in between.
RwInt32 QuantDepth = 6;
// Spreads the bits of a channel value over nibbles, one bit each, with the highest bit in the
// lowest nibble. At depth 6, 33 (binary 100001) becomes 0x100001.
RwUInt64 splice[256];

namespace {

// Scales of the first and third channel relative to the second, whose scale is 1, so that squared
// distances weigh the channels differently. RepresentativeColor divides them out again.
constexpr RwReal kR = 0.5093697f;   // 0.299 / 0.587
constexpr RwReal kB = 0.19420783f;  // 0.114 / 0.587

// Packs the child number for each level into a nibble, root level lowest. At depth 6 the colour
// 255, 0, 0, 255 gives 0x999999: child 8 + 1 at every level.
RwUInt64 pathOf(const RwUInt8* c) {
  int s = 8 - QuantDepth;
  return splice[c[0] >> s] * 8 | splice[c[1] >> s] * 4 | splice[c[2] >> s] * 2 | splice[c[3] >> s];
}

OctNode* newNode(RwPalQuant* pq) {
  auto* n = static_cast<OctNode*>(RwFreeListAlloc(pq->nodeFreeList, 0x30411));
  // Free-list entries come uninitialised; the zeros give null children and empty statistics.
  if (n) std::memset(n, 0, sizeof(*n));
  return n;
}

void LeafAddPixel(RwPalQuant* pq, const RwUInt8* c, RwReal weight) {
  RwUInt64 path = pathOf(c);
  OctNode* n = pq->root;
  for (int l = 0; l < QuantDepth; ++l) {
    int k = int((path >> (4 * l)) & 0xF);
    if (!n->child[k]) {
      n->child[k] = newNode(pq);
      if (!n->child[k]) return;  // out of nodes: the pixel is left out
    }
    n = n->child[k];
  }
  // Keeps the low bits the tree does not resolve, 0 to 3 at depth 6. The leaf sums hold just these
  // offsets until LeafCalcStats adds the position of the leaf.
  int m = (1 << (8 - QuantDepth)) - 1;
  RwReal r = kR * RwReal(c[0] & m) / 255.0f, g = RwReal(c[1] & m) / 255.0f, b = kB * RwReal(c[2] & m) / 255.0f,
         a = RwReal(c[3] & m) / 255.0f;
  QuantStats& s = n->stats;
  s.weight += weight;
  s.r += weight * r;
  s.g += weight * g;
  s.b += weight * b;
  s.a += weight * a;
  // A raw sum of squares for now; LeafCalcStats turns it into the spread about the mean.
  s.var += weight * (r * r + g * g + b * b + a * a);
}

// Merges two sets. var is a weighted sum of squared deviations, so the distance between the two
// means adds to it: two pixels of weight 1 at 0 and 1 give 1 / (1 + 1) = 0.5. The result is built
// apart from dst, which may be one of the inputs.
void StatsAdd(QuantStats* dst, const QuantStats* a, const QuantStats* b) {
  RwReal var = a->var + b->var;
  if (a->weight > 0.0f && b->weight > 0.0f) {
    RwReal dr = a->r / a->weight - b->r / b->weight, dg = a->g / a->weight - b->g / b->weight,
           db = a->b / a->weight - b->b / b->weight, da = a->a / a->weight - b->a / b->weight;
    var += (dr * dr + dg * dg + db * db + da * da) / (1.0f / a->weight + 1.0f / b->weight);
  }
  QuantStats r{a->weight + b->weight, a->r + b->r, a->g + b->g, a->b + b->b, a->a + b->a, var};
  *dst = r;
}

// Reverse of StatsAdd: a is the whole, b a part of it, and the result describes the rest.
void StatsSub(QuantStats* dst, const QuantStats* a, const QuantStats* b) {
  QuantStats d{a->weight - b->weight, a->r - b->r, a->g - b->g, a->b - b->b, a->a - b->a, a->var - b->var};
  if (d.weight > 0.0f && b->weight > 0.0f) {
    RwReal dr = b->r / b->weight - d.r / d.weight, dg = b->g / b->weight - d.g / d.weight,
           db = b->b / b->weight - d.b / d.weight, da = b->a / b->weight - d.a / d.weight;
    d.var -= (dr * dr + dg * dg + db * db + da * da) / (1.0f / b->weight + 1.0f / d.weight);
  }
  *dst = d;
}

RwRGBA RepresentativeColor(const QuantStats* s) {
  if (!(s->weight > 0.0f)) return RwRGBA{0, 0, 0, 0};
  auto conv = [](RwReal v) {
    // The factor 255.99 lets 1.0 reach 255 without a separate rounding step; 0.5 gives 127.
    RwInt32 i = RwInt32(255.99f * v);
    return RwUInt8(i > 255 ? 255 : i < 0 ? 0 : i);
  };
  return RwRGBA{conv(s->r / s->weight / kR), conv(s->g / s->weight), conv(s->b / s->weight / kB),
                conv(s->a / s->weight)};
}

// Changes the leaf from raw sums to final values, so it must run once per leaf; a second run would
// add the base again. The variance can be taken first, from the offsets, because shifting all the
// colours of a leaf does not alter it.
void LeafCalcStats(OctNode* n, const RwInt32 base[4]) {
  QuantStats& s = n->stats;
  if (s.weight > 0.0f) {
    RwReal v = s.var - (s.r * s.r + s.g * s.g + s.b * s.b + s.a * s.a) / s.weight;
    // Rounding can push the difference slightly below zero.
    s.var = v < 0.0f ? 0.0f : v;
  } else {
    s.var = 0.0f;
  }
  s.r += s.weight * kR * RwReal(base[0]) / 255.0f;
  s.g += s.weight * RwReal(base[1]) / 255.0f;
  s.b += s.weight * kB * RwReal(base[2]) / 255.0f;
  s.a += s.weight * RwReal(base[3]) / 255.0f;
}

void CalcNodeWeights(OctNode* n, const RwInt32 base[4], int d) {
  if (d == 0) {
    LeafCalcStats(n, base);
    return;
  }
  n->stats = QuantStats{0, 0, 0, 0, 0, 0};
  n->index = 0;
  // Places the child bit in 8-bit channel units: at depth 6 the root's children differ by 1 << 7 =
  // 128 and the last level by 1 << 2 = 4.
  int shift = d - 1 + 8 - QuantDepth;
  for (int c = 0; c < 16; ++c) {
    if (!n->child[c]) continue;
    RwInt32 cb[4] = {RwInt32(RwUInt8(base[0] + (((c >> 3) & 1) << shift))),
                     RwInt32(RwUInt8(base[1] + (((c >> 2) & 1) << shift))),
                     RwInt32(RwUInt8(base[2] + (((c >> 1) & 1) << shift))), RwInt32(RwUInt8(base[3] + ((c & 1) << shift)))};
    CalcNodeWeights(n->child[c], cb, d - 1);
    StatsAdd(&n->stats, &n->stats, &n->child[c]->stats);
  }
}

RwInt32 CountLeafs(const OctNode* n, int d) {
  if (!n) return 0;
  if (d == 0) return 1;
  RwInt32 k = 0;
  for (int c = 0; c < 16; ++c) k += CountLeafs(n->child[c], d - 1);
  return k;
}

// Gives each leaf the next free index and its own mean colour. The caller has checked that the
// leaves fit the palette.
void ExtractNodes(OctNode* n, int d, RwRGBA* palette, RwInt32* next) {
  if (!n) return;
  if (d == 0) {
    n->index = RwUInt8(*next);
    palette[*next] = RepresentativeColor(&n->stats);
    ++*next;
    return;
  }
  for (int c = 0; c < 16; ++c) ExtractNodes(n->child[c], d - 1, palette, next);
}

// Works in tree units, 0 to 63 at depth 6, and so lacks the extra shift used in CalcNodeWeights.
// The boxes use the same units.
inline void childOrigin(const RwInt32 o[4], int c, int d, RwInt32 out[4]) {
  int s = d - 1;
  out[0] = o[0] + (((c >> 3) & 1) << s);
  out[1] = o[1] + (((c >> 2) & 1) << s);
  out[2] = o[2] + (((c >> 1) & 1) << s);
  out[3] = o[3] + ((c & 1) << s);
}

// Nodes and boxes include their lower bound and exclude their upper one, so two that merely touch
// do not intersect.
bool intersects(const RwInt32 o[4], int d, const QuantBox* box) {
  for (int k = 0; k < 4; ++k)
    if (!(o[k] < box->max[k] && o[k] + (1 << d) > box->min[k])) return false;
  return true;
}

bool inside(const RwInt32 o[4], int d, const QuantBox* box) {
  for (int k = 0; k < 4; ++k)
    if (!(o[k] >= box->min[k] && o[k] + (1 << d) <= box->max[k])) return false;
  return true;
}

void addvolume(const OctNode* n, const RwInt32 o[4], int d, const QuantBox* box, QuantStats* s) {
  if (!n || !intersects(o, d, box)) return;
  // A node wholly inside the box adds its stored total, which saves visiting the subtree and needs
  // CalcNodeWeights to have run.
  if (inside(o, d, box)) {
    StatsAdd(s, s, &n->stats);
    return;
  }
  if (d == 0) return;
  for (int c = 0; c < 16; ++c) {
    RwInt32 co[4];
    childOrigin(o, c, d, co);
    addvolume(n->child[c], co, d - 1, box, s);
  }
}

// Goes down to the leaves even when a node lies inside the box, because GetIndex reads the index
// there.
void assignindex(OctNode* n, const RwInt32 o[4], int d, const QuantBox* box, RwUInt8 index) {
  if (!n || !intersects(o, d, box)) return;
  if (d == 0) {
    n->index = index;
    return;
  }
  for (int c = 0; c < 16; ++c) {
    RwInt32 co[4];
    childOrigin(o, c, d, co);
    assignindex(n->child[c], co, d - 1, box, index);
  }
}

void boxStats(const RwPalQuant* pq, const QuantBox* box, QuantStats* s) {
  *s = QuantStats{0, 0, 0, 0, 0, 0};
  static const RwInt32 origin[4] = {0, 0, 0, 0};
  addvolume(pq->root, origin, QuantDepth, box, s);
}

// Bisects one axis instead of trying every position, at most 6 tries for a width of 64. It moves
// on into the half with the larger variance, or away from an empty half. pos is written only when
// a cut beats the uncut variance, so the caller's -1 otherwise remains.
RwReal FindBestCut(const RwPalQuant* pq, const QuantBox* box, int axis, const QuantStats* stats, RwInt32* pos) {
  RwReal best = stats->var;
  RwInt32 lo = box->min[axis], hi = box->max[axis];
  while (hi - lo >= 2) {
    RwInt32 mid = lo + (hi - lo) / 2;
    QuantBox lowerBox = *box;
    lowerBox.max[axis] = mid;
    QuantStats lower, upper;
    boxStats(pq, &lowerBox, &lower);
    // Gets the upper half by subtraction, which saves a second walk of the tree.
    StatsSub(&upper, stats, &lower);
    if (lower.weight == 0.0f) {
      lo = mid;
    } else if (upper.weight == 0.0f) {
      hi = mid;
    } else {
      RwReal total = lower.var + upper.var;
      if (total < best) {
        best = total;
        *pos = mid;
      }
      if (lower.var < upper.var) lo = mid;
      else hi = mid;
    }
  }
  return best;
}

// Cuts at the best of the four axes; on a tie the earlier axis wins. box keeps the lower part and
// newBox gets the upper one. On false neither box is changed.
bool nCut(const RwPalQuant* pq, const QuantStats* stats, QuantBox* box, QuantBox* newBox) {
  RwReal bestVal = 0.0f;
  int bestAxis = -1;
  RwInt32 bestPos = 0;
  for (int axis = 0; axis < 4; ++axis) {
    RwInt32 pos = -1;
    RwReal v = FindBestCut(pq, box, axis, stats, &pos);
    if (bestAxis < 0 || v < bestVal) {
      bestVal = v;
      bestAxis = axis;
      bestPos = pos;
    }
  }
  if (!(bestVal < stats->var) || bestPos < 0) return false;
  *newBox = *box;
  newBox->min[bestAxis] = bestPos;
  box->max[bestAxis] = bestPos;
  return true;
}

RwUInt8 GetIndex(const OctNode* root, const RwUInt8* c) {
  RwUInt64 path = pathOf(c);
  const OctNode* n = root;
  for (int l = 0; l < QuantDepth && n; ++l) n = n->child[(path >> (4 * l)) & 0xF];
  // A colour that was never added has no leaf: it maps to entry 0.
  return n ? n->index : 0;
}

void DeleteOctTree(RwPalQuant* pq, OctNode* n) {
  if (!n) return;
  // Children go first: freeing n may release the block that holds it, after which its child
  // pointers cannot be read.
  for (int c = 0; c < 16; ++c) DeleteOctTree(pq, n->child[c]);
  RwFreeListFree(pq->nodeFreeList, n);
}

}  // namespace

RwBool RwPalQuantInit(RwPalQuant* pq) {
  int maxv = 1 << QuantDepth;
  for (int v = 0; v < 256; ++v) {
    RwUInt64 w = 0;
    if (v < maxv)
      for (int k = 0; k < QuantDepth; ++k)
        if (v & (1 << k)) w |= RwUInt64(1) << (4 * (QuantDepth - 1 - k));
    splice[v] = w;
  }
  pq->nodeFreeList = RwFreeListCreate(sizeof(OctNode), 1024, 4, 0x30411);
  if (!pq->nodeFreeList) return FALSE;
  pq->root = newNode(pq);
  if (!pq->root) {
    RwFreeListDestroy(pq->nodeFreeList);
    pq->nodeFreeList = nullptr;
    return FALSE;
  }
  return TRUE;
}

// Takes 32-bit pixels, or 4- and 8-bit ones through a palette with 4 bytes per colour; other
// images add nothing. A 4-bit source has one pixel per byte, in the low nibble.
void RwPalQuantAddImage(RwPalQuant* pq, const RwImage* img, RwReal weight) {
  if (!img->cpPixels) return;
  for (RwInt32 y = 0; y < img->height; ++y) {
    const RwUInt8* row = img->cpPixels + size_t(y) * img->stride;
    for (RwInt32 x = 0; x < img->width; ++x) {
      if (img->depth == 32) LeafAddPixel(pq, row + x * 4, weight);
      else if ((img->depth == 4 || img->depth == 8) && img->palette)
        LeafAddPixel(pq, img->palette + (row[x] & (img->depth == 4 ? 0x0F : 0xFF)) * 4, weight);
    }
  }
}

RwInt32 RwPalQuantResolvePalette(RwRGBA* palette, RwInt32 maxcols, RwPalQuant* pq) {
  static const RwInt32 zero[4] = {0, 0, 0, 0};
  // Indices are stored in bytes, so 256 entries is the limit.
  if (maxcols > 256) maxcols = 256;
  if (maxcols < 1) return 0;
  CalcNodeWeights(pq->root, zero, QuantDepth);
  // Splitting may stop early, and the entries it does not reach stay zero.
  for (RwInt32 i = 0; i < maxcols; ++i) palette[i] = RwRGBA{0, 0, 0, 0};
  RwInt32 leaves = CountLeafs(pq->root, QuantDepth);
  if (leaves <= maxcols) {
    RwInt32 next = 0;
    ExtractNodes(pq->root, QuantDepth, palette, &next);
    return leaves;
  }
  RwInt32 full = 1 << QuantDepth;
  pq->boxes[0] = QuantBox{{0, 0, 0, 0}, {full, full, full, full}};
  boxStats(pq, &pq->boxes[0], &pq->boxStats[0].stats);
  pq->scores[0] = pq->boxStats[0].stats.var;
  RwInt32 n = 1;
  while (n < maxcols) {
    RwInt32 pick = -1;
    RwReal best = 0.0f;
    for (RwInt32 i = 0; i < n; ++i)
      if (pq->scores[i] > best) {
        best = pq->scores[i];
        pick = i;
      }
    // No box has any variance left to split.
    if (pick < 0) break;
    if (nCut(pq, &pq->boxStats[pick].stats, &pq->boxes[pick], &pq->boxes[n])) {
      boxStats(pq, &pq->boxes[pick], &pq->boxStats[pick].stats);
      boxStats(pq, &pq->boxes[n], &pq->boxStats[n].stats);
      pq->scores[pick] = pq->boxStats[pick].stats.var;
      pq->scores[n] = pq->boxStats[n].stats.var;
      ++n;
    } else {
      // A box that no cut improves is taken out of the running, so the loop cannot pick it
      // forever.
      pq->scores[pick] = 0.0f;
    }
  }
  for (RwInt32 i = 0; i < n; ++i) {
    assignindex(pq->root, zero, QuantDepth, &pq->boxes[i], RwUInt8(i));
    palette[i] = RepresentativeColor(&pq->boxStats[i].stats);
  }
  return maxcols;
}

void RwPalQuantMatchImage(RwUInt8* dst, RwInt32 dstStride, RwInt32 dstDepth, RwBool packed, RwPalQuant* pq,
                          const RwImage* img) {
  if (!img->cpPixels) return;
  for (RwInt32 y = 0; y < img->height; ++y) {
    const RwUInt8* row = img->cpPixels + size_t(y) * img->stride;
    RwUInt8* out = dst + size_t(y) * dstStride;
    for (RwInt32 x = 0; x < img->width; ++x) {
      const RwUInt8* c;
      if (img->depth == 32) c = row + x * 4;
      else if ((img->depth == 4 || img->depth == 8) && img->palette) c = img->palette + (row[x] & (img->depth == 4 ? 0x0F : 0xFF)) * 4;
      else return;
      RwUInt8 idx = GetIndex(pq->root, c);
      if (dstDepth == 4 && packed) {
        RwUInt8& b = out[x >> 1];
        // Even pixels go to the low nibble, odd ones to the high, and the other half is kept:
        // indices 3 and 10 give 0xA3.
        b = (x & 1) ? RwUInt8((b & 0x0F) | (idx << 4)) : RwUInt8((b & 0xF0) | (idx & 0x0F));
      } else {
        out[x] = idx;
      }
    }
  }
}

void RwPalQuantTerm(RwPalQuant* pq) {
  // The nodes are freed one by one before the list, since in plain allocation mode destroying the
  // list would not release them. The cleared pointers make a repeated call do nothing.
  DeleteOctTree(pq, pq->root);
  pq->root = nullptr;
  if (pq->nodeFreeList) RwFreeListDestroy(pq->nodeFreeList);
  pq->nodeFreeList = nullptr;
}
