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

// ---- I/O-processor memory and SIF DMA ----
// The IOP's 2 MB of memory is host memory of the virtual console. Its system memory hands out
// blocks of the upper megabyte (the lower one holds the kernel and the modules); addresses are IOP
// addresses, not pointers, and 0 means no block.
constexpr u32 IOP_MEMORY_BYTES = 0x200000;
constexpr u32 IOP_SYSMEM_BASE = 0x100000;
u32 sceSifAllocSysMemory(s32 type, u32 size, u32 addr);
s32 sceSifFreeSysMemory(u32 addr);
// A transfer from EE memory to IOP memory.
struct SifDmaTransfer {
  const void* src;
  u32 dest;   // IOP address
  s32 size;   // bytes
  s32 attr;
};
// Starts the transfers; their id (> 0), or 0 when a transfer would leave IOP memory (nothing is
// moved then). Transfers finish before the call returns.
u32 sceSifSetDma(const SifDmaTransfer* t, s32 n);
// Negative once the transfers of the id have finished.
s32 sceSifDmaStat(u32 id);
// The bytes of IOP memory [addr, addr + size), or nullptr when any of them lies outside it.
u8* iop_memory(u32 addr, u32 size);
// Bytes of system memory in use.
u32 iop_sysmem_used();
// Frees every block and clears the memory.
void iop_sysmem_reset();
