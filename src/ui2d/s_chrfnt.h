// Text canvases: a text on screen is a process that owns a list of glyph entries laid out into
// textured quads from its font's glyph cache. Also the player's name in glyph slots and name cells,
// text rendered into spare rasters, and the typing fades of the message window.
#pragma once
#include <tuple>
#include <utility>

#include "engine/core/rwengine.h"
#include "platform/types.h"
#include "ui2d/s_font.h"

struct ProcessRecord;
struct RwRaster;

enum : u8 { CHRFNT_GLYPH = 0, CHRFNT_CTRL = 1, CHRFNT_PARAM = 2 };

struct ChrFntEntry {
  u8 kind;            // CHRFNT_GLYPH, CHRFNT_CTRL or CHRFNT_PARAM
  u16 code;           // glyph index, control code or parameter
  FntRasCell* cell;   // glyph entries: the cache cell (null when the glyph could not be placed)
  RwIm2DVertex v[4];
  f32 fr, fg, fb, fa;
  ChrFntEntry* next;
  ChrFntEntry* prev;
  u8 join;            // 1 stretches the glyph 8 pixels down (consecutive vertical bars)
  s16 nameIndex;      // which character of the player's name, -1 for none
};

constexpr u32 CHRFNT_KEPT_SIZE = 510;
constexpr u32 CHRFNT_FORMAT_SIZE = 256;

struct ChrFntCanvas {
  s16 glyphCount;
  ChrFntEntry* first;
  ChrFntEntry* last;
  s32 font;
  FntInfoData* info;
  f32 x, y;
  f32 areaW, areaH;
  u8 vertical;
  u8 shadow;
  f32 pitch;
  f32 lineSpacing;
  f32 depth;
  u32 colour;
  f32 fr, fg, fb, fa;
  f32 sx, sy;
  char kept[CHRFNT_KEPT_SIZE];
  u16 codeCount;
  u8 nest;  // depth of nested name prints
};

extern const u8 S_CHRFNT_ColorData[3][3];

ProcessRecord* S_CHRFNT_CreateCanvas(ProcessRecord* parent, s32 font, u8 vertical, u32 colour, f32 x, f32 y, f32 w,
                                     f32 h, f32 pitch, f32 lineSpacing, f32 depth, f32 r, f32 g, f32 b, f32 a);
ProcessRecord* Y_FONT_CreateCanvas(ProcessRecord* parent, s32 font, u8 vertical, u32 colour, f32 x, f32 y, f32 w,
                                   f32 h, f32 pitch, f32 lineSpacing, f32 depth, f32 r, f32 g, f32 b, f32 a);
ChrFntCanvas* S_CHRFNT_Work(ProcessRecord* canvas);

// Prints. The system's print calls put the placement after the format's arguments:
//   S_CHRFNT_SjisPrint(parent, font, colour, format, arguments..., x, y, pitch, depth, alpha)
// The templates below take the last five arguments as the placement and format with the rest.
struct ChrFntPlace {
  f32 x, y, pitch, depth, alpha;
};
// vsnprintf into buf (size bytes); the length formatted, cut to the buffer.
u32 ui2d_format(char* buf, u32 size, const char* fmt, ...);
ProcessRecord* S_CHRFNT_SjisPrintText(ProcessRecord* parent, s32 font, u32 colour, const ChrFntPlace& at,
                                      const char* text, u8 vertical);

namespace ui2d_detail {
template <typename... A>
ProcessRecord* sjis_print(u8 vertical, ProcessRecord* parent, s32 font, u32 colour, const char* fmt, A... args) {
  static_assert(sizeof...(A) >= 5, "x, y, pitch, depth and alpha follow the format's arguments");
  constexpr size_t N = sizeof...(A) - 5;
  auto t = std::make_tuple(args...);
  char buf[CHRFNT_FORMAT_SIZE];
  [&]<size_t... I>(std::index_sequence<I...>) { ui2d_format(buf, sizeof buf, fmt, std::get<I>(t)...); }(
      std::make_index_sequence<N>{});
  ChrFntPlace at{f32(std::get<N>(t)), f32(std::get<N + 1>(t)), f32(std::get<N + 2>(t)), f32(std::get<N + 3>(t)),
                 f32(std::get<N + 4>(t))};
  return S_CHRFNT_SjisPrintText(parent, font, colour, at, buf, vertical);
}
}  // namespace ui2d_detail

template <typename... A>
ProcessRecord* S_CHRFNT_SjisPrint(ProcessRecord* parent, s32 font, u32 colour, const char* fmt, A... args) {
  return ui2d_detail::sjis_print(0, parent, font, colour, fmt, args...);
}
template <typename... A>
ProcessRecord* Y_AdvSjisInstantPrint(ProcessRecord* parent, s32 font, u32 colour, const char* fmt, A... args) {
  return ui2d_detail::sjis_print(1, parent, font, colour, fmt, args...);
}
void S_CHRFNT_AddSjisPrint(ProcessRecord* canvas, const char* fmt, ...);
void S_CHRFNT_SjisPrintf(ProcessRecord* canvas, const char* fmt, ...);
void Y_FONT_SjisPrintf(ProcessRecord* canvas, const char* fmt, ...);
void S_CHRFNT_AddLNamePrint(ProcessRecord* canvas);
void S_CHRFNT_AddFNamePrint(ProcessRecord* canvas);
void S_CHRFNT_AddLNameRubiPrint(ProcessRecord* canvas);
void S_CHRFNT_AddFNameRubiPrint(ProcessRecord* canvas);

// Entries.
void Y_CHRFNT_AddPrint(ChrFntCanvas* c, const u16* codes);
void Y_CHRFNT_AddPrintSysFntVer(ChrFntCanvas* c, const u16* codes);
void Y_CHRFNT_AddPrintExtra2(ChrFntCanvas* c, const u16* codes);
void Y_FontOriginalCodeChecker(ChrFntCanvas* c);
void setOriginalStrObj(ChrFntCanvas* c);
void releaseDrwpktbuf(ChrFntCanvas* c);

// Setters and getters.
void S_CHRFNT_SetXyz(ProcessRecord* canvas, f32 x, f32 y, f32 depth);
void S_CHRFNT_SetXy(ProcessRecord* canvas, f32 x, f32 y);
void Y_CHRFNT_SetX(ProcessRecord* canvas, f32 x);
void Y_CHRFNT_SetY(ProcessRecord* canvas, f32 y);
void Y_CHRFNT_ReCoordinate(f32* out, ProcessRecord* canvas);
void S_CHRFNT_SetRgba(ProcessRecord* canvas, s32 r, s32 g, s32 b, s32 a);
void M_CHRFNT_SetRgba(ProcessRecord* canvas, u32 colour);
void S_CHRFNT_SetRgbaP(ProcessRecord* canvas, f32 r, f32 g, f32 b, f32 a);
void M_CHRFNT_GetRgbaP(f32* out, ProcessRecord* canvas);
void M_CHRFNT_SetAlphaP(ProcessRecord* canvas, f32 a);
f32 M_CHRFNT_GetAlphaP(ProcessRecord* canvas);
void S_CHRFNT_SetRgbaPN(ProcessRecord* canvas, s32 n, f32 r, f32 g, f32 b, f32 a);
void S_CHRFNT_SetAlphaPN(ProcessRecord* canvas, s32 n, f32 a);
u16 S_CHRFNT_GetDrawBufCode(ProcessRecord* canvas, s32 n);
f32 M_CHRFNT_GetPitch(ProcessRecord* canvas);
f32 M_CHRFNT_GetDepth(ProcessRecord* canvas);
void S_CHRFNT_SetShadow(ProcessRecord* canvas, u8 value);
void Y_CHRFNT_FontScale(ProcessRecord* canvas, f32 sx, f32 sy);
f32 Y_CHRFNT_ReScaleSize(ProcessRecord* canvas, s32 which);

// ---- player names ----
extern u16 lNameCode[8][10];
extern u16 fNameCode[8][10];
extern s32 S_CHRFNT_LNameCodeLen, S_CHRFNT_FNameCodeLen;
void S_CHRFNT_SetDefaultNameSlots(s32 font);
u8* S_CHRFNT_AcsLNameImgeData(s32 font, s32 set, s32* cw, s32* ch);
u8* S_CHRFNT_AcsFNameImgeData(s32 font, s32 set, s32* cw, s32* ch);
void Y_FirstPlayerNameEntryInit();
ProcessRecord* Y_FirstPlayerNameEntry(ProcessRecord* parent, s32 font, const char* text);
void Y_PlayerNameWrittenRaster(ChrFntCanvas* c, const u16* codes);
s16 RePlayerNameData(ChrFntCanvas* c, s32 n);

ProcessRecord* OriginalFontDatInit(u8 kind);
s32 OriginalFontEntryStat();
void OriginalFontDatCreateCom();
void ForeignLanguegeDataFreeCom();
void OrigianlFontDatFree();
void Y_FONT_SjisPrintf2(ProcessRecord* a, ProcessRecord* b, s32 unused, const char* text);

void Y_InitFontWriteAppointRaster();
RwRaster* Y_FontWriteAppointRasterType(s32 slot, s32 font, const char* text, s32 length, s32* w, s32* h);
void Y_FontWriteAppointRasterFree(RwRaster* raster);
extern RwRaster* AddFRaster[6];

// ---- typing fades ----
constexpr s32 Y_FONT_FADE_SLOTS = 32;
// The kept text's n-th two-byte character (lead byte high), 0 beyond its end.
u16 Y_ReStringData(ChrFntCanvas* c, s32 n);
ProcessRecord* Y_FONT_AllFadeProc(ProcessRecord* canvas, s32 count, s32 interval, s32 duration, f32 param);
void Y_FONT_FadeStartCom(ProcessRecord* fade);
void Y_FONT_AllFadeEndCom(ProcessRecord* fade);
s16 Y_FONT_ReNowFadeNum(ProcessRecord* fade);
u8 Y_FONT_ReAllFadeStat(ProcessRecord* fade);
ProcessRecord* Y_FONT_WordPointFadeProc(ProcessRecord* canvas, s32 n, s32 duration, u8 join, s16 nameIndex, f32 param);
