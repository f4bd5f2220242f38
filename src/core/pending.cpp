#include "core/pending.h"

#include <cstring>

#include "core/hh_pad.h"

// Pads: no controller is connected; the records stay neutral.
PadInfo pADiNFO[2];
PadInfo padinfo[2];

void HH_PadInit() {
  std::memset(pADiNFO, 0, sizeof pADiNFO);
  std::memset(padinfo, 0, sizeof padinfo);
  for (int i = 0; i < 2; ++i) {
    pADiNFO[i].port = u16(i);
    pADiNFO[i].reqMode = 3;
    pADiNFO[i].lx = pADiNFO[i].ly = pADiNFO[i].rx = pADiNFO[i].ry = 128;
  }
}
void HH_PadControl() {}

void H_CDvdInit() {}
void H_SetFileFunctions() {}
void H_CDvdSeq() {}

void h_sound_com_init() {}
void h_sound_com_loop() {}
void H_InitSndDriver() {}
void H_SndDriver() {}
// Bank sets load at once.
s32 SetupSe(s32, s32) { return 1; }
s32 SyncSetupSe(s32) { return 1; }

s32 H_RWWRAP_AUTOUPDATE;
void H_InitRwTextureRead() {}
void H_RWWRAP_SUSPEND() {}
void H_RWWRAP_RESUME() {}
void H_RwTextureReadControl() {}

ProcessRecord* initDebugMenu(ProcessRecord*) { return nullptr; }

const void* const dir_list[] = {nullptr};
