// Test data shared by the 3D pipeline tests that check what the pipelines write word for word.
#pragma once
#include "rwwrite/samples.h"

// The unit square in the x-y plane as two triangles (indices 0 1 2, 2 1 3), facing +z, with texture
// coordinates and a prelight colour of its own at each corner.
inline rwwrite::Mesh unitSquareMesh() {
  rwwrite::Mesh m;
  m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  m.uv = {0, 0, 1, 0, 0, 1, 1, 1};
  m.prelit = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
  m.triangles = {{0, 1, 2, 0}, {2, 1, 3, 0}};
  return m;
}
