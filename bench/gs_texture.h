// A 256 x 256 32-bit texture handed to the GS's local memory at block 7168 and bound as context 1's
// texture (modulated, repeated both ways), for the rasteriser benches.
#pragma once

#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "platform/gs/gs_regs.h"

inline void benchBindTexture256(const std::vector<u32>& tex, u32 filter) {
  gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, 7168, 4, GS_PSMCT32));
  gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 0, 0));
  gs_write_reg(GS_TRXREG, gs_trxreg(256, 256));
  gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
  gs_write_image(reinterpret_cast<const u64*>(tex.data()), 256 * 256 / 2);
  gs_write_reg(GS_TEX0_1, gs_tex0(7168, 4, GS_PSMCT32, 8, 8, 1, GS_TFX_MODULATE));
  gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, filter, filter, 0, 0, 0));
  gs_write_reg(GS_CLAMP_1, gs_clamp(GS_REPEAT, GS_REPEAT, 0, 0, 0, 0));
}
