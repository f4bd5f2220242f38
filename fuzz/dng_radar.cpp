// Feeds arbitrary bytes to the radar: the first eight choose the player's place, facing, equipment
// and a few game flags and battle slots, the rest is the radar file. A file the size check refuses
// must say why; an accepted one is built into the window around the player, whose every cell must
// come out with a type, flag and marker the rules can give, the player's own cell at the centre.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dungeon/h_radar.h"
#include "platform/ee/memory.h"
#include "state/vost_dat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    ee_memory_init();
    Init_StBuff();
    return true;
  }();
  (void)ready;
  if (size < 8 || size > (1u << 16)) return 0;
  const u8* k = bytes;
  St_SetGlobalMapId(0, k[0]);
  St_SetLocalMapId(0, u16(k[1] & 15));
  St_Set2D_X(0, k[2]);
  St_Set2D_Y(0, k[3]);
  St_SetDir(0, u16(k[4] & 3));
  for (u16 f : {u16(1000 + k[0]), u16(2146 + k[0]), u16(k[5]), u16(k[6])}) {
    if (k[7] & 1) SetGameFlag(f, "fuzz", __LINE__);
    else ClrGameFlag(f, "fuzz", __LINE__);
  }
  for (u16 s = 1; s <= 12; ++s) {
    St_SetExist(s, (k[7] >> 1) & 1);
    St_SetGlobalMapId(s, k[0]);
    St_SetLocalMapId(s, u16(k[1] & 15));
    St_Set2D_X(s, u16(k[2] + s));
    St_Set2D_Y(s, k[3]);
  }
  const size_t n = size - 8;
  std::unique_ptr<u8[]> file(new u8[n ? n : 1]);
  if (n) std::memcpy(file.get(), bytes + 8, n);

  // Every cell read of the bytes as given, in and out of the file's bounds.
  for (s32 r = -1; r <= RADAR_FILE_SIDE; r += 9)
    for (s32 c = -1; c <= RADAR_FILE_SIDE; c += 11) {
      u32 a = 1, b = 1;
      if (!H_RadarFileCell({file.get(), u32(n)}, r, c, &a, &b) && (a | b)) __builtin_trap();
    }
  const char* why = H_RadarFileCheck(file.get(), u32(n));
  auto* w = new RadarWork{};
  w->eyeDepth = s16(k[5] % 12);
  if (!why) w->file = file.get();
  else if (!why[0]) __builtin_trap();  // a refusal always says why
  H_RadarDataMake(w);
  if (why && w->valid) __builtin_trap();
  if (w->valid) {
    if (w->playerRow >= RADAR_FILE_SIDE || w->playerCol >= RADAR_FILE_SIDE) __builtin_trap();
    u32 a = 0, b = 0;
    if (!H_RadarFileCell({w->file, RADAR_FILE_BYTES}, w->playerRow, w->playerCol, &a, &b)) __builtin_trap();
    if (H_RadarCellKey(a) != H_RadarPosKey(k[0], k[1] & 15, k[2], k[3])) __builtin_trap();
    for (const auto& row : w->grid)
      for (const RadarCell& c : row) {
        if (c.marker > 11 || c.marker == 2 || c.flag > 1) __builtin_trap();
        if (H_RadarCellColour(c, true) > 13) __builtin_trap();
      }
    for (s32 s = 1; s <= 12; ++s)
      if (w->slot[s].shown && (w->slot[s].row >= RADAR_WINDOW || w->slot[s].col >= RADAR_WINDOW)) __builtin_trap();
  }
  delete w;
  return 0;
}
