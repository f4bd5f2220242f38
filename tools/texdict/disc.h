// The sample disc's texture dictionary: the sample textures in one dictionary file.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "disc/disc_out.h"
#include "texdict/samples.h"

namespace texdict_disc {

constexpr const char* kVolumePath = "TEST/TEXTURES.TXD";

// Writes the dictionary (only when its bytes changed). False, with the reason on stderr, on failure.
inline bool write(const std::filesystem::path& out) {
  return disc_out::put(out, kVolumePath, texdict::dictionary(texdict::sampleTextures()));
}

}  // namespace texdict_disc
