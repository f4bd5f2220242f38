/*
 * Stands in for the I/O processor with host memory and a few counters. A reboot empties the module
 * list and IOP memory, then makes the next sync polls report that it is still under way. System
 * memory is handed out as IOP addresses from a block map, and DMA copies into the same array that
 * iop_memory exposes to host code.
 */
#include "platform/sif/sif.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/kernel/kernel.h"

namespace {
std::vector<IopModule> g_modules;
std::string g_image;
int g_sync_polls = 0;
s32 g_next_id = 1;
}  // namespace

void sceSifInitRpc(u32) { ee_interrupt_point(); }
s32 sceSifInitIopHeap() { return 0; }

s32 sceSifRebootIop(const char* image) {
  g_image = image ? image : "";
  g_modules.clear();
  g_next_id = 1;
  g_sync_polls = 2;  // the IOP comes back after a few polls, as on the console
  iop_sysmem_reset();  // a rebooted IOP starts with all its memory free
  return 1;
}

// After a reboot two polls return 0 and the third returns 1; with no reboot pending the answer is
// 1 at once.
s32 sceSifSyncIop() {
  ee_interrupt_point();
  if (g_sync_polls > 0) {
    --g_sync_polls;
    return 0;
  }
  return 1;
}

s32 sceSifLoadModule(const char* path, s32 arg_len, const char* args) {
  IopModule m;
  m.path = path ? path : "";
  // Assigned by length, since the argument block may hold several strings parted by NULs.
  if (args && arg_len > 0) m.args.assign(args, static_cast<size_t>(arg_len));
  m.id = g_next_id++;
  g_modules.push_back(m);
  if (std::getenv("VOST_TRACE_IOP")) std::fprintf(stderr, "vost: iop load %s (%d)\n", m.path.c_str(), m.id);
  return m.id;
}

// A zeroed host block, apart from the system memory below, to be released with sceSifFreeIopHeap.
// Size 0 still asks for one byte.
void* sceSifAllocIopHeap(u32 size) { return std::calloc(1, size ? size : 1); }
s32 sceSifFreeIopHeap(void* p) {
  std::free(p);
  return 0;
}

const std::vector<IopModule>& sif_loaded_modules() { return g_modules; }
const std::string& sif_reboot_image() { return g_image; }

void sif_reset() {
  g_modules.clear();
  g_image.clear();
  g_sync_polls = 0;
  g_next_id = 1;
}

namespace {

std::vector<u8> g_iop(IOP_MEMORY_BYTES);
// Blocks of system memory, by address: first fit, 64-byte granules.
std::map<u32, u32> g_sysmem;
u32 g_dma_id;

}  // namespace

u32 sceSifAllocSysMemory(s32, u32 size, u32) {
  // Checking the size first also keeps the rounding below from overflowing.
  if (size == 0 || size > IOP_MEMORY_BYTES - IOP_SYSMEM_BASE) return 0;
  const u32 want = (size + 63) & ~63u;
  u32 at = IOP_SYSMEM_BASE;
  for (const auto& [addr, len] : g_sysmem) {
    // at is the end of the previous block, so addr - at is the gap before this one. With 0x40-byte
    // blocks at 0x100000 and 0x100100, a request for 0x80 finds the gap of 0xC0 at 0x100040.
    if (addr - at >= want) break;
    at = addr + len;
  }
  if (IOP_MEMORY_BYTES - at < want) return 0;
  g_sysmem[at] = want;
  return at;
}

// Takes only the exact start address of a block.
s32 sceSifFreeSysMemory(u32 addr) {
  auto it = g_sysmem.find(addr);
  if (it == g_sysmem.end()) return -1;
  g_sysmem.erase(it);
  return 0;
}

u8* iop_memory(u32 addr, u32 size) {
  // Subtracting instead of adding addr + size avoids wrap-around. An empty range at the very end
  // is accepted.
  if (addr > IOP_MEMORY_BYTES || size > IOP_MEMORY_BYTES - addr) return nullptr;
  return g_iop.data() + addr;
}

u32 sceSifSetDma(const SifDmaTransfer* t, s32 n) {
  if (!t || n <= 0) return 0;
  // All transfers are checked before the first is copied, so a refused list moves nothing.
  for (s32 i = 0; i < n; ++i)
    if (t[i].size < 0 || !iop_memory(t[i].dest, u32(t[i].size)) || (t[i].size > 0 && !t[i].src)) return 0;
  for (s32 i = 0; i < n; ++i)
    if (t[i].size > 0) std::memcpy(iop_memory(t[i].dest, u32(t[i].size)), t[i].src, size_t(t[i].size));
  // Skips 0 when the counter wraps, as 0 means failure.
  if (++g_dma_id == 0) g_dma_id = 1;
  return g_dma_id;
}

// A poll of the DMA status is an interrupt point, as any poll of a device is.
s32 sceSifDmaStat(u32) {
  ee_interrupt_point();
  return -1;
}

u32 iop_sysmem_used() {
  u32 n = 0;
  for (const auto& b : g_sysmem) n += b.second;
  return n;
}

void iop_sysmem_reset() {
  g_sysmem.clear();
  std::fill(g_iop.begin(), g_iop.end(), u8(0));
}
