// The console's graphics and DMA library calls, as the device uses them, on the virtual console's
// GS, GIF and DMA controller.
//
// The records are this project's own, laid out as the device reads and writes them: a display
// environment is five 64-bit register images; a drawing environment is eight (image, register
// address) pairs; the double-buffer record holds both display environments, then per buffer a GIF
// tag, the context-1 and context-2 drawing environments and a clear block the device does not use.
#pragma once
#include <cstddef>

#include "platform/types.h"

struct GsDispEnv {
  u64 pmode;
  u64 smode2;
  u64 dispfb;
  u64 display;
  u64 bgcolor;
};

// Eight registers written with A+D: each image is followed by its register address.
struct GsDrawEnv1 {
  u64 frame1, frame1addr;
  u64 zbuf1, zbuf1addr;
  u64 xyoffset1, xyoffset1addr;
  u64 scissor1, scissor1addr;
  u64 prmodecont, prmodecontaddr;
  u64 colclamp, colclampaddr;
  u64 dthe, dtheaddr;
  u64 test1, test1addr;
};

struct GsDrawEnv2 {
  u64 frame2, frame2addr;
  u64 zbuf2, zbuf2addr;
  u64 xyoffset2, xyoffset2addr;
  u64 scissor2, scissor2addr;
  u64 prmodecont, prmodecontaddr;
  u64 colclamp, colclampaddr;
  u64 dthe, dtheaddr;
  u64 test2, test2addr;
};

// A clear sprite: six A+D pairs (96 bytes).
struct GsClearBlock {
  u64 testa, testaaddr;
  u64 prim, primaddr;
  u64 rgbaq, rgbaqaddr;
  u64 xyz2a, xyz2aaddr;
  u64 xyz2b, xyz2baddr;
  u64 testb, testbaddr;
};

struct alignas(16) GsGifTag {
  u64 tag;   // NLOOP, EOP, PRE, PRIM, FLG, NREG
  u64 regs;  // register descriptors
};

struct alignas(16) GsDBuffDc {
  GsDispEnv disp[2];
  GsGifTag giftag0;
  GsDrawEnv1 draw01;
  GsDrawEnv2 draw02;
  GsClearBlock clear0;
  GsGifTag giftag1;
  GsDrawEnv1 draw11;
  GsDrawEnv2 draw12;
  GsClearBlock clear1;
};

// A local-to-host transfer: the register images that set it up.
struct alignas(16) GsStoreImage {
  u64 bitbltbuf;  // SBP, SBW, SPSM
  u64 trxpos;     // SSAX, SSAY
  u64 trxreg;     // RRW, RRH
  u64 finish;
  u64 trxdir;     // 1: local to host
  u64 pad;
};

// A DMA channel handle.
struct DmaChan {
  s32 id;
  u32 base;  // register block on the EE bus
  u32 tte;   // tag transfer for chains sent with sceDmaSend (on by default for VIF1)
};

// GS reset and video mode: mode 0 resets the GS and the paths, 1 only sets the mode.
// inter: 0 non-interlaced, 1 interlaced; omode: the signal (2 NTSC, 3 PAL, 0x50 ...); ffmode: 0 field,
// 1 frame. Returns 0.
s32 sceGsResetGraph(s16 mode, s16 inter, s16 omode, s16 ffmode);
// Resets VIF1, VU1 and the GIF.
void sceGsResetPath();
// mode 1: resets the DMA controller (every channel stopped, status cleared). Returns 0.
s32 sceDmaReset(s32 mode);
// Waits for the next vertical blank (mode 0). Returns the field now shown (0 even, 1 odd).
s32 sceGsSyncV(s32 mode);
// Installs a function called at every start of vertical blank; returns the previous one.
using GsVSyncCallback = s32 (*)(s32);
GsVSyncCallback sceGsSyncVCallback(GsVSyncCallback func);
// Display environment for a psm buffer of w x h shown at (dx, dy), base 0, read circuit 2.
void sceGsSetDefDispEnv(GsDispEnv* disp, s16 psm, s16 w, s16 h, s16 dx, s16 dy);
// Drawing environment of context 1 (2): FRAME at base 0 with FBW = w / 64, XYOFFSET centring w x h
// in the 4096-wide space, scissor w x h, depth test `ztest` on a zpsm depth buffer after the frame.
// Returns the size in quadwords (8).
s32 sceGsSetDefDrawEnv(GsDrawEnv1* draw, s16 psm, s16 w, s16 h, s16 ztest, s16 zpsm);
s32 sceGsSetDefDrawEnv2(GsDrawEnv2* draw, s16 psm, s16 w, s16 h, s16 ztest, s16 zpsm);
// Shows display environment id & 1 and sends that buffer's GIF tag and drawing environments on PATH3.
s32 sceGsSwapDBuffDc(GsDBuffDc* db, s32 id);
// Writes PMODE, SMODE2, DISPFB2, DISPLAY2 and BGCOLOR.
void sceGsPutDispEnv(const GsDispEnv* disp);
// mode 0: waits until the DMA channels and the GIF paths are idle (0, or -1 when they never are);
// mode 1: returns non-zero while any is busy.
s32 sceGsSyncPath(s32 mode, u16 timeout);
void sceGsSetDefStoreImage(GsStoreImage* sp, s16 sbp, s16 sbw, s16 spsm, s16 x, s16 y, s16 w, s16 h);
// Reads the rectangle from GS memory into `dst` (16-byte aligned). 0, or -1 when the GS gave less.
s32 sceGsExecStoreImage(GsStoreImage* sp, void* dst);
// Channel handles for ids 1 (VIF1), 2 (GIF), 8 (fromSPR), 9 (toSPR); null for others.
DmaChan* sceDmaGetChan(s32 id);
// Source chain from the tag at `tag` (TTE as in the handle); normal transfer of qwc quadwords.
void sceDmaSend(DmaChan* d, void* tag);
void sceDmaSendN(DmaChan* d, void* addr, s32 qwc);

static_assert(offsetof(GsDBuffDc, giftag0) == 80 && offsetof(GsDBuffDc, giftag1) == 448, "double-buffer layout");
