// Font files come from the disc: any bytes must be taken into use consistently or refused, and glyphs
// printed from an accepted file stay inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "ui2d/s_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = vostHarnessUp({.what = VOST_HARNESS_ENGINE});
  if (!up || size > (4u << 20)) return 0;
  // The file lives in a tracked block, as a disc request's buffer does.
  u8* file = static_cast<u8*>(custom_malloc(u32(size ? size : 1), MEM_CATEGORY_GAME, "fuzz", __LINE__));
  if (!file) return 0;
  if (size) std::memcpy(file, data, size);
  const s32 font = size & 1 ? 7 : 0;
  if (S_FNT_TakeFile(font, file, u32(size))) {
    const FntInfoData& f = FntInfo[font];
    if (f.glyphs < file || f.glyphs + u64(f.glyphCount) * f.bytesPerGlyph > file + size) __builtin_trap();
    // Print every glyph index a dictionary can give, and a few beyond.
    for (u32 g = 0; g < f.glyphCount + 4 && g < 600; ++g) {
      FntRasCell* c = S_FNTRAS_AcquireGlyph(font, u16(g), FNTRAS_RULE_NAME_AREA);
      if (c) S_FNTRAS_ReleaseGlyph(font, c);
    }
    Y_FNTRAS_Free(&FntInfo[font].ras);
  }
  FntInfo[font].image = nullptr;
  FntInfo[font].glyphs = nullptr;
  FntInfo[font].glyphCount = 0;
  custom_free(file);
  return 0;
}
