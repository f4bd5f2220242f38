// The particle effects of the sample disc: the pack EFFECT/PTSAMPLE.BIN with the five sample effects
// under A/ and their textures under A/TEXTURES/ (as TMX images), and the particle viewer's
// demonstration ADV/RF/PT03_02.BIN. The same files, loose, are the developer host folder's
// TEST/PELIQUAR/ (tools/devdata). The viewer's two blitter pictures, ADV/RF/IMAGE/SYSTEM.TMX and the
// background ADV/RF/BKSCREEN.TMX, are drawn here.
#pragma once
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/disc_out.h"
#include "pack/pack_writer.h"
#include "rwwrite/prtsamples.h"
#include "tmx/png2tmx.h"

namespace particles_disc {

struct File {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

inline std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The effects and their textures, named below their folder.
inline bool effectFiles(std::vector<File>* out) {
  for (const prtsamples::Sample& s : prtsamples::samples())
    out->push_back({std::string(s.name) + ".DFF", rwwrite::clumpFile(s.clump)});
  out->push_back({"FIRE01.ANM", prtsamples::fireAnimation()});
  for (const texdict::Texture& t : prtsamples::textures()) {
    const texdict::Picture& p = t.levels[0];
    std::vector<std::uint8_t> tmx;
    std::string err;
    if (!png2tmx::convert(std::uint32_t(p.width), std::uint32_t(p.height), p.rgba, 32, &tmx, &err)) {
      std::fprintf(stderr, "mkdisc: particle texture %s: %s\n", t.name.c_str(), err.c_str());
      return false;
    }
    out->push_back({"TEXTURES/" + upper(t.name) + ".TMX", std::move(tmx)});
  }
  return true;
}

inline std::uint32_t rgba(int r, int g, int b, int a = 255) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// The viewer's background, the whole 512 x 448 screen: a night-blue wash lighter towards the floor
// line two thirds down, a faint grid of 32-pixel cells over it and the floor line itself, so that an
// effect's size and drift can be read against it.
inline std::vector<std::uint32_t> backgroundPicture() {
  constexpr int W = 512, H = 448, floor = 300;
  std::vector<std::uint32_t> px(size_t(W) * H);
  for (int y = 0; y < H; ++y) {
    const int band = y < floor ? y / 8 : (H - 1 - y) / 8 + 4;  // 8-row bands keep it within 256 colours
    const int r = 10 + band, g = 14 + band, b = 34 + 2 * band;
    for (int x = 0; x < W; ++x) {
      std::uint32_t c = rgba(r, g, b);
      if (x % 32 == 0 || y % 32 == 0) c = rgba(r + 14, g + 18, b + 24);
      if (y == floor || y == floor + 1) c = rgba(90, 110, 150);
      px[size_t(y) * W + size_t(x)] = c;
    }
  }
  return px;
}

// The blitter's system sheet, 128 x 128: a framed panel (the top left 64 x 32), a cursor arrow (64, 0)
// and eight colour swatches of 16 x 16 along the bottom row.
inline std::vector<std::uint32_t> systemPicture() {
  constexpr int W = 128, H = 128;
  std::vector<std::uint32_t> px(size_t(W) * H, rgba(0, 0, 0, 0));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool edge = x < 2 || x > 61 || y < 2 || y > 29;
      px[size_t(y) * W + size_t(x)] = edge ? rgba(200, 210, 230) : rgba(20, 30, 70, 160);
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y / 2; ++x) px[size_t(y) * W + size_t(64 + x)] = rgba(250, 230, 120);
  static const int swatch[8][3] = {{255, 255, 255}, {255, 80, 80},  {80, 255, 80},  {80, 120, 255},
                                   {255, 220, 60},  {255, 120, 0}, {180, 80, 255}, {60, 60, 60}};
  for (int k = 0; k < 8; ++k)
    for (int y = 112; y < 128; ++y)
      for (int x = 16 * k; x < 16 * k + 16; ++x)
        px[size_t(y) * W + size_t(x)] = rgba(swatch[k][0], swatch[k][1], swatch[k][2]);
  return px;
}

inline bool viewerPictures(std::vector<File>* out) {
  struct Picture {
    const char* name;
    int w, h;
    std::vector<std::uint32_t> px;
  };
  const Picture pictures[] = {{"IMAGE/SYSTEM.TMX", 128, 128, systemPicture()},
                              {"BKSCREEN.TMX", 512, 448, backgroundPicture()}};
  for (const Picture& p : pictures) {
    std::vector<std::uint8_t> tmx;
    std::string err;
    if (!png2tmx::convert(std::uint32_t(p.w), std::uint32_t(p.h), p.px, 0, &tmx, &err)) {
      std::fprintf(stderr, "mkdisc: viewer picture %s: %s\n", p.name, err.c_str());
      return false;
    }
    out->push_back({p.name, std::move(tmx)});
  }
  return true;
}

inline bool write(const std::filesystem::path& out) {
  std::vector<File> pictures;
  if (!viewerPictures(&pictures)) return false;
  for (const File& f : pictures)
    if (!disc_out::put(out, "ADV/RF/" + f.name, f.bytes)) return false;
  std::vector<File> files;
  if (!effectFiles(&files)) return false;
  std::vector<pack::Member> effect, demo;
  for (const File& f : files) {
    effect.push_back({"A/" + f.name, f.bytes});
    if (f.name == "SPARK01.DFF") demo.push_back({"PT03_02.DFF", f.bytes});
    if (f.name == "TEXTURES/PTSPARK.TMX") demo.push_back({f.name, f.bytes});
  }
  for (auto [volume, members] : {std::pair{"EFFECT/PTSAMPLE.BIN", &effect}, std::pair{"ADV/RF/PT03_02.BIN", &demo}}) {
    std::string err;
    std::vector<std::uint8_t> bytes = pack::write(*members, &err);
    if (bytes.empty()) {
      std::fprintf(stderr, "mkdisc: %s: %s\n", volume, err.c_str());
      return false;
    }
    if (!disc_out::put(out, volume, bytes)) return false;
  }
  return true;
}

}  // namespace particles_disc
