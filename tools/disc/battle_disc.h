// Battle 0's resource group on the sample disc: 3D/BATTLE/BTL0000.BIN to BTL0003.BIN, the 30
// members of the kind-0 enemy in files of 9, 7, 7 and 7 (the shared texture, the command stream,
// the 22 textures, the model as raw clump data and the five collision clumps), as the group header
// of battle 0 names them.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/emasm.h"
#include "battle/emsample.h"
#include "disc/disc_out.h"
#include "pack/pack_writer.h"
#include "rwwrite/rpwrite.h"
#include "tmx/png2tmx.h"

namespace battle_disc {

// A 32 x 32 texture of our own: bands of two colours whose width and tilt follow the index.
inline std::vector<std::uint32_t> texturePicture(int index) {
  std::vector<std::uint32_t> px(32 * 32);
  const std::uint32_t a = 0xFF000000u | std::uint32_t(60 + 7 * index) | std::uint32_t(120 + 3 * index) << 8 |
                          std::uint32_t(70 + 5 * index) << 16;
  const std::uint32_t b = 0xFF000000u | std::uint32_t(200 - 4 * index) | std::uint32_t(190 - 2 * index) << 8 |
                          std::uint32_t(150) << 16;
  const int band = 2 + index % 5, tilt = index % 3;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) px[size_t(y * 32 + x)] = ((x + tilt * y) / band) % 2 ? a : b;
  return px;
}

inline bool tmx(int index, std::vector<std::uint8_t>* out) {
  std::string err;
  if (png2tmx::convert(32, 32, texturePicture(index), 32, out, &err)) return true;
  std::fprintf(stderr, "mkdisc: battle texture %d: %s\n", index, err.c_str());
  return false;
}

// The members of battle 0 in header order.
inline bool members(const std::filesystem::path& source, std::vector<pack::Member>* out) {
  const std::filesystem::path script = source / "data" / "battle" / "em000.ems";
  std::ifstream in(script, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const emasm::Result r = emasm::assemble(text);
  if (!in.good() && text.empty()) {
    std::fprintf(stderr, "mkdisc: cannot read %s\n", script.string().c_str());
    return false;
  }
  for (const std::string& e : r.errors) std::fprintf(stderr, "mkdisc: %s:%s\n", script.string().c_str(), e.c_str());
  if (!r.errors.empty()) return false;
  std::vector<std::uint8_t> t;
  if (!tmx(22, &t)) return false;
  out->push_back({"BTLSHARE.TMX", t});
  out->push_back({"EM000.CMD", r.stream});
  for (int i = 0; i < 22; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "EM000_%02d.TMX", i);
    if (!tmx(i, &t)) return false;
    out->push_back({name, t});
  }
  out->push_back({"EM000.DFF", rwwrite::clumpFile(emsample::enemyClump())});
  int n = 0;
  for (const rwwrite::Clump& c : emsample::enemyParts()) {
    char name[32];
    std::snprintf(name, sizeof name, "EM000_C%d.DFF", n++);
    out->push_back({name, rwwrite::clumpFile(c)});
  }
  return true;
}

inline bool write(const std::filesystem::path& out, const std::filesystem::path& source) {
  std::vector<pack::Member> all;
  if (!members(source, &all)) return false;
  const size_t files[4] = {9, 7, 7, 7};
  size_t at = 0;
  for (int f = 0; f < 4; ++f) {
    std::vector<pack::Member> part(all.begin() + long(at), all.begin() + long(at + files[f]));
    at += files[f];
    std::string err;
    const std::vector<std::uint8_t> bytes = pack::write(part, &err);
    char volume[64];
    std::snprintf(volume, sizeof volume, "3D/BATTLE/BTL00%02d.BIN", f);
    if (bytes.empty()) {
      std::fprintf(stderr, "mkdisc: %s: %s\n", volume, err.c_str());
      return false;
    }
    if (!disc_out::put(out, volume, bytes)) return false;
  }
  return true;
}

}  // namespace battle_disc
