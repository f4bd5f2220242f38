// The sample disc's texture dictionary: the sample textures in one dictionary file.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "texdict/samples.h"

namespace texdict_disc {

constexpr const char* kVolumePath = "TEST/TEXTURES.TXD";

// Writes the dictionary (only when its bytes changed). False, with the reason on stderr, on failure.
inline bool write(const std::filesystem::path& out) {
  std::vector<uint8_t> bytes = texdict::dictionary(texdict::sampleTextures());
  std::filesystem::path to = out / kVolumePath;
  std::error_code ec;
  std::filesystem::create_directories(to.parent_path(), ec);
  std::vector<uint8_t> old;
  if (std::ifstream in(to, std::ios::binary); in) old.assign(std::istreambuf_iterator<char>(in), {});
  if (old == bytes) return true;
  std::ofstream w(to, std::ios::binary | std::ios::trunc);
  w.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!w) {
    std::fprintf(stderr, "mkdisc: cannot write %s\n", kVolumePath);
    return false;
  }
  return true;
}

}  // namespace texdict_disc
