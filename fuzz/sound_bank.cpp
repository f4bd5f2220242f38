// Feeds arbitrary bytes to the sound kit as a bank: the first two bytes give the header's length,
// the header follows, the rest is the body. The header is read from IOP memory and the body from
// SPU2 memory as a loaded bank is; an accepted bank plays each of its first sounds for a field.
// The header reader also runs on an exact-size copy, so a read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sif/sif.h"
#include "platform/sound/bank_format.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    sceSkInit(0);
    sceSpu2MemInit(nullptr, 8, 1);
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  const size_t hd_len = size_t(bytes[0] | bytes[1] << 8) > size - 2 ? size - 2 : size_t(bytes[0] | bytes[1] << 8);
  std::vector<u8> hd(bytes + 2, bytes + 2 + hd_len);
  const u8* bd = bytes + 2 + hd_len;
  const u32 bd_len = u32(size - 2 - hd_len);
  BankInfo info;
  bank_read_header(hd.data(), hd.size(), bd_len, &info);

  iop_sysmem_reset();
  const u32 iop = sceSifAllocSysMemory(1, u32(hd_len ? hd_len : 1), 0);
  if (hd_len) std::memcpy(iop_memory(iop, u32(hd_len)), hd.data(), hd_len);
  const u32 spu2 = SPU2_RESERVED_BYTES;
  if (bd_len > SPU2_MEMORY_BYTES - spu2) return 0;
  if (bd_len) std::memcpy(spu2_memory(spu2, bd_len), bd, bd_len);
  const s32 synth = sceSkSsHSYNTH_Bind(3, -1, iop, u32(hd_len), spu2, bd_len);
  if (synth >= 0) {
    const s32 port = sceSkSsHSYNTH_Bind(5, -1, u32(synth), 0);
    const s32 msin = sceSkSsMSIN_Bind(0, -1, 0, 0);
    sceSkSsMSIN_Bind(5, port, msin);
    for (s32 v = 0; v < 4; ++v) sceSkSsMSIN_Control(port, 17, v, 0, v, 0, 60, 127, 64);
    snd_mix_field();
    sceSkSsMSIN_Unbind(5, port);
    sceSkSsMSIN_Unbind(0, msin);
    sceSkSsHSYNTH_Unbind(5, port);
    sceSkSsHSYNTH_Unbind(3, synth);
  }
  return 0;
}
