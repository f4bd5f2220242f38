// Script sound numbers. Each converter knows the runs of its own range.
#include "adventure/y_advse.h"

#include "core/h_snd.h"
#include "core/pending.h"

namespace {

// Turns the sparse sound numbers of scripts into rows of the sound table, then plays, stops or
// fades that row. NumTOSeNum picks a converter by the size of the number; two compute the row from
// blocks of 100, the others search a short list of runs. Together they fill rows 1 to 3190 without
// a gap, and a number outside them becomes 0, which is still passed on to the sound call.
struct Run {
  s32 first, count, index;
};

s32 lookup(const Run* runs, s32 n, s32 number) {
  for (s32 i = 0; i < n; ++i)
    if (number >= runs[i].first && number < runs[i].first + runs[i].count) return runs[i].index + number - runs[i].first;
  return 0;
}

s32 _CnvSe000(s32 n) {
  static const Run r[] = {{2, 43, 1}, {1000, 15, 44}, {2000, 13, 59}, {3000, 44, 72}, {4000, 53, 116}, {5000, 18, 169}};
  return lookup(r, 6, n);
}
s32 _CnvSe001(s32 n) {
  static const Run r[] = {{10000, 11, 187}, {10100, 11, 198}, {10200, 11, 209}, {30000, 401, 220}, {40000, 1251, 621}};
  return lookup(r, 5, n);
}
s32 _CnvSe004(s32 n) {
  static const Run r[] = {{41251, 175, 1872}};
  return lookup(r, 1, n);
}
s32 _CnvSe002(s32 n) {
  if (n < 50000 || n > 55013) return 0;
  // Each hundred uses its first 14 numbers: 50102 gives k = 1, m = 2 and row 2047 + 14 + 2 = 2063,
  // while 50114 gives 0.
  s32 k = (n - 50000) / 100, m = (n - 50000) % 100;
  return m <= 13 ? 2047 + 14 * k + m : 0;
}
s32 _CnvSe003(s32 n) {
  if (n < 60000 || n > 60485) return 0;
  s32 k = (n - 60000) / 100, m = (n - 60000) % 100;
  return m <= 85 ? 2761 + 86 * k + m : 0;
}

}  // namespace

s32 NumTOSeNum(s32 n) {
  if (n < 10000) return _CnvSe000(n);
  if (n <= 41250) return _CnvSe001(n);
  if (n <= 49999) return _CnvSe004(n);
  if (n <= 59999) return _CnvSe002(n);
  return _CnvSe003(n);
}

void Y_AdvSePlay(s32 number) { ReqSe(s16(NumTOSeNum(number))); }
void Y_AdvSeStop(s32 number) { StopSe(NumTOSeNum(number)); }
void Y_AdvSeFadePlay(s32 number, s32 frames) {
  if (s16(frames) == 0)
    ReqSe(s16(NumTOSeNum(number)));
  else
    FadeInSe(NumTOSeNum(number), frames);
}
void Y_AdvSeFadeStop(s32 number, s32 frames) {
  if (frames != 0)
    FadeOutSe(NumTOSeNum(number), frames);
  else
    StopSe(NumTOSeNum(number));
}
