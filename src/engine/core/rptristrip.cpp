// Polygon sorting, triangle lists and triangle strips for mesh building.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "engine/core/rpmesh.h"
#include "engine/core/rwerror.h"

// Turns a build mesh into a finished mesh header, either as a triangle list or as one strip per
// run of equal material. _rpMeshOptimise is the entry: both routes sort pointers to the triangles
// with SortPolygons, cut the order into material runs, and pack header, meshes and indices into
// one block. The strip route links the triangles of a run through shared edges, grows strips from
// the triangles with the fewest open neighbours, then joins them with degenerate triangles.
// StripWork holds the state of one run, and the strips come from a free list that exists for one
// call.
RpMeshHeader rpMeshopEmptyHeader = {0, 0, 0, 0, 0};

// ---------------------------------------------------------------- sorting

static bool translucent(const RpMaterial* m) {
  if (m->color.alpha != 255) return true;
  if (m->texture && m->texture->raster) {
    RwInt32 f = RwRasterGetFormat(m->texture->raster) & 0xF00;
    if (f == 0x100 || f == 0x300 || f == 0x500) return true;
  }
  return false;
}

int SortPolygons(const void* pa, const void* pb) {
  const RpBuildMeshTriangle* a = *static_cast<RpBuildMeshTriangle* const*>(pa);
  const RpBuildMeshTriangle* b = *static_cast<RpBuildMeshTriangle* const*>(pb);
  if (a->material == b->material) return 0;
  // Sums weighted tests so that the sign of the difference follows the most significant field that
  // differs: translucency, then raster, pipeline, texture and material index. An opaque triangle
  // with raster 2 against a translucent one with raster 1 gives 8 - 16 = -8, so the opaque one
  // sorts first.
  auto key = [](const RpBuildMeshTriangle* x, const RpBuildMeshTriangle* y) {
    return (translucent(x->material) ? 16 : 0) + (x->rasterIndex > y->rasterIndex ? 8 : 0) +
           (x->pipelineIndex > y->pipelineIndex ? 4 : 0) + (x->textureIndex > y->textureIndex ? 2 : 0) +
           (x->matIndex > y->matIndex ? 1 : 0);
  };
  return key(a, b) - key(b, a);
}

static RpBuildMeshTriangle** sortedTriangles(RpBuildMesh* bm) {
  auto** p = static_cast<RpBuildMeshTriangle**>(RwMalloc(sizeof(void*) * bm->numTriangles, 0x10502));
  if (!p) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  for (RwUInt32 i = 0; i < bm->numTriangles; ++i) p[i] = bm->meshTriangles + i;
  // Triangles of one material keep the order they were added in: a C library's qsort may leave them
  // in any order, and one that changed between versions would change what a mesh draws first.
  std::stable_sort(p, p + bm->numTriangles,
                   [](const RpBuildMeshTriangle* a, const RpBuildMeshTriangle* b) { return SortPolygons(&a, &b) < 0; });
  return p;
}

// ---------------------------------------------------------------- triangle lists

RpMesh* SortPolygonsInTriListMesh(RpMesh* mesh, RpMeshHeader*, void*) {
  RwUInt32 n = mesh->numIndices / 3 * 3;
  if (n == 0) return mesh;
  RwUInt32 maxIndex = 0;
  for (RwUInt32 i = 0; i < n; ++i)
    if (mesh->indices[i] > maxIndex) maxIndex = mesh->indices[i];
  // One bit per vertex up to the highest used: index 31 needs one word, index 32 needs two.
  RwUInt32 words = maxIndex / 32 + 1;
  auto* bits = static_cast<RwUInt32*>(RwMalloc(words * 4, 0x10502));
  auto* copy = static_cast<RwUInt16*>(RwMalloc(n * 2, 0x10502));
  if (!bits || !copy) {
    if (bits) RwFree(bits);
    if (copy) RwFree(copy);
    // The new order is optional, so without scratch memory the mesh stays as it was. Returning
    // null instead would stop the walk in _rpTriListMeshGenerate.
    return mesh;
  }
  std::memcpy(copy, mesh->indices, n * 2);
  RwUInt32 out = 0;
  auto isSet = [bits](RwUInt16 v) { return (bits[v >> 5] >> (v & 31)) & 1; };
  auto set = [bits](RwUInt16 v) { bits[v >> 5] |= 1u << (v & 31); };
  // Each pass emits triangles that have no vertex in common with those already emitted in it. From
  // (0,1,2), (2,1,3), (4,5,6) the first pass takes the first and third, and the second pass takes
  // (2,1,3).
  while (out < n) {
    std::memset(bits, 0, words * 4);
    for (RwUInt32 t = 0; t < n; t += 3) {
      RwUInt16* tri = copy + t;
      if ((tri[0] & tri[1] & tri[2]) == 0xFFFF) continue;
      if (isSet(tri[0]) || isSet(tri[1]) || isSet(tri[2])) continue;
      set(tri[0]);
      set(tri[1]);
      set(tri[2]);
      std::memcpy(mesh->indices + out, tri, 6);
      out += 3;
      // Marks the copy as emitted. The AND test above needs 0xFFFF in all three corners, so one
      // such corner does not skip a triangle.
      tri[0] = tri[1] = tri[2] = 0xFFFF;
    }
  }
  RwFree(bits);
  RwFree(copy);
  return mesh;
}

RpMeshHeader* _rpTriListMeshGenerate(RpBuildMesh* bm, void*) {
  RpBuildMeshTriangle** tris = sortedTriangles(bm);
  if (!tris) return nullptr;
  RwUInt32 n = bm->numTriangles;
  // Runs are counted first because the index area starts right after the mesh array. bm needs at
  // least one triangle, as tris[0] is read below; _rpMeshOptimise filters out the empty case.
  RwUInt32 runs = 1;
  for (RwUInt32 i = 1; i < n; ++i)
    if (tris[i]->material != tris[i - 1]->material) ++runs;
  RwUInt32 bytes = sizeof(RpMeshHeader) + runs * sizeof(RpMesh) + n * 3 * 2;
  RpMeshHeader* h = _rpMeshHeaderCreate(bytes);
  if (!h) {
    rwErrorRecord(E_RW_NOMEM);
    RwFree(tris);
    return nullptr;
  }
  h->flags = 0;
  h->numMeshes = 0;
  h->serialNum = _rpMeshGetNextSerialNumber();
  h->totalIndicesInMesh = n * 3;
  h->firstMeshOffset = 0;
  RpMesh* meshes = rpMeshHeaderGetMeshes(h);
  auto* idx = reinterpret_cast<RwUInt16*>(meshes + runs);
  RpMesh* cur = meshes;
  cur->indices = idx;
  cur->numIndices = 0;
  cur->material = tris[0]->material;
  h->numMeshes = 1;
  for (RwUInt32 i = 0; i < n; ++i) {
    if (tris[i]->material != cur->material) {
      RwUInt16* at = cur->indices + cur->numIndices;
      ++cur;
      cur->indices = at;
      cur->numIndices = 0;
      cur->material = tris[i]->material;
      ++h->numMeshes;
    }
    std::memcpy(cur->indices + cur->numIndices, tris[i]->vertIndex, 6);
    cur->numIndices += 3;
  }
  _rpMeshHeaderForAllMeshes(h, SortPolygonsInTriListMesh, nullptr);
  RwFree(tris);
  return h;
}

// ---------------------------------------------------------------- strips

namespace {

constexpr RwInt32 NONE = -1;

// An edge stored in the direction its first user winds it. A neighbour with the same winding meets
// it in the opposite direction and becomes the sharer; NONE there means a border.
struct TriStripEdge {
  RwUInt16 v[2];
  RwInt32 owner;
  RwInt32 sharer;
  RwInt32 bucketNext;  // edges of the same hash bucket, newest first
};

// Per-triangle record, indexed like tris. count starts as the number of shared edges and drops as
// neighbours are used. next and prev link the entry into the bin that count selects, so count must
// not change while the entry is linked.
struct TriStripBinEntry {
  RwUInt32 tri;
  RwInt32 edge[3];
  RwInt32 next, prev;
  RwUInt32 used;
  RwUInt8 count;
};

struct Strip {
  RwUInt16* indices;
  RwUInt32 length;
  RwUInt32 capacity;
  Strip* next;
};

struct StripWork {
  const RpBuildMeshTriangle* const* tris;
  TriStripBinEntry* entries;
  TriStripEdge* edges;
  RwInt32 numEdges;
  RwInt32* buckets;
  RwUInt32 bucketMask;
  RwInt32 bins[4];
};

inline RwUInt32 hashPair(RwUInt16 a, RwUInt16 b) { return (RwUInt32(a) * 0x9E3779B1u) ^ (RwUInt32(b) * 0x85EBCA77u); }

// The edge list is searched from the most recently created edge for one met in the opposite
// direction and not yet shared; the hash buckets keep that order per vertex pair.
RwInt32 TriStripAddEdge(StripWork* w, RwInt32 entry, RwUInt16 a, RwUInt16 b) {
  RwUInt32 hb = hashPair(b, a) & w->bucketMask;
  for (RwInt32 e = w->buckets[hb]; e != NONE; e = w->edges[e].bucketNext) {
    TriStripEdge& ed = w->edges[e];
    // An edge already shared is passed over, so with no other match a third triangle on the same
    // vertex pair gets an edge of its own.
    if (ed.v[0] == b && ed.v[1] == a && ed.sharer == NONE) {
      ed.sharer = entry;
      ++w->entries[ed.owner].count;
      ++w->entries[entry].count;
      return e;
    }
  }
  RwInt32 e = w->numEdges++;
  TriStripEdge& ed = w->edges[e];
  ed.v[0] = a;
  ed.v[1] = b;
  ed.owner = entry;
  ed.sharer = NONE;
  RwUInt32 h = hashPair(a, b) & w->bucketMask;
  ed.bucketNext = w->buckets[h];
  w->buckets[h] = e;
  return e;
}

inline RwInt32 binOf(const TriStripBinEntry& e) { return e.count > 3 ? 3 : e.count; }

// Finds the list head through the current count, so it must run before count changes.
void binUnlink(StripWork* w, RwInt32 i) {
  TriStripBinEntry& e = w->entries[i];
  RwInt32 b = binOf(e);
  if (e.prev == NONE) w->bins[b] = e.next;
  else w->entries[e.prev].next = e.next;
  if (e.next != NONE) w->entries[e.next].prev = e.prev;
  e.next = e.prev = NONE;
}

void binPush(StripWork* w, RwInt32 i) {
  TriStripBinEntry& e = w->entries[i];
  RwInt32 b = binOf(e);
  e.prev = NONE;
  e.next = w->bins[b];
  if (e.next != NONE) w->entries[e.next].prev = i;
  w->bins[b] = i;
}

// The triangle on the other side of an edge, seen from triangle t (NONE when there is none).
inline RwInt32 across(const StripWork* w, RwInt32 edge, RwInt32 t) {
  const TriStripEdge& e = w->edges[edge];
  return e.owner == t ? e.sharer : e.owner;
}

inline bool openAcross(const StripWork* w, RwInt32 edge, RwInt32 t) {
  RwInt32 o = across(w, edge, t);
  return o != NONE && !w->entries[o].used;
}

// Takes t out of its bin and lowers the counts of its unused neighbours, moving them to their new
// bins. used is set before the loop so that t itself cannot be picked as a neighbour when it is
// the sharer.
void TriStripMarkTriUsed(StripWork* w, RwInt32 t) {
  TriStripBinEntry& e = w->entries[t];
  binUnlink(w, t);
  e.used = 1;
  for (int k = 0; k < 3; ++k) {
    const TriStripEdge& ed = w->edges[e.edge[k]];
    RwInt32 nb = NONE;
    if (ed.owner != NONE && ed.owner != t && !w->entries[ed.owner].used) nb = ed.owner;
    else if (ed.sharer != NONE && !w->entries[ed.sharer].used) nb = ed.sharer;
    if (nb == NONE) continue;
    binUnlink(w, nb);
    if (w->entries[nb].count > 0) --w->entries[nb].count;
    binPush(w, nb);
  }
}

RwInt32 TriStripGetTriEdge(const StripWork* w, RwInt32 t, RwUInt16 a, RwUInt16 b) {
  for (int k = 0; k < 3; ++k) {
    const TriStripEdge& e = w->edges[w->entries[t].edge[k]];
    if ((e.v[0] == a && e.v[1] == b) || (e.v[0] == b && e.v[1] == a)) return w->entries[t].edge[k];
  }
  return NONE;
}

inline void append(Strip* s, RwUInt16 v) {
  // A full strip drops the vertex silently, so callers have to size the strip for the worst case.
  if (s->length < s->capacity) s->indices[s->length++] = v;
}

// Extends s across edge, triangle by triangle, and returns how many triangles it used. On entry
// the last two vertices of s must be the ends of edge.
RwUInt32 TriStripFollow(StripWork* w, Strip* s, RwInt32 edge) {
  RwUInt32 added = 0;
  for (;;) {
    const TriStripEdge& ce = w->edges[edge];
    RwInt32 u = NONE;
    if (ce.owner != NONE && !w->entries[ce.owner].used) u = ce.owner;
    else if (ce.sharer != NONE && !w->entries[ce.sharer].used) u = ce.sharer;
    if (u == NONE) return added;
    TriStripMarkTriUsed(w, u);
    ++added;
    const TriStripBinEntry& ue = w->entries[u];
    int i = 0;
    while (i < 3 && ue.edge[i] != edge) ++i;
    if (i == 3) i = 0;
    const TriStripEdge& ne = w->edges[ue.edge[(i + 1) % 3]];
    // x is the corner of u opposite the crossed edge: the far end of the next edge in u's winding,
    // which is v[1] when u owns that edge and v[0] when it shares it.
    RwUInt16 x = ne.owner == u ? ne.v[1] : ne.v[0];
    // e1 joins the strip's last vertex to x, the pair that ends the strip once x is appended, so
    // going on through it costs one index.
    RwInt32 e1 = TriStripGetTriEdge(w, u, s->indices[s->length - 1], x);
    if (e1 != NONE && openAcross(w, e1, u)) {
      append(s, x);
      edge = e1;
      continue;
    }
    RwInt32 e2 = NONE;
    for (int k = 0; k < 3; ++k)
      if (ue.edge[k] != edge && ue.edge[k] != e1) {
        e2 = ue.edge[k];
        break;
      }
    if (e2 != NONE && openAcross(w, e2, u)) {
      // Leaving by the other edge repeats the second last vertex. A strip ending p, q becomes p,
      // q, p, x: (p,q,p) is degenerate, (q,p,x) is the triangle, and p, x are the ends of e2 for
      // the next step. At an odd length x is appended and the strip ends.
      if (s->length % 2 == 0) {
        append(s, s->indices[s->length - 2]);
        append(s, x);
        edge = e2;
        continue;
      }
      append(s, x);
      return added;
    }
    append(s, x);
    return added;
  }
}

Strip* newStrip(RwFreeList* fl, RwUInt32 capacity) {
  auto* s = static_cast<Strip*>(RwFreeListAlloc(fl, 0x30502));
  if (!s) return nullptr;
  s->indices = static_cast<RwUInt16*>(RwMalloc(capacity * 2 + 2, 0x30502));
  if (!s->indices) {
    RwFreeListFree(fl, s);
    return nullptr;
  }
  s->length = 0;
  s->capacity = capacity;
  s->next = nullptr;
  return s;
}

void freeStrip(RwFreeList* fl, Strip* s) {
  RwFree(s->indices);
  RwFreeListFree(fl, s);
}

// Makes the strips of one material run into *list (most recent first). False when memory fails.
bool TriStripStripTris(const RpBuildMeshTriangle* const* tris, RwUInt32 n, Strip** list, RwFreeList* fl) {
  StripWork w{};
  w.tris = tris;
  // A power of two lets bucketMask replace a modulo. n = 10 gives 64 buckets for at most 30 edges.
  RwUInt32 buckets = 16;
  while (buckets < n * 6) buckets <<= 1;
  w.bucketMask = buckets - 1;
  w.entries = static_cast<TriStripBinEntry*>(RwMalloc(sizeof(TriStripBinEntry) * n, 0x10502));
  w.edges = static_cast<TriStripEdge*>(RwMalloc(sizeof(TriStripEdge) * n * 3, 0x10502));
  w.buckets = static_cast<RwInt32*>(RwMalloc(sizeof(RwInt32) * buckets, 0x10502));
  // The forward strip starts with 3 indices and gains at most 2 per further triangle, so 2n + 1 in
  // the worst case. The backward one starts with 2 and may get one more at the end, which also
  // comes to 2n + 1.
  Strip* fwd = newStrip(fl, 2 * n + 2);
  Strip* bwd = newStrip(fl, 2 * n + 2);
  bool ok = w.entries && w.edges && w.buckets && fwd && bwd;
  if (ok) {
    for (RwUInt32 i = 0; i < buckets; ++i) w.buckets[i] = NONE;
    for (int b = 0; b < 4; ++b) w.bins[b] = NONE;
    for (RwUInt32 i = 0; i < n; ++i) {
      TriStripBinEntry& e = w.entries[i];
      e.tri = i;
      e.next = e.prev = NONE;
      e.used = 0;
      e.count = 0;
      const RwUInt16* v = tris[i]->vertIndex;
      e.edge[0] = TriStripAddEdge(&w, RwInt32(i), v[0], v[1]);
      e.edge[1] = TriStripAddEdge(&w, RwInt32(i), v[1], v[2]);
      e.edge[2] = TriStripAddEdge(&w, RwInt32(i), v[2], v[0]);
    }
    // Binning waits until the edges of the whole run are in, because TriStripAddEdge raises counts
    // of earlier triangles without moving them between bins.
    for (RwUInt32 i = 0; i < n; ++i) binPush(&w, RwInt32(i));
    RwUInt32 done = 0;
    while (ok && done < n) {
      if (w.bins[0] != NONE) {
        RwInt32 t = w.bins[0];
        Strip* s = newStrip(fl, 3);
        if (!s) {
          ok = false;
          break;
        }
        for (int k = 0; k < 3; ++k) append(s, tris[t]->vertIndex[k]);
        s->next = *list;
        *list = s;
        TriStripMarkTriUsed(&w, t);
        ++done;
        continue;
      }
      RwInt32 t = NONE;
      // Starts from the fewest open neighbours. done < n means an unused triangle is still in some
      // bin, so t is found.
      for (int b = 1; b < 4 && t == NONE; ++b) t = w.bins[b];
      bool o0 = openAcross(&w, w.entries[t].edge[0], t), o1 = openAcross(&w, w.entries[t].edge[1], t),
           o2 = openAcross(&w, w.entries[t].edge[2], t);
      int s;
      // Picks the rotation so that the edge the strip leaves by, and where possible the one behind
      // it, is open. With edges 0 and 1 open s = 0: the strip starts v0, v1, v2, goes forward over
      // edge 1 (v1, v2) and backward over edge 0 (v0, v1).
      if (o1 && o2) s = 1;
      else if (o0 && o2) s = 2;
      else if (o0 && o1) s = 0;
      else if (o0) s = 2;
      else if (o1) s = 0;
      else s = 1;
      const RwUInt16* v = tris[t]->vertIndex;
      fwd->length = 0;
      append(fwd, v[s]);
      append(fwd, v[(s + 1) % 3]);
      append(fwd, v[(s + 2) % 3]);
      RwInt32 fe = w.entries[t].edge[(s + 1) % 3], be = w.entries[t].edge[s];
      TriStripMarkTriUsed(&w, t);
      ++done;
      done += TriStripFollow(&w, fwd, fe);
      Strip* fin;
      // Asked after the forward run, which may already have used the triangle behind be.
      if (openAcross(&w, be, t)) {
        bwd->length = 0;
        append(bwd, fwd->indices[1]);
        append(bwd, fwd->indices[0]);
        done += TriStripFollow(&w, bwd, be);
        // The part put in front must have an even length, or the forward triangles would change
        // winding. With fwd a, b, c and bwd b, a, x, a second a is added and the result is a, x,
        // a, b, c, where (a,b,c) starts at index 2.
        if (bwd->length % 2 == 1) append(bwd, bwd->indices[bwd->length - 2]);
        fin = newStrip(fl, fwd->length + bwd->length);
        if (!fin) {
          ok = false;
          break;
        }
        for (RwUInt32 k = bwd->length; k-- > 2;) append(fin, bwd->indices[k]);
        for (RwUInt32 k = 0; k < fwd->length; ++k) append(fin, fwd->indices[k]);
      } else {
        fin = newStrip(fl, fwd->length);
        if (!fin) {
          ok = false;
          break;
        }
        std::memcpy(fin->indices, fwd->indices, fwd->length * 2);
        fin->length = fwd->length;
      }
      fin->next = *list;
      *list = fin;
    }
  }
  if (fwd) freeStrip(fl, fwd);
  if (bwd) freeStrip(fl, bwd);
  if (w.entries) RwFree(w.entries);
  if (w.edges) RwFree(w.edges);
  if (w.buckets) RwFree(w.buckets);
  return ok;
}

// Joins all strips of the list into one; FALSE for an empty list or when memory fails.
bool TriStripJoin(Strip** list, RwFreeList* fl) {
  if (!*list) return false;
  RwUInt32 cap = 0;
  for (Strip* s = *list; s; s = s->next) cap += s->length + 6;
  Strip* out = newStrip(fl, cap);
  if (!out) return false;
  // Until out exists the list is untouched, so the caller can still free it after a failure.
  Strip* first = *list;
  *list = first->next;
  std::memcpy(out->indices, first->indices, first->length * 2);
  out->length = first->length;
  freeStrip(fl, first);
  while (*list) {
    // A strip must start at an even index in out to keep its winding. One starting with the last
    // vertex is preferred, then one starting with the vertex before it, then the list head; they
    // add at most 1, 2 and 3 indices. In the last case L = 5 grows to 8 and L = 4 to 6.
    RwUInt32 L = out->length;
    RwUInt16 last = out->indices[L - 1], before = out->indices[L - 2];
    Strip** pick = nullptr;
    for (Strip** p = list; *p; p = &(*p)->next)
      if ((*p)->indices[0] == last) {
        pick = p;
        break;
      }
    if (pick) {
      if (L % 2 == 1) append(out, last);
    } else {
      for (Strip** p = list; *p; p = &(*p)->next)
        if ((*p)->indices[0] == before) {
          pick = p;
          break;
        }
      if (pick) {
        append(out, before);
        if (L % 2 == 0) append(out, before);
      } else {
        pick = list;
        append(out, last);
        append(out, (*pick)->indices[0]);
        if (L % 2 == 1) append(out, (*pick)->indices[0]);
      }
    }
    Strip* s = *pick;
    *pick = s->next;
    for (RwUInt32 k = 0; k < s->length; ++k) append(out, s->indices[k]);
    freeStrip(fl, s);
  }
  *list = out;
  return true;
}

void freeStripList(Strip* s, RwFreeList* fl) {
  while (s) {
    Strip* n = s->next;
    freeStrip(fl, s);
    s = n;
  }
}

}  // namespace

RpMeshHeader* RpBuildMeshGenerateDefaultTriStrip(RpBuildMesh* bm, void*) {
  RpBuildMeshTriangle** tris = sortedTriangles(bm);
  if (!tris) return nullptr;
  RwUInt32 n = bm->numTriangles;
  RwUInt32 runs = 1;
  for (RwUInt32 i = 1; i < n; ++i)
    if (tris[i]->material != tris[i - 1]->material) ++runs;
  struct RunMesh {
    RpMaterial* material;
    Strip* strip;
  };
  auto* done = static_cast<RunMesh*>(RwMalloc(sizeof(RunMesh) * runs, 0x10502));
  RwFreeList* fl = RwFreeListCreate(sizeof(Strip), RwInt32(n / 10 + 5), 4, 0x10502);
  RpMeshGlobals* g = _rpMeshGlobals();
  g->triStripListEntryFreeList = fl;
  RpMeshHeader* h = nullptr;
  RwUInt32 meshes = 0, total = 0;
  bool ok = done && fl;
  for (RwUInt32 start = 0; ok && start < n;) {
    RwUInt32 end = start + 1;
    while (end < n && tris[end]->material == tris[start]->material) ++end;
    Strip* list = nullptr;
    // A failed run leaves its partial strips in list, which are freed below; a joined one hands
    // its strip to done.
    ok = TriStripStripTris(tris + start, end - start, &list, fl);
    if (ok && list) {
      if (!TriStripJoin(&list, fl)) {
        ok = false;
      } else {
        done[meshes].material = tris[start]->material;
        done[meshes].strip = list;
        total += list->length;
        ++meshes;
        list = nullptr;
      }
    }
    freeStripList(list, fl);
    start = end;
  }
  if (ok) {
    h = _rpMeshHeaderCreate(sizeof(RpMeshHeader) + meshes * sizeof(RpMesh) + total * 2);
    if (h) {
      h->flags = rpMESHHEADERTRISTRIP;
      h->numMeshes = RwUInt16(meshes);
      h->serialNum = _rpMeshGetNextSerialNumber();
      h->totalIndicesInMesh = total;
      h->firstMeshOffset = 0;
      RpMesh* m = rpMeshHeaderGetMeshes(h);
      auto* idx = reinterpret_cast<RwUInt16*>(m + meshes);
      for (RwUInt32 i = 0; i < meshes; ++i) {
        m[i].indices = idx;
        m[i].numIndices = done[i].strip->length;
        m[i].material = done[i].material;
        std::memcpy(idx, done[i].strip->indices, done[i].strip->length * 2);
        idx += done[i].strip->length;
      }
    } else {
      rwErrorRecord(E_RW_NOMEM);
    }
  }
  // The strips' index arrays are separate allocations, so they are freed one by one before the
  // pool that holds the Strip records is destroyed.
  if (done)
    for (RwUInt32 i = 0; i < meshes; ++i) freeStrip(fl, done[i].strip);
  if (fl) RwFreeListDestroy(fl);
  g->triStripListEntryFreeList = nullptr;
  if (done) RwFree(done);
  RwFree(tris);
  return h;
}

// Ownership of bm depends on the result: it is destroyed with a non-null return and stays with the
// caller on null. A build mesh without triangles yields the shared static header, which
// _rpMeshDestroy knows not to free.
RpMeshHeader* _rpMeshOptimise(RpBuildMesh* bm, RwUInt32 flags) {
  if (!bm) return nullptr;
  if (bm->numTriangles == 0) {
    _rpBuildMeshDestroy(bm);
    return &rpMeshopEmptyHeader;
  }
  RpMeshHeader* h = (flags & 1) ? RpBuildMeshGenerateDefaultTriStrip(bm, nullptr) : _rpTriListMeshGenerate(bm, nullptr);
  if (!h) return nullptr;
  _rpBuildMeshDestroy(bm);
  return h;
}
