// The particle effects of the sample disc: the pack EFFECT/PTSAMPLE.BIN with the five sample effects
// under A/ and their textures under A/TEXTURES/ (as TMX images), and the particle viewer's
// demonstration ADV/RF/PT03_02.BIN. The same files, loose, are the developer host folder's
// TEST/PELIQUAR/ (tools/devdata).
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

inline bool write(const std::filesystem::path& out) {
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
