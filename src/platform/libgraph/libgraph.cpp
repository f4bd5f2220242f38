// Graphics and DMA library calls on the virtual console.
#include "platform/libgraph/libgraph.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dma/dma.h"
#include "platform/ee/memory.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"  // register addresses
#include "platform/kernel/kernel.h"
#include "platform/vif/vif.h"
#include "platform/vu1/vu1.h"

namespace {

// The video mode last given to sceGsResetGraph. sceGsSetDefDispEnv takes its interlace bits and
// screen origin from here, so the mode must be set before display environments are built; until
// then they come out as interlaced NTSC in frame mode.
s16 g_inter = 1, g_omode = 2, g_ffmode = 1;
GsVSyncCallback g_vsync_cb = nullptr;
s32 g_vsync_hid = -1;

// sceDmaGetChan hands out pointers into this table, so a tte changed through a handle holds for
// every later user of that channel.
DmaChan g_chans[4] = {
    {DMA_CH_VIF1, DMA_VIF1_BASE, 1},
    {DMA_CH_GIF, DMA_GIF_BASE, 0},
    {DMA_CH_FROMSPR, DMA_FROMSPR_BASE, 0},
    {DMA_CH_TOSPR, DMA_TOSPR_BASE, 0},
};

// The kernel holds this function, not the caller's. The callback is looked up at delivery, and its
// result is dropped.
s32 vsync_trampoline(s32 cause) {
  if (g_vsync_cb) g_vsync_cb(cause);
  return 0;
}

// Pages of a w x h buffer: 64 x 32 pixels for 32/24-bit formats, 64 x 64 for 16-bit ones.
u32 buffer_pages(s32 psm, s32 w, s32 h) {
  // Bit 1 of psm picks the 64-line page. A 640 x 448 buffer takes 10 * 14 = 140 pages at 32 bits
  // and 10 * 7 = 70 at 16 bits.
  u32 ph = (psm & 2) ? 64 : 32;
  return u32((w + 63) / 64) * ((u32(h) + ph - 1) / ph);
}

// Both environment records are sixteen consecutive u64 values in the same order, so one body fills
// either by index; ctx changes only the register addresses.
template <typename Env>
void def_draw_env(Env* d, u32 ctx, s16 psm, s16 w, s16 h, s16 ztest, s16 zpsm) {
  u64 fbw = u64((w + 63) / 64);
  // The frame starts at page 0, so its page count is also the first page free for the depth
  // buffer.
  u64 zbp = buffer_pages(psm, w, h);
  u64 zte = 1, ztst = u64(ztest & 3), zmsk = 0;
  if (ztest == 0) {
    ztst = 1;  // no depth test: always pass, and leave the depth buffer alone
    zmsk = 1;
  }
  u64* f = reinterpret_cast<u64*>(d);
  f[0] = fbw << 16 | u64(psm & 0x3F) << 24;
  f[1] = ctx ? GS_FRAME_2 : GS_FRAME_1;
  f[2] = zbp | u64(zpsm & 0xF) << 24 | zmsk << 32;
  f[3] = ctx ? GS_ZBUF_2 : GS_ZBUF_1;
  // Offsets are in sixteenths of a pixel: a width of 640 gives (2048 - 320) << 4 = 27648.
  f[4] = u64((2048 - w / 2) << 4) | u64((2048 - h / 2) << 4) << 32;
  f[5] = ctx ? GS_XYOFFSET_2 : GS_XYOFFSET_1;
  // Scissor limits are inclusive, hence the minus one; the left and top edges stay 0.
  f[6] = u64(w - 1) << 16 | u64(h - 1) << 48;
  f[7] = ctx ? GS_SCISSOR_2 : GS_SCISSOR_1;
  f[8] = 1;
  f[9] = GS_PRMODECONT;
  f[10] = 1;
  f[11] = GS_COLCLAMP;
  f[12] = (psm & 2) ? 1 : 0;  // dither the 16-bit formats
  f[13] = GS_DTHE;
  f[14] = zte << 16 | ztst << 17;
  f[15] = ctx ? GS_TEST_2 : GS_TEST_1;
}

// Bits per pixel as transferred, not as stored: 0x1B, 0x24 and 0x2C count only their 8 or 4 index
// bits. An unknown format counts as 32.
u32 psm_bits(u32 psm) {
  switch (psm) {
    case 0x00: case 0x30: return 32;
    case 0x01: case 0x31: return 24;
    case 0x02: case 0x0A: case 0x32: case 0x3A: return 16;
    case 0x13: case 0x1B: return 8;
    case 0x14: case 0x24: case 0x2C: return 4;
    default: return 32;
  }
}

bool paths_busy() {
  return dma_channel_busy(DMA_CH_VIF1) || dma_channel_busy(DMA_CH_GIF) || !gif_path_idle(GIF_PATH1) ||
         !gif_path_idle(GIF_PATH2) || !gif_path_idle(GIF_PATH3);
}

}  // namespace

s32 sceGsResetGraph(s16 mode, s16 inter, s16 omode, s16 ffmode) {
  ee_gfx_ensure();
  g_inter = inter;
  g_omode = omode;
  g_ffmode = ffmode;
  if (mode == 0) {
    gif_gs_reset();
    sceGsResetPath();
  }
  // Written after the reset, so the requested mode is what remains in the register.
  gif_gs_priv_write(GS_SMODE2, u64(inter & 1) | u64(ffmode & 1) << 1);
  return 0;
}

void sceGsResetPath() {
  ee_gfx_ensure();
  ee_reg_write32(VIF1_BASE + VIF_FBRST, 1);
  vu_write_fbrst(0x200);
  ee_reg_write32(GIF_CTRL, 1);
}

s32 sceDmaReset(s32 mode) {
  ee_gfx_ensure();
  if (mode) dma_reset();
  return 0;
}

s32 sceGsSyncV(s32) {
  ee_wait_vsync();
  // CSR is read only after the wait, so the field bit belongs to the new vertical blank.
  return s32((gif_gs_priv_read(GS_CSR) >> 13) & 1);
}

GsVSyncCallback sceGsSyncVCallback(GsVSyncCallback func) {
  GsVSyncCallback old = g_vsync_cb;
  g_vsync_cb = func;
  // The old handler goes before a new one is added, so repeated calls never stack handlers. A null
  // func just uninstalls and leaves the interrupt cause enabled.
  if (g_vsync_hid > 0) RemoveIntcHandler(INTC_VBLANK_S, g_vsync_hid);
  g_vsync_hid = -1;
  if (func) {
    g_vsync_hid = AddIntcHandler(INTC_VBLANK_S, vsync_trampoline, 0);
    EnableIntc(INTC_VBLANK_S);
  }
  return old;
}

void sceGsSetDefDispEnv(GsDispEnv* disp, s16 psm, s16 w, s16 h, s16 dx, s16 dy) {
  if (w <= 0) w = 1;
  // The widest magnification that fits the 2560-clock line; MAGH has four bits.
  u64 magh = u64((2560 + w - 1) / w - 1);
  // A width of 640 gives 3, meaning four clocks per pixel; a width of 100 would give 25 and is
  // held at 15.
  if (magh > 15) magh = 15;
  u64 dx0 = 636, dy0 = g_inter ? 50 : 25;
  if (g_omode == 3) {  // PAL
    dx0 = 656;
    dy0 = g_inter ? 72 : 36;
  } else if (g_omode == 0x50) {  // 480p
    dx0 = 232;
    dy0 = 35;
  }
  // Read circuit 2, alpha from ALP, circuit 1 merged with the output alpha.
  disp->pmode = 0x66;
  disp->smode2 = u64(g_inter & 1) | u64(g_ffmode & 1) << 1;
  disp->dispfb = u64((w + 63) / 64) << 9 | u64(psm & 0x1F) << 15;
  // dx counts buffer pixels, so it is scaled to clocks by the same magnification as the width.
  u64 x = dx0 + u64(dx) * (magh + 1);
  u64 y = dy0 + u64(dy);
  // The size fields hold one less than the size: 640 pixels at four clocks give 2559.
  u64 dw = (magh + 1) * u64(w) - 1;
  u64 dh = u64(h > 0 ? h - 1 : 0);
  disp->display = (x & 0xFFF) | (y & 0x7FF) << 12 | (magh & 0xF) << 23 | (dw & 0xFFF) << 32 | (dh & 0x7FF) << 44;
  disp->bgcolor = 0;
}

s32 sceGsSetDefDrawEnv(GsDrawEnv1* draw, s16 psm, s16 w, s16 h, s16 ztest, s16 zpsm) {
  def_draw_env(draw, 0, psm, w, h, ztest, zpsm);
  return 8;
}

s32 sceGsSetDefDrawEnv2(GsDrawEnv2* draw, s16 psm, s16 w, s16 h, s16 ztest, s16 zpsm) {
  def_draw_env(draw, 1, psm, w, h, ztest, zpsm);
  return 8;
}

void sceGsPutDispEnv(const GsDispEnv* disp) {
  gif_gs_priv_write(GS_PMODE, disp->pmode);
  gif_gs_priv_write(GS_SMODE2, disp->smode2);
  gif_gs_priv_write(GS_DISPFB2, disp->dispfb);
  gif_gs_priv_write(GS_DISPLAY2, disp->display);
  gif_gs_priv_write(GS_BGCOLOR, disp->bgcolor);
}

s32 sceGsSwapDBuffDc(GsDBuffDc* db, s32 id) {
  u32 b = u32(id) & 1;
  // Only the low bit counts, so a running frame counter can be passed as id.
  sceGsPutDispEnv(&db->disp[b]);
  GsGifTag* tag = b ? &db->giftag1 : &db->giftag0;
  u32 nloop = u32(tag->tag & 0x7FFF);
  u32 nreg = u32(tag->tag >> 60);
  // NREG has four bits, and 0 stands for 16 descriptors.
  if (!nreg) nreg = 16;
  // The tag and its PACKED data; never more than the record holds (tag, two environments, clear).
  u32 qwc = 1 + nloop * nreg;
  // 23 is 1 for the tag, 8 + 8 for the environments and 6 for the clear block.
  if (qwc > 23) qwc = 23;
  sceDmaSendN(sceDmaGetChan(DMA_CH_GIF), tag, s32(qwc));
  return 0;
}

s32 sceGsSyncPath(s32 mode, u16) {
  // The result is a bit mask: 1 for the VIF1 channel, 2 for the GIF channel, 4 for any GIF path. A
  // result of 6 means the GIF channel and a path are busy.
  if (mode != 0) {
    ee_interrupt_point();
    s32 busy = 0;
    if (dma_channel_busy(DMA_CH_VIF1)) busy |= 1;
    if (dma_channel_busy(DMA_CH_GIF)) busy |= 2;
    if (!gif_path_idle(GIF_PATH1) || !gif_path_idle(GIF_PATH2) || !gif_path_idle(GIF_PATH3)) busy |= 4;
    return busy;
  }
  // Everything started has already run as far as it can; what is still busy now waits for something
  // that only the caller could give (a masked PATH3), so a bounded number of polls is enough.
  for (int i = 0; i < 64; ++i) {
    ee_interrupt_point();
    if (!paths_busy()) return 0;
  }
  std::fprintf(stderr, "vost: gs: sceGsSyncPath: the paths do not end (PATH3 masked?)\n");
  return -1;
}

void sceGsSetDefStoreImage(GsStoreImage* sp, s16 sbp, s16 sbw, s16 spsm, s16 x, s16 y, s16 w, s16 h) {
  sp->bitbltbuf = u64(u16(sbp) & 0x3FFF) | u64(sbw & 0x3F) << 16 | u64(spsm & 0x3F) << 24;
  sp->trxpos = u64(x & 0x7FF) | u64(y & 0x7FF) << 16;
  sp->trxreg = u64(w & 0xFFF) | u64(h & 0xFFF) << 32;
  sp->finish = 0;
  sp->trxdir = 1;
  sp->pad = 0;
}

s32 sceGsExecStoreImage(GsStoreImage* sp, void* dst) {
  gif_gs_write_reg(GS_BITBLTBUF, sp->bitbltbuf);
  gif_gs_write_reg(GS_TRXPOS, sp->trxpos);
  gif_gs_write_reg(GS_TRXREG, sp->trxreg);
  gif_gs_write_reg(GS_FINISH, sp->finish);
  // Writing TRXDIR starts the transfer, so it must follow the registers that describe the
  // rectangle.
  gif_gs_write_reg(GS_TRXDIR, sp->trxdir);
  u64 w = sp->trxreg & 0xFFF, h = (sp->trxreg >> 32) & 0xFFF;
  u64 bytes = w * h * psm_bits(u32(sp->bitbltbuf >> 24) & 0x3F) / 8;
  // The GS is read in whole 64-bit words: 3 x 1 pixels at 24 bits are 9 bytes, read as 2 words.
  // The buffer takes the padding, so dst receives exactly 9 bytes, and a short read leaves dst
  // untouched.
  u32 words = u32((bytes + 7) / 8);
  std::vector<u64> buf(words);
  u32 got = words ? gif_gs_read_image(buf.data(), words) : 0;
  if (got < words) return -1;
  std::memcpy(dst, buf.data(), size_t(bytes));
  return 0;
}

DmaChan* sceDmaGetChan(s32 id) {
  ee_gfx_ensure();
  for (auto& c : g_chans)
    if (c.id == id) return &c;
  return nullptr;
}

void sceDmaSend(DmaChan* d, void* tag) {
  if (!d) return;
  // A zero count makes the channel begin by fetching the tag at TADR instead of first moving
  // leftover data from MADR.
  ee_reg_write32(d->base + DMA_QWC, 0);
  ee_reg_write32(d->base + DMA_TADR, ee_addr(tag));
  ee_reg_write32(d->base + DMA_CHCR, CHCR_STR | CHCR_DIR | 1u << CHCR_MOD_SHIFT | (d->tte ? CHCR_TTE : 0));
}

void sceDmaSendN(DmaChan* d, void* addr, s32 qwc) {
  if (!d) return;
  ee_reg_write32(d->base + DMA_MADR, ee_addr(addr));
  ee_reg_write32(d->base + DMA_QWC, u32(qwc));
  // STR starts the channel, so address and count must be in place first. The mode bits stay 0,
  // which selects a normal transfer, not a chain.
  ee_reg_write32(d->base + DMA_CHCR, CHCR_STR | CHCR_DIR);
}
