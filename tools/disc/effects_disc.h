// The effects of the sample disc: EFFECT/ESnnn00.BIN for the effects the road plays (tools/effect),
// the target shadow's EFFECT/SHADOW.BIN ("syadou") and the damage numbers' EFFECT/EFFDMG.BIN
// ("dm_font", 128 x 256, the digits 0-9 in 3 columns of 40 and 4 rows of 64 texels).
#pragma once
#include <filesystem>
#include <string>

#include "disc/disc_out.h"
#include "effect/effect_samples.h"
#include "effect/effect_textures.h"

namespace effects_disc {

inline bool write(const std::filesystem::path& out, const std::filesystem::path& data) {
  for (int id : effect_samples::ids()) {
    std::string src, err;
    std::vector<uint8_t> bytes;
    if (!effect_samples::readSource((data / "effect").string(), id, &src, &err) ||
        !effect_samples::pack(id, src, &bytes, &err)) {
      std::fprintf(stderr, "mkdisc: effect %d: %s\n", id, err.c_str());
      return false;
    }
    if (!disc_out::put(out, "EFFECT/" + effect_samples::name(id) + "00.BIN", bytes)) return false;
  }
  for (auto [volume, tex] : {std::pair{"EFFECT/SHADOW.BIN", effect_textures::shadow()},
                             std::pair{"EFFECT/EFFDMG.BIN", effect_textures::digits()}}) {
    std::string err;
    std::vector<uint8_t> bytes = effect_textures::packOf(tex, &err);
    if (bytes.empty()) {
      std::fprintf(stderr, "mkdisc: %s: %s\n", volume, err.c_str());
      return false;
    }
    if (!disc_out::put(out, volume, bytes)) return false;
  }
  return true;
}

}  // namespace effects_disc
