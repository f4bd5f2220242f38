// What an area's source becomes besides its hit map: the drawn world (a floor tile or a wall box per
// cell, prelit and textured, with a collision tree per sector), the collision world over the same triangles with a collision tree per
// sector, the area's texture dictionary, its box models, and the area pack that holds them all.
#pragma once
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dungeon/dng_source.h"
#include "dungeon/hitwrite.h"
#include "pack/pack_writer.h"
#include "rwwrite/collwrite.h"
#include "rwwrite/rpwrite.h"
#include "rwwrite/samples.h"
#include "texdict/texdict.h"

namespace dng {

constexpr const char* kFloorTexture = "dngfloor";
constexpr const char* kWallTexture = "dngwall";
constexpr const char* kRopeTexture = "s00t22";

// The cell is drawn as a wall box (solid and flag walls, closed cells); breakable walls are drawn by
// the area's wall models, drops are holes.
inline bool wallBox(const Cell& c) {
  if (c.type & CLOSED) return true;
  if (!(c.type & SPECIAL)) return false;
  const uint32_t kind = (c.param >> 24) & 0xF;
  return kind == 0 || kind == 2;
}
inline bool floorTile(const Cell& c) { return !(c.type & (SPECIAL | DROP | CLOSED)); }

// The top of a wall box of the layer at `base` standing at world cell (wx, wz): the area's wall
// height, but under the floor of a layer above that covers the same cell (a cellar's walls do not
// rise through the hall's floor, where they would stand as a ridge across it).
inline float wallTop(const Source& s, const Layer& own, int wx, int wz) {
  float top = own.height + s.wall;
  for (const Layer& l : s.layers) {
    if (&l == &own) continue;
    const Cell* c = l.at(wx - l.xOrigin, wz - l.zOrigin);
    if (c && floorTile(*c) && c->height > own.height && c->height - 0.05f < top) top = c->height - 0.05f;
  }
  return top;
}

// One mesh of the whole area in world units; material 0 the floor, 1 the walls.
inline rwwrite::Mesh areaMesh(const Source& s) {
  rwwrite::Mesh m;
  for (const Layer& l : s.layers) {
    const float base = l.height;
    for (int y = 0; y < l.heightCells; ++y)
      for (int x = 0; x < l.width; ++x) {
        const Cell& c = *l.at(x, y);
        const float cx = 2.0f * float(x + l.xOrigin), cz = 2.0f * float(y + l.zOrigin);
        if (floorTile(c)) {
          rwwrite::Mesh t = rwwrite::tileMesh(cx - 1.0f, cx + 1.0f, cz - 1.0f, cz + 1.0f, c.height, 0);
          // One tile of 2 x 2 units is four of the helper's one-unit tiles; the checker of the
          // floor's texture shows the cells.
          const uint8_t shade = uint8_t(((x + y) & 1) ? 150 : 170);
          for (size_t i = 0; i < t.prelit.size(); i += 4) t.prelit[i] = t.prelit[i + 1] = t.prelit[i + 2] = shade;
          rwwrite::append(&m, t);
        } else if (wallBox(c)) {
          const float half = (wallTop(s, l, x + l.xOrigin, y + l.zOrigin) - base) / 2.0f;
          rwwrite::Mesh b = rwwrite::boxMesh({cx, base + half, cz}, {1.0f, half, 1.0f}, 1, false);
          for (size_t i = 0; i < b.uv.size(); i += 2) b.uv[i + 1] *= half;  // square bricks on tall faces
          rwwrite::append(&m, b);
        }
      }
  }
  return m;
}

inline rwwrite::Material textured(const char* name) {
  rwwrite::Material mat;
  mat.texture = name;
  return mat;
}

// Splits the mesh's triangles by their centres along x, z, x, ... into 2^levels atomic sectors,
// each with its own vertices.
inline std::unique_ptr<rwwrite::Sector> meshSectors(const rwwrite::Mesh& m, std::vector<size_t> tris, int level,
                                                    int levels) {
  auto s = std::make_unique<rwwrite::Sector>();
  auto centre = [&](size_t t, int a) {
    const rwwrite::Triangle& x = m.triangles[t];
    return m.positions[size_t(x.v0) * 3 + size_t(a)] + m.positions[size_t(x.v1) * 3 + size_t(a)] +
           m.positions[size_t(x.v2) * 3 + size_t(a)];
  };
  if (level == levels || tris.size() < 2) {
    std::vector<int> remap(m.positions.size() / 3, -1);
    std::vector<float> uv;
    for (size_t t : tris) {
      const rwwrite::Triangle& src = m.triangles[t];
      uint16_t v[3];
      const uint16_t in[3] = {src.v0, src.v1, src.v2};
      for (int k = 0; k < 3; ++k) {
        int& r = remap[in[k]];
        if (r < 0) {
          r = int(s->positions.size() / 3);
          for (int a = 0; a < 3; ++a) s->positions.push_back(m.positions[size_t(in[k]) * 3 + size_t(a)]);
          for (int a = 0; a < 3; ++a) s->normals.push_back(uint8_t(int8_t(m.normals[size_t(in[k]) * 3 + size_t(a)] * 127)));
          s->normals.push_back(0);
          for (int a = 0; a < 4; ++a) s->prelit.push_back(m.prelit[size_t(in[k]) * 4 + size_t(a)]);
          uv.push_back(m.uv[size_t(in[k]) * 2]);
          uv.push_back(m.uv[size_t(in[k]) * 2 + 1]);
        }
        v[k] = uint16_t(r);
      }
      s->triangles.push_back({v[0], v[1], v[2], src.material});
    }
    s->texCoords = {uv};
    s->tightMin = {1e30f, 1e30f, 1e30f};
    s->tightMax = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < s->positions.size(); ++i) {
      s->tightMin[i % 3] = std::min(s->tightMin[i % 3], s->positions[i]);
      s->tightMax[i % 3] = std::max(s->tightMax[i % 3], s->positions[i]);
    }
    if (s->positions.empty()) s->tightMin = s->tightMax = {0, 0, 0};
    // The collision tree over the sector's triangles: the battle's shots and sweeps test the drawn
    // world, and a sector without one is never met.
    if (!s->triangles.empty()) {
      rwwrite::ChunkWriter cw;
      rwwrite::collisionData(cw, rwwrite::buildCollTree(s->positions, s->triangles));
      s->ext = cw.bytes();
    }
    return s;
  }
  const int axis = level % 2 ? 2 : 0;
  std::sort(tris.begin(), tris.end(), [&](size_t a, size_t b) { return centre(a, axis) < centre(b, axis); });
  const size_t half = tris.size() / 2;
  std::vector<size_t> l(tris.begin(), tris.begin() + long(half)), r(tris.begin() + long(half), tris.end());
  float lv = -1e30f, rv = 1e30f;
  for (size_t t : l)
    for (uint16_t v : {m.triangles[t].v0, m.triangles[t].v1, m.triangles[t].v2})
      lv = std::max(lv, m.positions[size_t(v) * 3 + size_t(axis)]);
  for (size_t t : r)
    for (uint16_t v : {m.triangles[t].v0, m.triangles[t].v1, m.triangles[t].v2})
      rv = std::min(rv, m.positions[size_t(v) * 3 + size_t(axis)]);
  s->type = axis * 4;
  s->value = (lv + rv) / 2.0f;
  s->leftValue = lv;
  s->rightValue = rv;
  s->left = meshSectors(m, l, level + 1, levels);
  s->right = meshSectors(m, r, level + 1, levels);
  return s;
}

inline std::array<float, 6> boxOf(const std::vector<float>& p) {
  std::array<float, 3> mn{0, 0, 0}, mx{0, 0, 0};
  if (!p.empty()) mn = mx = {p[0], p[1], p[2]};
  for (size_t i = 0; i < p.size(); ++i) {
    mn[i % 3] = std::min(mn[i % 3], p[i]);
    mx[i % 3] = std::max(mx[i % 3], p[i]);
  }
  return {mx[0], mx[1], mx[2], mn[0], mn[1], mn[2]};
}

inline rwwrite::World drawnWorld(const Source& s) {
  const rwwrite::Mesh m = areaMesh(s);
  rwwrite::World w;
  w.format = 0x08 | 0x10 | 0x04 | 0x20 | 0x40 | 0x40000000;
  w.box = boxOf(m.positions);
  w.materials = {textured(kFloorTexture), textured(kWallTexture)};
  std::vector<size_t> all(m.triangles.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  w.root = meshSectors(m, all, 0, 2);
  return w;
}

inline rwwrite::World collisionWorld(const Source& s) {
  const rwwrite::Mesh m = areaMesh(s);
  std::vector<float> soup;
  for (const rwwrite::Triangle& t : m.triangles)
    for (uint16_t v : {t.v0, t.v1, t.v2})
      for (int a = 0; a < 3; ++a) soup.push_back(m.positions[size_t(v) * 3 + size_t(a)]);
  return rwwrite::collisionWorld(soup, 2, true);
}

// The area's pictures: our own patterns, drawn here.
inline texdict::Picture pattern(int kind) {
  texdict::Picture p;
  p.width = p.height = 32;
  p.rgba.resize(32 * 32);
  auto rgba = [](uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 255u << 24; };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint32_t c;
      if (kind == 0) {  // flagstones: four slabs with dark joints
        const bool joint = x % 16 == 0 || y % 16 == 0;
        const uint32_t v = 120 + uint32_t((x * 7 + y * 13) % 17);
        c = joint ? rgba(60, 58, 52) : rgba(v, v - 6, v - 16);
      } else if (kind == 1) {  // bricks in running bond
        const int row = y / 8;
        const bool joint = y % 8 == 0 || (x + (row & 1) * 8) % 16 == 0;
        c = joint ? rgba(70, 66, 60) : rgba(150 + uint32_t((x + row * 5) % 11), 92, 64);
      } else {  // rope: twisted strands
        const bool strand = ((x + y) / 4) % 2 == 0;
        c = strand ? rgba(196, 170, 112) : rgba(140, 116, 70);
      }
      p.rgba[size_t(y) * 32 + size_t(x)] = c;
    }
  return p;
}

inline std::vector<uint8_t> areaDictionary() {
  std::vector<texdict::Texture> t(3);
  const char* names[3] = {kFloorTexture, kWallTexture, kRopeTexture};
  for (int i = 0; i < 3; ++i) {
    t[size_t(i)].name = names[i];
    t[size_t(i)].levels = {pattern(i)};
  }
  return texdict::dictionary(t);
}

inline std::vector<uint8_t> boxModel(const BoxModel& b) {
  rwwrite::Mesh m = rwwrite::boxMesh({b.c[0], b.c[1], b.c[2]}, {b.h[0], b.h[1], b.h[2]}, 0, false);
  rwwrite::Clump c;
  c.geometries = {rwwrite::geometryOf(m, {textured(b.texture.c_str())}, true)};
  c.atomics = {{0, 0, 0x05}};
  return rwwrite::clumpFile(c);
}

inline std::string numbered(const char* fmt, int area) {
  char name[64];
  std::snprintf(name, sizeof name, fmt, area);
  return name;
}

// The members of "3D/DUNGEON/PACK/DNG%03d.BIN".
inline std::vector<pack::Member> areaMembers(const Source& s) {
  std::vector<pack::Member> out;
  out.push_back({numbered("dict%03d.p2d", s.area), areaDictionary()});
  out.push_back({numbered("wl%03d.bsp", s.area), rwwrite::worldFile(drawnWorld(s))});
  out.push_back({numbered("cl%03d.bsp", s.area), rwwrite::worldFile(collisionWorld(s))});
  out.push_back({numbered("DHIT%03d.BIN", s.area), hitMap(s)});
  for (const BoxModel& b : s.models) {
    if (!b.sample) {
      out.push_back({b.name, boxModel(b)});
      continue;
    }
    for (pack::Member& m : sampleModelMembers(b.name)) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace dng
