// SAMPLE CONTENT: the object and cursor tables of the sample disc's dungeon models.
#include "state/st_dngobj.h"

#include <array>

namespace {

constexpr u16 N = 0xFFFF;
constexpr u16 kAnyDir = 0xF0;    // every absolute direction
constexpr u16 kFront = 0x01;     // only from the side the object faces

constexpr DngObjectInfo info(u16 kind, s8 updown, s8 leftright, u16 dirs, u16 a = N, u16 b = N, u16 c = N,
                             u16 d = N) {
  return DngObjectInfo{kind, u16(u8(updown) | u16(u8(leftright)) << 8), {a, b, c, d}, dirs};
}

constexpr std::array<DngObjectInfo, DNG_OBJECT_INFOS> make_objects() {
  std::array<DngObjectInfo, DNG_OBJECT_INFOS> t{};
  for (auto& e : t) e = info(0, 0, 0, 0);
  t[1] = info(4, 0, 0, kAnyDir);             // door dr001: open
  t[2] = info(6, 0, 0, kAnyDir);             // door dr002: a locked door
  t[10] = info(1, 1, 0, kAnyDir);            // cm010: the block, pushed and pulled
  t[11] = info(2, 2, 0, kFront);             // cm011: the lever, positions 0-2
  t[12] = info(8, 0, 0, kAnyDir, 401, 402);  // cm012: the statue, takes the carved key or the seal
  t[13] = info(3, 0, 0, kAnyDir);            // cm013: something to take
  t[14] = info(9, 0, 0, kAnyDir);            // cm014: the lift to the surface
  t[15] = info(11, 0, 0, kAnyDir);           // cm015: the supply crate
  t[16] = info(12, 0, 0, kAnyDir);           // cm016: the recorder
  t[17] = info(1, -4, 3, kAnyDir);           // cm017: the turning statue (a cycle up-down, 3 turns)
  t[18] = info(2, -3, 0, kFront);            // cm018: the wheel, a cycle of four positions
  t[19] = info(2, 3, 0, kFront);             // cm019: the three-step gate lever
  return t;
}

constexpr std::array<DngObjectInfo, DNG_OBJECT_ADDITIONAL> make_additional() {
  std::array<DngObjectInfo, DNG_OBJECT_ADDITIONAL> t{};
  for (auto& e : t) e = info(0, 0, 0, 0);
  t[0] = info(5, 0, 0, kAnyDir);  // 1000 box
  t[1] = info(6, 0, 0, kAnyDir);  // 1001 box, locked
  t[2] = info(6, 0, 0, kAnyDir);  // 1002 box, locked hard
  t[3] = info(4, 0, 0, kAnyDir);  // 1003 door
  t[4] = info(6, 0, 0, kAnyDir);  // 1004 door, locked
  t[5] = info(6, 0, 0, kAnyDir);  // 1005 door, locked hard
  t[6] = info(3, 0, 0, kAnyDir);  // 1006 pot
  t[7] = info(6, 0, 0, kAnyDir);  // 1007 pot, locked
  t[8] = info(6, 0, 0, kAnyDir);  // 1008 pot, locked hard
  t[42] = info(0, 0, 0, kAnyDir); // 1042 an empty crate
  return t;
}

template <s32 Rows>
constexpr std::array<std::array<s32, 4>, Rows> make_boxes() {
  std::array<std::array<s32, 4>, Rows> t{};
  for (auto& r : t) r = {256, 224, 169, 126};
  return t;
}

}  // namespace

const DngObjectInfo dungeon_enemy = info(14, 0, 0, kAnyDir);
const std::array<DngObjectInfo, DNG_OBJECT_INFOS> dungeon_object = make_objects();
const std::array<DngObjectInfo, DNG_OBJECT_ADDITIONAL> dungeon_object_additional = make_additional();

const s32 k_defaultCursorBox[4] = {256, 224, 169, 126};

namespace {
constexpr std::array<std::array<s32, 4>, DNG_MODEL_CM> make_cm() {
  auto t = make_boxes<DNG_MODEL_CM>();
  t[10] = {256, 250, 180, 150};  // the block
  t[11] = {256, 230, 90, 140};   // the lever
  t[12] = {256, 200, 150, 220};  // the statue
  t[15] = {256, 250, 200, 130};  // the crate
  return t;
}
constexpr std::array<std::array<s32, 4>, DNG_MODEL_DR> make_dr() {
  auto t = make_boxes<DNG_MODEL_DR>();
  for (auto& r : t) r = {256, 200, 220, 300};
  return t;
}
}  // namespace

const std::array<std::array<s32, 4>, DNG_MODEL_CM> dungeon_model_cm = make_cm();
const std::array<std::array<s32, 4>, DNG_MODEL_DR> dungeon_model_dr = make_dr();
const std::array<std::array<s32, 4>, DNG_MODEL_ENEMY> dungeon_model_enemy = make_boxes<DNG_MODEL_ENEMY>();

const DngObjectInfo* k_dngObjectInfo(u32 infoId) {
  static const DngObjectInfo none = info(0, 0, 0, 0);
  if (infoId < u32(DNG_OBJECT_INFOS)) return &dungeon_object[infoId];
  if (infoId >= 1000 && infoId - 1000 < u32(DNG_OBJECT_ADDITIONAL)) return &dungeon_object_additional[infoId - 1000];
  return &none;
}

const s32* k_dngModelCursor(s32 modelId, bool door) {
  if (door) return modelId >= 0 && modelId < DNG_MODEL_DR ? dungeon_model_dr[size_t(modelId)].data() : k_defaultCursorBox;
  return modelId >= 0 && modelId < DNG_MODEL_CM ? dungeon_model_cm[size_t(modelId)].data() : k_defaultCursorBox;
}
