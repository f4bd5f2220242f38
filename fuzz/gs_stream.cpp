// Random GS register streams and image data: whatever the GIF hands over, the GS must neither crash
// nor touch memory outside its own. Scissor rectangles are kept small so each input runs quickly.
#include <cstdint>
#include <cstring>

#include "platform/gs/gs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool init = false;
  if (!init) {
    gs_reset();
    init = true;
  }
  size_t i = 0;
  auto take = [&](void* out, size_t n) {
    std::memset(out, 0, n);
    size_t k = size - i < n ? size - i : n;
    std::memcpy(out, data + i, k);
    i += k;
  };
  int ops = 0;
  while (i < size && ops++ < 256) {
    u8 op = 0;
    take(&op, 1);
    if (op < 0xF0) {
      u64 v = 0;
      take(&v, 8);
      u32 reg = op & 0x7F;
      if (reg == GS_SCISSOR_1 || reg == GS_SCISSOR_2) v &= 0x007F007F007F007Full;
      gs_write_reg(reg, v);
    } else if (op < 0xF8) {
      u64 img[16];
      take(img, sizeof img);
      gs_write_image(img, 1 + (op & 7) * 2);
    } else if (op < 0xFC) {
      u64 out[8];
      gs_read_image(out, 8);
    } else {
      u64 v = 0;
      u8 r = 0;
      take(&r, 1);
      take(&v, 8);
      gs_priv_write(0x12000000u + (r % 16) * 0x10, v);
      GsPicture p;
      // Keep the display small: the picture is built from the registers just written.
      u64 d = gs_priv_read(GS_DISPLAY1);
      gs_priv_write(GS_DISPLAY1, (d & ~(u64(0x3FFFFF) << 32)) | (u64(63) << 32) | (u64(31) << 44));
      d = gs_priv_read(GS_DISPLAY2);
      gs_priv_write(GS_DISPLAY2, (d & ~(u64(0x3FFFFF) << 32)) | (u64(63) << 32) | (u64(31) << 44));
      gs_display_picture(&p);
    }
  }
  return 0;
}
