// The stream data of the collision, user-data, visibility and spline plugins. The first byte picks
// where the rest goes: as the payload of one plugin sub-chunk inside a sound geometry or world
// (so the fuzzer works on the plugin's own layout), as a spline chunk's payload, or as a whole
// geometry or world chunk body carrying any of them. What is read is queried and destroyed.
#include <vector>

#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rppvs.h"
#include "engine/plugins/rpspline.h"
#include "engine/plugins/rpusrdat.h"
#include "rw_fuzz_common.h"
#include "rwwrite/rpwrite.h"

namespace {

void attach() {
  RpPVSPluginAttach();
  RpCollisionPluginAttach();
  RpSplinePluginAttach();
  RpUserDataPluginAttach();
}

void engineUp() {
  static bool up = false;
  if (up) return;
  up = true;
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000, .attach = attach})) std::abort();
}

// The chunk header is made here with the right length, so the input bytes are not spent on
// guessing it and reach the plugin's reader as payload.
std::vector<uint8_t> subChunk(uint32_t id, const uint8_t* data, size_t size) {
  rwwrite::ChunkWriter w;
  w.begin(id).raw(data, size).end();
  return w.bytes();
}

// Twelve triangles over a small grid of vertices.
void fillGrid(std::vector<float>* pos, std::vector<rwwrite::Triangle>* tris) {
  // Columns give x, rows give y, and z varies from 0 to 2 so the grid is not flat: vertex 7 lands
  // at (3, 1, 2).
  for (int i = 0; i < 16; ++i) pos->insert(pos->end(), {float(i % 4), float(i / 4), float((i * 5) % 3)});
  for (uint16_t k = 0; k < 12; ++k) {
    // The modulo keeps a at 10 or less, so the highest index used is 14 of the 16 vertices.
    // Triangle 11 wraps round and repeats triangle 0, which is 0, 1, 4.
    uint16_t a = uint16_t(k % 11);
    tris->push_back({a, uint16_t(a + 1), uint16_t(a + 4), 0});
  }
}

// Returning the hit lets the search go on to the next triangle, while null would stop it at the
// first. Both callbacks do this so that a query visits all it can reach in the collision data.
RpCollisionHit* keep(RpCollisionPrimitive*, RpCollisionHit* h, RwReal, void*) { return h; }
RpCollisionHit* keepWorld(RpCollisionPrimitive*, RpWorldSector*, RpCollisionHit* h, RwReal, void*) { return h; }

// Either argument may be null, and that half is then skipped. The line, sphere and box all cross
// the space the grid fills, 0 to 3 in x and y and 0 to 2 in z, so the queries go down into the
// tree instead of missing it at the top.
void queries(RpGeometry* g, RpWorld* w) {
  RpCollisionPrimitive p[3] = {};
  p[0].type = rpINTERSECTLINE;
  p[0].t.line = {{-1, -1, -1}, {4, 4, 3}};
  p[1].type = rpINTERSECTSPHERE;
  p[1].t.sphere = {{1.5f, 1.5f, 1}, 1.2f};
  p[2].type = rpINTERSECTBOX;
  p[2].t.box = {{3, 3, 2}, {0.5f, 0.5f, 0}};
  for (RpCollisionPrimitive& q : p) {
    if (g) RpCollisionGeometryForAllIntersections(g, &q, keep, nullptr);
    if (w) RpCollisionWorldForAllIntersections(w, &q, keepWorld, nullptr);
  }
}

void readGeometry(const std::vector<uint8_t>& bytes) {
  RwFuzzStream f(bytes.data(), bytes.size());
  // These bytes start with the geometry's own chunk header, which has to be passed before the body
  // reader is called.
  if (!RwStreamFindChunk(f.s, rwID_GEOMETRY, nullptr, nullptr)) return;
  if (RpGeometry* g = RpGeometryStreamRead(f.s)) {
    queries(g, nullptr);
    RpGeometryGetUserDataArrayCount(g);
    RpGeometryDestroy(g);
  }
}

// Here the input is the chunk body itself, so no header is searched for.
void readWorld(const uint8_t* data, size_t size) {
  RwFuzzStream f(data, size);
  if (RpWorld* w = RpWorldStreamRead(f.s)) {
    queries(nullptr, w);
    RpWorldDestroy(w);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engineUp();
  if (size < 1) return 0;
  // Values 0 to 6 have their own cases and 7 falls to the default, a raw world body.
  const uint8_t sel = data[0] % 8;
  ++data;
  --size;
  rwwrite::Geometry g;
  g.numVertices = 16;
  fillGrid(&g.morphTargets[0].positions, &g.triangles);
  rwwrite::World w;
  w.format = 0x40000000;
  // The upper corner comes first, and the box encloses the whole grid with a margin of one.
  w.box = {4, 4, 3, -1, -1, -1};
  auto left = std::make_unique<rwwrite::Sector>(), right = std::make_unique<rwwrite::Sector>();
  fillGrid(&left->positions, &left->triangles);
  left->tightMax = {3, 3, 2};
  right->tightMax = {3, 3, 2};
  switch (sel) {
    case 0:
    case 1:
      g.ext = subChunk(sel == 0 ? rwID_COLLISPLUGIN : rwID_USERDATAPLUGIN, data, size);
      readGeometry([&] {
        rwwrite::ChunkWriter cw;
        rwwrite::geometry(cw, g, rwwrite::kVersion);
        return cw.bytes();
      }());
      break;
    case 2:
    case 3:
    case 4: {
      std::vector<uint8_t> sub = subChunk(sel == 2 ? rwID_COLLISPLUGIN : rwID_PVSPLUGIN, data, size);
      // Selector 2 puts collision data and 3 puts visibility data on the left sector, while 4 puts
      // visibility data on the world itself. This must be done before the sector is moved into the
      // root, as left is null afterwards.
      if (sel == 4) w.ext = sub;
      else left->ext = sub;
      w.root = std::make_unique<rwwrite::Sector>();
      w.root->type = 0;
      // The three values are equal, so the two halves meet at 1.5 without overlap. The left sector
      // holds the full grid and the right one has no triangles.
      w.root->value = w.root->leftValue = w.root->rightValue = 1.5f;
      w.root->left = std::move(left);
      w.root->right = std::move(right);
      std::vector<uint8_t> bytes = rwwrite::worldFile(w);
      // The stream reads straight from the vector's memory, so bytes must outlive it; being
      // declared first, it is destroyed last.
      RwFuzzStream f(bytes.data(), bytes.size());
      if (RwStreamFindChunk(f.s, rwID_WORLD, nullptr, nullptr))
        if (RpWorld* world = RpWorldStreamRead(f.s)) {
          queries(nullptr, world);
          RpWorldDestroy(world);
        }
      break;
    }
    case 5: {
      RwFuzzStream f(data, size);
      if (RpSpline* s = RpSplineStreamRead(f.s, RwUInt32(size))) {
        RwV3d p, t;
        // The positions cover both ends, a point between them and one past the end. Negated for
        // the second path type they also fall before the start, and there no tangent is asked for.
        for (float at : {0.0f, 0.37f, 1.0f, 1.6f}) {
          RpSplineFindPosition(s, rpSPLINEPATHSMOOTH, at, &p, &t);
          RpSplineFindPosition(s, rpSPLINEPATHNICEENDS, -at, &p, nullptr);
        }
        RpSplineDestroy(s);
      }
      break;
    }
    case 6: {
      // The input is a whole geometry body, so its own sizes and extensions are under test and not
      // only one plugin's payload.
      RwFuzzStream f(data, size);
      if (RpGeometry* geo = RpGeometryStreamRead(f.s)) {
        queries(geo, nullptr);
        RpGeometryDestroy(geo);
      }
      break;
    }
    default:
      readWorld(data, size);
      break;
  }
  rwFuzzClearError();
  return 0;
}
