// The numeric sprite font: numbers and short ASCII labels drawn as quads from one 256 x 256 image,
// queued by each print and drawn and emptied once a frame by the 2D pass.
#pragma once
#include <tuple>
#include <utility>

#include "engine/core/rwengine.h"
#include "platform/types.h"

struct RwRaster;

constexpr s32 NUMFONT_SLOTS = 255;
struct NumFontQuad {
  RwIm2DVertex v[4];
};
extern NumFontQuad DrawObjectBuffer[NUMFONT_SLOTS];
extern NumFontQuad* PNowDrawObjectBuffer;
extern RwRaster* PTexRaster;
extern const f32 WhData[3][2];
extern const f32 OrgUvData[3][2];
extern const f32 StepUvWhData[3][2];

void S_NumFontInitialize();
void S_NumFontFlush();
// Queues an already formatted text; returns its length (0 queues nothing).
s32 S_NumFontPrintText(s32 kind, u32 colour, const char* text, f32 x, f32 y, f32 depth, f32 spacing);
u32 S_NumFont_Format(char* buf, u32 size, const char* fmt, ...);

// S_NumFontPrint(kind, colour, format, arguments..., x, y, depth, spacing): the last four arguments
// place the text, the others are the format's.
template <typename... A>
s32 S_NumFontPrint(s32 kind, u32 colour, const char* fmt, A... args) {
  static_assert(sizeof...(A) >= 4, "x, y, depth and spacing follow the format's arguments");
  constexpr size_t N = sizeof...(A) - 4;
  auto t = std::make_tuple(args...);
  char buf[256];
  u32 len = [&]<size_t... I>(std::index_sequence<I...>) { return S_NumFont_Format(buf, sizeof buf, fmt, std::get<I>(t)...); }(
      std::make_index_sequence<N>{});
  (void)len;
  return S_NumFontPrintText(kind, colour, buf, f32(std::get<N>(t)), f32(std::get<N + 1>(t)), f32(std::get<N + 2>(t)),
                            f32(std::get<N + 3>(t)));
}
