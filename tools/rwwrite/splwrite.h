// Writer of spline files (".spl"): one chunk 0x0C of a 32-character name, the point count, the
// spline type (1 open, 2 closed) and the points. Written from the file format, apart from the engine.
#pragma once
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/disc_out.h"
#include "pack/pack_writer.h"
#include "rwwrite/rwwrite.h"

namespace rwwrite {

inline std::vector<uint8_t> splineFile(const std::string& name, int32_t type,
                                       const std::vector<std::array<float, 3>>& points, uint32_t st = stamp()) {
  ChunkWriter w;
  w.begin(0x0C, st);
  char field[32] = {};
  for (size_t i = 0; i < name.size() && i < 32; ++i) field[i] = name[i];
  w.raw(field, 32).i32(int32_t(points.size())).i32(type);
  for (const auto& p : points) w.f32(p[0]).f32(p[1]).f32(p[2]);
  w.end();
  return w.bytes();
}

// The sample disc's path pack: a ride up and round the sample room, as the spline controller
// loads one (a pack holding NAME.spl).
constexpr const char* kSampleSplinePackPath = "3D/SPLINE/PACK/SPLINE01.BIN";

inline std::vector<pack::Member> sampleSplineMembers() {
  return {{"SPLINE01.spl", splineFile("spline01", 1,
                                      {{0.0f, 0.5f, -3.0f}, {1.5f, 0.8f, -2.0f}, {2.5f, 1.2f, 0.0f},
                                       {1.5f, 1.6f, 2.0f}, {-0.5f, 2.0f, 2.5f}, {-2.0f, 2.2f, 1.0f}})}};
}

// Writes the pack into the disc folder (only when its bytes changed). False, with the reason on
// stderr, on failure.
inline bool writeSampleSplines(const std::filesystem::path& out) {
  std::string err;
  std::vector<uint8_t> bytes = pack::write(sampleSplineMembers(), &err);
  if (bytes.empty()) {
    std::fprintf(stderr, "mkdisc: %s: %s\n", kSampleSplinePackPath, err.c_str());
    return false;
  }
  return disc_out::put(out, kSampleSplinePackPath, bytes);
}

}  // namespace rwwrite
