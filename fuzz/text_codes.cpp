// Texts reach the converter from scripts and name entry: any bytes must normalise and convert within
// their buffers, end with the end code and count no more codes than were written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui2d/s_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const s32 font = data[0] & 7;
  const u32 outMax = 1 + data[1] % S_FONT_CODE_MAX;
  std::vector<char> text(data + 2, data + size);
  text.push_back(0);
  std::vector<u8> norm(1 + size % 300);
  u32 n = S_SJIS_Str2SjisCodes(text.data(), norm.data(), u32(norm.size()));
  if (norm.size() >= 2 && (n + 2 > norm.size() || n % 2)) __builtin_trap();
  std::vector<u16> codes(outMax);
  s32 count = S_FONTUTIL_Sjis2IFCode(font, codes.data(), text.data(), outMax);
  if (count < 0 || u32(count) >= outMax + 0u + (outMax == 0)) __builtin_trap();
  bool ended = false;
  for (u32 i = 0; i < outMax; ++i)
    if (codes[i] == S_CODE_END) ended = true;
  if (!ended) __builtin_trap();
  for (s32 i = 1; i <= s32(text.size()) + 1; ++i) {
    s32 k = S_SJIS_IsSjisCode(text.data(), i);
    if (k < 0 || k > 2) __builtin_trap();
  }
  char ruby[600];
  std::memcpy(ruby, text.data(), std::min(text.size(), sizeof ruby));
  ruby[sizeof ruby - 1] = 0;
  Y_ReSpecialRubiFontCheck(ruby);
  return 0;
}
