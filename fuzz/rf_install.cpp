// The mini-game's five data files come from the disc and are kept raw: any damage must be refused by
// the install's checks or read safely by every part that reads them. The input patches the sample
// files (cut them short, overwrite bytes), then the install runs and, when it accepts, the new game's
// lists, the map and view of every floor, every event, battles, riddles and every message are run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/vostharness.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_sample.h"
#include "minigame/rf_work.h"

namespace {

const std::vector<u8>& sample(int i) {
  static const std::vector<u8> files[5] = {rf_sample::enm(), rf_sample::itm(), rf_sample::map(), rf_sample::eve(),
                                           rf_sample::wrd()};
  return files[i];
}

void play() {
  _Setting_NewGame();
  for (s32 f = 0; f < RF_FLOORS; ++f) {
    rf_MapConvert(f);
    for (s32 y = 4; y <= 24; y += 3)
      for (s32 x = 4; x <= 24; x += 3)
        for (s8 d = 0; d < 4; ++d) {
          rf_MoveMyPosition(s8(f), s8(x), s8(y), d);
          rf_ScreenPartsGet();
          rf_ScreenPartsPut();
          rf_HitCheckEventInfo(2);
          rf_HitCheckSphinxInfo();
          rf_HitCheckLockdoorInfo();
        }
    rf_MapPut();
    rf_CompasMiniMapPut();
    rf_Battle_Encount();
    for (s32 t = 0; t < 3 && rf->bb->count > 0; ++t) {
      rf->bb->target = 0;
      rf->bb->actor = rf->bb->count - 1;
      rf->pl->weapon = s16(t);
      _CalcDamege(0);
      _CalcDamege(1);
      rf_MessageCompose(20000 + rfbtl->result % 3);
      rf_MessageCompose(30000 + t);
    }
    _GetItemFromEnemy();
    rf_MessageCompose(15030);
  }
  for (s32 e = 0; e < s32(RF_EVE_COUNT); ++e) {
    auto prm = [&](u32 k) { return rf_eve_s8(e, 58 + k); };
    rf_MoveMyPosition(0, 23, 23, 0);
    switch (rf_eve_s8(e, 56)) {
      case 2: rf_InitMessageEvent(rf_eve_text(e), e); break;
      case 4: rf_Battle_Encount_EventScene(e, prm(0), prm(1), prm(2), prm(3), prm(4), prm(5), prm(6), 0); break;
      case 7: rf_InitItemGetEvent(prm(0), prm(1), prm(2), e); break;
      case 9: rf_InitDamageEvent(prm(0), prm(1), prm(2), prm(3), prm(4), prm(5), e); break;
      case 10:
        rf_SetWordInput(1, e);
        rf_ProcWordInput();
        rf_ProcWordInput();
        break;
      default: break;
    }
    rf_MessagePut();
    rf_EventAfterSetFlag();
  }
  for (s32 t = 0; t < 50; ++t)
    if (rf->tre[t].floor >= 0) {
      rf_MoveMyPosition(rf->tre[t].floor, rf->tre[t].x, rf->tre[t].y, 0);
      rf_OpenTreasure();
    }
  static const s32 kMessages[] = {0, 1, 1000, 1004, 1010, 1019, 1030, 1031, 2000, 2050, 2099, 15000, 15001, 20100,
                                  20107, 20127, 20131, 39800, 39801, 39810, 40001, 40004, 40031, 41003, 41005, 41500};
  for (s32 n : kMessages) rf_MessageCompose(n);
  for (s32 i = 0; i < s32(RF_ITM_COUNT); ++i) {
    rf_GetItem(i, 3);
    rf_UseItem(i, i & 1, i & 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = vostHarnessUp({.what = VOST_HARNESS_ENGINE});
  if (!up || size > 65536) return 0;
  std::vector<u8> f[5];
  for (int i = 0; i < 5; ++i) f[i] = sample(i);
  size_t p = 0;
  // First byte: which files are cut; then a 16-bit length for each cut file.
  const u8 cut = size ? data[p++] : 0;
  for (int i = 0; i < 5; ++i)
    if ((cut >> i) & 1) {
      if (p + 2 > size) break;
      const size_t n = size_t(data[p] | data[p + 1] << 8);
      p += 2;
      f[i].resize(n);
    }
  // Then patches: file, 16-bit offset (modulo the file's size), length, bytes.
  while (p + 4 <= size) {
    std::vector<u8>& file = f[data[p] % 5];
    size_t off = size_t(data[p + 1] | data[p + 2] << 8), len = data[p + 3];
    p += 4;
    for (size_t k = 0; k < len && p < size; ++k, ++p)
      if (!file.empty()) file[(off + k) % file.size()] = data[p];
  }
  RpRandomSeed(1);
  rf_BltInitialize();
  rf_MessageInitialize();
  rf_init_darivere();
  if (rf) {
    u8* areas[5] = {rf->enm, rf->itm, rf->map, rf->eve, rf->wrd};
    const u32 caps[5] = {RF_ENM_AREA, RF_ITM_AREA, RF_MAP_AREA, RF_EVE_AREA, RF_WRD_AREA};
    u32 sizes[5];
    for (int i = 0; i < 5; ++i) {
      sizes[i] = u32(f[i].size());
      std::memcpy(areas[i], f[i].data(), f[i].size() < caps[i] ? f[i].size() : caps[i]);
    }
    rf_AfterInstall();
    const char* why = nullptr;
    if (rf_CheckInstalledData(sizes, &why)) play();
    rf_ParaTerminate();
    SAFE_DELETE_func(rf);
    rf = nullptr;
  }
  rf_MessageTerminate();
  rf_BltTerminate();
  return 0;
}
