// The music and sound tables. Sample content: the rows keep every count, range and rule the game's
// sound layer relies on; which sound a row names is ours.
#include <array>
#include <cstdio>

#include "core/h_snd.h"

const BgmEntry BgmTbl[BGM_TBL_ROWS] = {
    {"sound\\adx\\bgm\\M46.adx"}, {"sound\\adx\\bgm\\M01.adx"}, {"sound\\adx\\bgm\\M02.adx"},
    {"sound\\adx\\bgm\\M03.adx"}, {"sound\\adx\\bgm\\M04.adx"}, {"sound\\adx\\bgm\\M05_kari.adx"},
    {"sound\\adx\\bgm\\M06.adx"}, {"sound\\adx\\bgm\\M07.adx"}, {"sound\\adx\\bgm\\M08.adx"},
    {"sound\\adx\\bgm\\M09.adx"}, {"sound\\adx\\bgm\\M10.adx"}, {"sound\\adx\\bgm\\M11.adx"},
    {"sound\\adx\\bgm\\M12.adx"}, {"sound\\adx\\bgm\\M13.adx"}, {"sound\\adx\\bgm\\M14.adx"},
    {"sound\\adx\\bgm\\M46.adx"}, {"sound\\adx\\bgm\\M16.adx"}, {"sound\\adx\\bgm\\M17.adx"},
    {"sound\\adx\\bgm\\M18.adx"}, {"sound\\adx\\bgm\\M19.adx"}, {"sound\\adx\\bgm\\M46.adx"},
    {"sound\\adx\\bgm\\M21.adx"}, {"sound\\adx\\bgm\\M22.adx"}, {"sound\\adx\\bgm\\M23.adx"},
    {"sound\\adx\\bgm\\M24.adx"}, {"sound\\adx\\bgm\\M25.adx"}, {"sound\\adx\\bgm\\M26.adx"},
    {"sound\\adx\\bgm\\M27.adx"}, {"sound\\adx\\bgm\\M28.adx"}, {"sound\\adx\\bgm\\M29.adx"},
    {"sound\\adx\\bgm\\M30.adx"}, {"sound\\adx\\bgm\\M31.adx"}, {"sound\\adx\\bgm\\M32.adx"},
    {"sound\\adx\\bgm\\M33.adx"}, {"sound\\adx\\bgm\\M34.adx"}, {"sound\\adx\\bgm\\M35.adx"},
    {"sound\\adx\\bgm\\M36.adx"}, {"sound\\adx\\bgm\\M37.adx"}, {"sound\\adx\\bgm\\M38.adx"},
    {"sound\\adx\\bgm\\M39.adx"}, {"sound\\adx\\bgm\\M46.adx"}, {"sound\\adx\\bgm\\M41.adx"},
    {"sound\\adx\\bgm\\M46.adx"}, {"sound\\adx\\bgm\\M43.adx"}, {"sound\\adx\\bgm\\M44.adx"},
    {"sound\\adx\\bgm\\M46.adx"}, {"sound\\adx\\bgm\\M46.adx"}, {"sound\\adx\\bgm\\M46.adx"},
    {"sound\\adx\\bgm\\M48.adx"}, {"sound\\adx\\bgm\\M49.adx"}, {"sound\\adx\\bgm\\M50.adx"},
    {"sound\\adx\\bgm\\M51.adx"}, {"sound\\adx\\bgm\\M52.adx"}, {"sound\\adx\\bgm\\M52.adx"},
    {"sound\\adx\\bgm\\M54.adx"}, {"sound\\adx\\bgm\\M55.adx"}, {"sound\\adx\\bgm\\M56.adx"},
    {"sound\\adx\\bgm\\M57.adx"}, {"sound\\adx\\bgm\\M58.adx"}, {"sound\\adx\\bgm\\M59.adx"},
    {"sound\\adx\\bgm\\M54.adx"}, {"sound\\adx\\bgm\\M54.adx"}, {"sound\\adx\\bgm\\M54.adx"},
    {"sound\\adx\\bgm\\M54.adx"}, {"sound\\adx\\bgm\\M54.adx"}, {"sound\\adx\\bgm\\M65.adx"},
    {"sound\\adx\\bgm\\M66.adx"}, {"sound\\adx\\bgm\\M67.adx"}, {"sound\\adx\\bgm\\M68.adx"},
    {"sound\\adx\\bgm\\M54.adx"}, {"sound\\adx\\bgm\\M54.adx"},
};

namespace {

// Rows 0-248: bank sounds, but for 23 ADX files on record 1: 4013-4026 at rows 100-113 and every
// third file of 30000-30024 at rows 200-208. The bank sounds fill the slots in order, 33 to a slot
// (the last slot takes 28), and spread over records 2-15 so that neighbouring rows sound together.
constexpr s32 kAdxRowsA = 100, kAdxRowsB = 200;

constexpr std::array<SeEntry, SE_TBL_ROWS> make_se_tbl() {
  std::array<SeEntry, SE_TBL_ROWS> t{};
  s32 bank = 0;
  for (s32 r = 0; r < 249; ++r) {
    if (r >= kAdxRowsA && r < kAdxRowsA + 14) {
      t[r] = SeEntry{SE_KIND_ADX, u16(4013 + r - kAdxRowsA), 0, 1, 0};
    } else if (r >= kAdxRowsB && r < kAdxRowsB + 9) {
      t[r] = SeEntry{SE_KIND_ADX, u16(30000 + 3 * (r - kAdxRowsB)), 0, 1, 0};
    } else {
      t[r] = SeEntry{SE_KIND_BANK, 0, u8(bank / 33), u8(2 + bank % 14), s8(bank % 33)};
      ++bank;
    }
  }
  // Rows 249-620: files 30029-30400, on records 1, 2 and 3 in turn.
  for (s32 r = 249; r <= 620; ++r) t[r] = SeEntry{SE_KIND_ADX, u16(30029 + r - 249), 0, u8(1 + (r - 249) % 3), 0};
  // Rows 621-2046: files 40000-41425, on records 2 and 3 in turn.
  for (s32 r = 621; r <= 2046; ++r) t[r] = SeEntry{SE_KIND_ADX, u16(40000 + r - 621), 0, u8(2 + (r - 621) % 2), 0};
  // Rows 2047-2760: files 50000-55013 spread evenly, on record 1.
  for (s32 r = 2047; r <= 2760; ++r)
    t[r] = SeEntry{SE_KIND_ADX, u16(50000 + (r - 2047) * 5013 / 713), 0, 1, 0};
  // Rows 2761-3190: the navigation voices, five sets of 86; set k uses files 60000 + 100k + v.
  for (s32 r = 2761; r <= 3190; ++r) {
    const s32 k = (r - 2761) / 86, v = (r - 2761) % 86;
    t[r] = SeEntry{SE_KIND_ADX, u16(60000 + 100 * k + v), 0, 3, 0};
  }
  return t;
}

}  // namespace

constinit const std::array<SeEntry, SE_TBL_ROWS> SeTbl = make_se_tbl();

void H_SeFileName(u16 file, char* out) {
  const char* dir = file < 40000 ? "se1" : file < 41000 ? "se2" : file < 50000 ? "se3" : file < 60000 ? "se4" : "se5";
  std::snprintf(out, 32, "sound\\adx\\%s\\%05d.adx", dir, file);
}
