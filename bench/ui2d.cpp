// The 2D layer's frame costs: a full three-line message window of 60 kanji printed with a cold and
// with a warm glyph cache, and 512 sprites drawn in a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "core/vostharness.h"
#include "core/vosttask.h"
#include "engine/core/rwcore.h"
#include "platform/dma/dma.h"
#include "platform/kernel/kernel.h"
#include "platform/text/sjis.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

namespace {

void Up() {
  static bool up = [] {
    bool ok = vostHarnessUp({.what = VOST_HARNESS_ENGINE, .fonts = true});
    H_InitBlbrd();
    return ok;
  }();
  if (!up) std::abort();
}

// Three lines of 20 kanji each, 60 different kanji in all (the adventure cache holds 84 glyphs).
std::string Message() {
  const u16* dic = S_FNTUTL_adv24x26_sjisDicData;
  std::string s;
  for (int line = 0; line < 3; ++line) {
    for (int i = 0; i < 20; ++i) {
      u16 code = dic[1 + 1000 + line * 20 + i];
      s += char(code >> 8);
      s += char(code & 0xFF);
    }
    if (line < 2) s += "＠改行"_sj;
  }
  return s;
}

void BM_MessageWindowColdCache(benchmark::State& state) {
  Up();
  const std::string msg = Message();
  ProcessRecord* canvas = Y_FONT_CreateCanvas(nullptr, 2, 0, 0xFFFFFFFFu, 40, 320, 512, 448, 0, 4, 10, 1, 1, 1, 1);
  for (auto _ : state) {
    state.PauseTiming();
    Y_FNTRAS_ReInitProc(2);  // every glyph must be copied again
    state.ResumeTiming();
    S_CHRFNT_SjisPrintf(canvas, "%s", msg.c_str());
    benchmark::DoNotOptimize(S_CHRFNT_Work(canvas)->glyphCount);
  }
  killProcess(canvas);
  processMain();
  processMain();
}
BENCHMARK(BM_MessageWindowColdCache);

void BM_MessageWindowWarmCache(benchmark::State& state) {
  Up();
  const std::string msg = Message();
  ProcessRecord* canvas = Y_FONT_CreateCanvas(nullptr, 3, 0, 0xFFFFFFFFu, 40, 320, 512, 448, 0, 4, 10, 1, 1, 1, 1);
  S_CHRFNT_SjisPrintf(canvas, "%s", msg.c_str());
  for (auto _ : state) {
    S_CHRFNT_SjisPrintf(canvas, "%s", msg.c_str());
    benchmark::DoNotOptimize(S_CHRFNT_Work(canvas)->glyphCount);
  }
  killProcess(canvas);
  processMain();
  processMain();
}
BENCHMARK(BM_MessageWindowWarmCache);

void BM_Draw512Sprites(benchmark::State& state) {
  Up();
  for (BlbrdSprite& s : blbrd_block) s = BlbrdSprite{};
  h_blbrd_ptr = h_blbrd_last_ptr = h_blbrd2_ptr = h_blbrd2_last_ptr = nullptr;
  // 499 fill the 2D pass's sort table; the rest go on the near list.
  for (int i = 0; i < 512; ++i) {
    f32 x = f32((i * 37) % 480), y = f32((i * 53) % 420), d = f32((i * 131) % 600);
    if (i < 499)
      H_CreateBlbrd(4, i % 19, x, y, BLBRD_PLAY_LOOP, d);
    else
      H_CreateNearBlbrd(4, i % 19, x, y, BLBRD_PLAY_LOOP, d);
  }
  for (auto _ : state) {
    H_SeqBlbrd3D();
    H_SeqBlbrd();
    H_SeqBlbrd2();
    H_SeqNearBlbrd();
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Draw512Sprites);

}  // namespace
