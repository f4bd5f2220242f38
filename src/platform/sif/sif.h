// SIF and the I/O processor. The IOP's services (pads, memory card, sound) are host code in the
// virtual console, so reboots and module loads only need to succeed the way the game expects;
// the loaded modules are kept in a list for the debug trace.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

void sceSifInitRpc(u32 mode);
s32 sceSifInitIopHeap();
s32 sceSifRebootIop(const char* image);   // non-zero once the reboot is under way
s32 sceSifSyncIop();                      // non-zero once the IOP runs again
s32 sceSifLoadModule(const char* path, s32 arg_len, const char* args);   // module id >= 0
void* sceSifAllocIopHeap(u32 size);
s32 sceSifFreeIopHeap(void* p);

struct IopModule {
  std::string path;
  std::string args;   // the argument block, NULs kept
  s32 id;
};
const std::vector<IopModule>& sif_loaded_modules();
const std::string& sif_reboot_image();
void sif_reset();
