#include "platform/sif/sif.h"

#include <cstdio>
#include <cstdlib>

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
  return 1;
}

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
  if (args && arg_len > 0) m.args.assign(args, static_cast<size_t>(arg_len));
  m.id = g_next_id++;
  g_modules.push_back(m);
  if (std::getenv("VOST_TRACE_IOP")) std::fprintf(stderr, "vost: iop load %s (%d)\n", m.path.c_str(), m.id);
  return m.id;
}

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
