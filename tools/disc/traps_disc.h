// The trap packs of the sample disc, built in code from boxes: "3D/TRAP/PACK/TRAP01.BIN" with the
// shooting trap cm291 (a spiked sled that slides out of a wall along its row) and
// "3D/TRAP/PACK/TRAP08.BIN" with the closing walls of area 53's trap room, cm186 on the west and
// cm187 on the east. SAMPLE CONTENT: our own shapes and colours.
//
// The walls are placed by the trap at their inner face's x; their boxes carry the room's height and
// rows (z 13-35 for the rows y 7-17 of a layer whose z origin is 0).
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/disc_out.h"
#include "pack/pack_writer.h"
#include "rwwrite/dngobjects.h"

namespace traps_disc {

// cm291: a sled with a spike on each side, authored with z up as the models a trap turns to its
// facing are.
inline const std::vector<rwwrite::DngPart>& sledParts() {
  static const std::vector<rwwrite::DngPart> parts = {
      {-1, {0, 0, 0}, {0, 0, 0.35f}, {0.5f, 0.5f, 0.35f}, {120, 86, 52, 255}},
      {0, {0.5f, 0, 0.35f}, {0.2f, 0, 0}, {0.2f, 0.08f, 0.08f}, {200, 200, 210, 255}},
      {0, {-0.5f, 0, 0.35f}, {-0.2f, 0, 0}, {0.2f, 0.08f, 0.08f}, {200, 200, 210, 255}},
      {0, {0, 0.5f, 0.35f}, {0, 0.2f, 0}, {0.08f, 0.2f, 0.08f}, {200, 200, 210, 255}},
      {0, {0, -0.5f, 0.35f}, {0, -0.2f, 0}, {0.08f, 0.2f, 0.08f}, {200, 200, 210, 255}},
  };
  return parts;
}

// A closing wall: a slab 4 units thick on the outer side of x 0, with a darker band at its foot.
inline std::vector<rwwrite::DngPart> wallParts(float side, std::array<uint8_t, 4> rgba) {
  return {
      {-1, {0, 0, 0}, {side * 2.0f, 1.5f, 24.0f}, {2.0f, 1.5f, 11.0f}, rgba},
      {0, {0, 0, 0}, {side * 0.15f, 0.2f, 24.0f}, {0.15f, 0.2f, 11.0f}, {60, 50, 45, 255}},
  };
}

inline std::vector<pack::Member> trap01Members() {
  return {{"cm291.dff", rwwrite::clumpFile(rwwrite::dngJointed(sledParts(), {.hierarchy = false}))}};
}

inline std::vector<pack::Member> trap08Members() {
  return {{"cm186.dff", rwwrite::clumpFile(rwwrite::dngJointed(wallParts(-1.0f, {150, 60, 50, 255}), {.hierarchy = false}))},
          {"cm187.dff", rwwrite::clumpFile(rwwrite::dngJointed(wallParts(1.0f, {50, 80, 150, 255}), {.hierarchy = false}))}};
}

// Writes the trap packs into the disc folder. False, with the reason on stderr, on failure.
inline bool write(const std::filesystem::path& out) {
  const std::pair<const char*, std::vector<pack::Member>> packs[] = {
      {"3D/TRAP/PACK/TRAP01.BIN", trap01Members()},
      {"3D/TRAP/PACK/TRAP08.BIN", trap08Members()},
  };
  for (const auto& [path, members] : packs) {
    std::string err;
    std::vector<uint8_t> bytes = pack::write(members, &err);
    if (bytes.empty()) {
      std::fprintf(stderr, "mkdisc: %s: %s\n", path, err.c_str());
      return false;
    }
    if (!disc_out::put(out, path, bytes)) return false;
  }
  return true;
}

}  // namespace traps_disc
