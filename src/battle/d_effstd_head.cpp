// The effects' group headers. SAMPLE CONTENT: every effect id has a header of one member group and one
// pack; the sample disc carries the packs of the effects its road plays (the ids below), each holding
// its model, its command stream and its texture, in that order. Other ids name the same three members
// in a pack the disc does not have: such an effect loads as ready with nothing to play.
#include <array>

#include "battle/d_effstd.h"

namespace {

constexpr u8 kMembers[] = {1, 4, 0};  // clump, command stream, texture

constexpr std::array<std::array<u8, 128>, EFFSTD_HEADS> build() {
  std::array<std::array<u8, 128>, EFFSTD_HEADS> t{};
  for (s32 id = 0; id < EFFSTD_HEADS; ++id) {
    auto& h = t[size_t(id)];
    const char prefix[] = "effect/res/../es";
    size_t at = 0;
    h[at++] = u8(sizeof prefix - 1 + 3);
    for (size_t i = 0; i + 1 < sizeof prefix; ++i) h[at++] = u8(prefix[i]);
    h[at++] = u8('0' + id / 100);
    h[at++] = u8('0' + id / 10 % 10);
    h[at++] = u8('0' + id % 10);
    h[at++] = 1;  // member groups
    h[at++] = u8(sizeof kMembers);
    h[at++] = 1;  // packs
    h[at++] = u8(sizeof kMembers);
    for (size_t m = 0; m < sizeof kMembers; ++m) {
      h[at++] = 0;
      h[at++] = u8(m);
      h[at++] = kMembers[m];
    }
  }
  return t;
}

}  // namespace

constinit const std::array<std::array<u8, 128>, EFFSTD_HEADS> d_effstd_head = build();
