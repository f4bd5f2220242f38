// Small worlds built in code through the world writer, and helpers to read and walk them.
#pragma once
#include <memory>
#include <vector>

#include "engine_fixture.h"
#include "rwwrite/rpwrite.h"

class WorldTest : public EngineTest {};

// A world whose header box is {max x, y, z, min x, y, z}.
inline rwwrite::World boxWorld(std::array<float, 6> box) {
  rwwrite::World w;
  w.box = box;
  return w;
}

// An atomic sector with vertices (i, i % 2, 0) and triangles (0, 1, 2), (2, 1, 3), ... of material 0;
// its tight box is the box of its vertices.
inline std::unique_ptr<rwwrite::Sector> atomicSector(int vertices = 0, int triangles = 0) {
  auto s = std::make_unique<rwwrite::Sector>();
  for (int i = 0; i < vertices; ++i) {
    s->positions.insert(s->positions.end(), {float(i), float(i % 2), 0.0f});
  }
  for (int t = 0; t < triangles; ++t)
    s->triangles.push_back(t % 2 ? rwwrite::Triangle{2, 1, 3, 0} : rwwrite::Triangle{0, 1, 2, 0});
  if (vertices) {
    s->tightMin = {0.0f, 0.0f, 0.0f};
    s->tightMax = {float(vertices - 1), vertices > 1 ? 1.0f : 0.0f, 0.0f};
  }
  return s;
}

inline std::unique_ptr<rwwrite::Sector> plane(int32_t type, float value, std::unique_ptr<rwwrite::Sector> left,
                                              std::unique_ptr<rwwrite::Sector> right, float leftValue,
                                              float rightValue) {
  auto s = std::make_unique<rwwrite::Sector>();
  s->type = type;
  s->value = value;
  s->leftValue = leftValue;
  s->rightValue = rightValue;
  s->left = std::move(left);
  s->right = std::move(right);
  return s;
}

inline std::unique_ptr<rwwrite::Sector> plane(int32_t type, float value, std::unique_ptr<rwwrite::Sector> left,
                                              std::unique_ptr<rwwrite::Sector> right) {
  return plane(type, value, std::move(left), std::move(right), value, value);
}

inline RpWorld* readWorld(const std::vector<uint8_t>& bytes) {
  MemStream m(bytes);
  if (!RwStreamFindChunk(m.s, rwID_WORLD, nullptr, nullptr)) return nullptr;
  return RpWorldStreamRead(m.s);
}

inline std::vector<RpWorldSector*> sectors(RpWorld* w) {
  std::vector<RpWorldSector*> v;
  RpWorldForAllWorldSectors(
      w, [](RpWorldSector* s, void* d) {
        static_cast<std::vector<RpWorldSector*>*>(d)->push_back(s);
        return s;
      },
      &v);
  return v;
}
