// VIF1 streams that start the engine's VU1 programs, as the packets of pre-instanced geometry read from
// a stream do: the packet sets data memory, TOP and ITOP and starts a program at any entry. Whatever
// it holds, the programs must stay inside data memory, end, and kick only what the GIF can parse.
// The first byte picks the program; the second how it runs:
//   bits 0-1  the widest vertex path (16, 8, 4 or 1 vertices at a time; at 1 the particle programs
//             take their one-particle code too)
//   bit 2     the software GS draws what is kicked, in a small scissor (else the writes are dropped)
//   bit 3     the stream goes through a DMA chain (a CNT tag over it, then END) instead of the FIFO
// Data memory starts with the constants of an ordinary 3D batch; the rest of the input is the VIF1
// stream, after which the program is started once more at its first instruction.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ps2/skyvu1.h"
#include "engine/ps2/vu1g3.h"
#include "fuzz_console.h"
#include "platform/gs/gs.h"
#include "platform/vu1/vu1_ptank.h"

namespace {

const char* const kPrograms[] = {
    "G3_GenericPER",      "G3_BFGenericPER",     "G3_GenericISO",      "G3_BFGenericISO",   "G3_GenLinePER",
    "G3_GenLineISO",      "G3_SkinGenericPER",   "G3_SkinBFGenericPER", "G3_SkinGenericISO", "G3_SkinBFGenericISO",
    "G3_SkinGenLinePER",  "G3_SkinGenLineISO",   "G3_DMorphPER",       "G3_BFDMorphPER",    "G3_DMorphISO",
    "G3_BFDMorphISO",     "G3_UvaPER",           "G3_BFUvaPER",        "G3_UvaISO",         "G3_BFUvaISO",
    "G3_EmbGenericPER",   "G3_EmbBFGenericPER",  "G3_EmbGenericISO",   "G3_EmbBFGenericISO", "G3_GemGenericPER",
    "G3_GemBFGenericPER", "G3_GemGenericISO",    "G3_GemBFGenericISO", "G3_BemGenericPER",  "G3_BemBFGenericPER",
    "G3_BemGenericISO",   "G3_BemBFGenericISO",  "G3_DupGenericPER",   "G3_DupBFGenericPER", "G3_DupGenericISO",
    "G3_DupBFGenericISO", "G3_DupUvaPER",        "G3_DupBFUvaPER",     "G3_DupUvaISO",      "G3_DupBFUvaISO",
    "nullTransform",      "G3x_ClonePER",        "G3x_BFClonePER",     "G3x_CloneISO",      "G3x_BFCloneISO",
    "MTC_nullTransform",  "MTC_DMorphP",         "MTC_DMorphPN",       "MTC_DMorphPUvN",    "MTC_DMorphPUvCN",
    "vu1im2dll",          "vu1im2dtl",           "vu1nfim2dll",        "vu1nfim2dtl",       "spruv2pcPER",
    "spruv2pcSTPER",      "spruv2vcPER",         "spruv4pcPER",        "spruv4vcPER",       "rotuv2pcPER",
    "rotuv2vcPER",        "rotuv4pcPER",         "rotuv4vcPER",       "spr2dgenPFx",
    "spr2dgenPxx",        "spr2dgenPFL",         "spr2dgenPxL",        "spr3dgenPFx",       "spr3dgenPxx",
    "spr3dgenPFL",        "spr3dgenPxL"};
// The particle programs build every packet they kick from their own words, so whatever the input
// holds, the GIF must be back between packets once they have run.
constexpr size_t kFirstParticleProgram = 54;
constexpr size_t kNumPrograms = sizeof kPrograms / sizeof kPrograms[0];

void null_reg(u32, u64) {}
void null_image(const u64*, u32) {}
u32 null_read(u64*, u32) { return 0; }
u64 null_priv_read(u32) { return 0; }
void null_priv_write(u32, u64) {}
const GifSink kNull = {null_reg, null_image, null_read, null_priv_read, null_priv_write, nullptr};

template <typename T>
void put(u32 q, T a, T b, T c, T d) {
  const T v[4] = {a, b, c, d};
  std::memcpy(vu1_data_mem() + q * 16, v, 16);
}

// What the particle programs find besides the camera: the fast path's strides, centre, counts and
// clip vectors, and the generators' counts, clip vectors, tag and A+D packet of five registers.
void particleConstants() {
  put<u32>(0x3EB, 1, 1, 1, 1);
  put<f32>(0x3EC, 0, 0, 0, 0);
  const f32 k = -0.25f * 640.0f / 2.0f;
  u32 kb;
  std::memcpy(&kb, &k, 4);
  put<u32>(0x3ED, kb, kb, 3, 20);
  put<f32>(0x3EE, 300, 0, 0, 1000);
  put<f32>(0x3EF, 300, 0, 0, 0.1f);
  put<u32>(0x3C6, kb, kb, 3, 20);
  put<f32>(0x3C7, 300, 0, 0, 1000);
  put<f32>(0x3C8, 300, 0, 0, 0.1f);
  put<u32>(0x3C9, 0x8000, 0x30004000u | 0x50u << 15, 0x412, 0);
  put<u32>(0x3CA, 0x8005, 0x10000000u, 0xE, 0);
  const u32 regs[5] = {0x43, 0x09, 0x48, 0x15, 0x4F};  // ALPHA_2, CLAMP_2, TEST_2, TEX1_2, ZBUF_2
  for (u32 r = 0; r < 5; ++r) put<u32>(0x3CB + r, 0, 0, regs[r], 0);
}

// The constants a 3D batch finds: a camera a few units back, a 640 x 448 frame, one light.
void constants() {
  put<f32>(0x3F0, 1, 0, 0, 0);
  put<f32>(0x3F1, 0, 1, 0, 0);
  put<f32>(0x3F2, 0, 0, 1, 0);
  put<f32>(0x3F3, 0, 0, 6, 0);
  put<f32>(0x3F6, 0, 0, -255.0f / 20.0f, 50);
  put<f32>(0x3F7, 640, 448, -1e5f, 0);
  put<f32>(0x3F8, 0, 0, 1e6f, 0);
  put<f32>(0x3F9, 2048, 2048, 0, 0);
  put<u32>(0x3FA, 0, 0x30004000u | 0x50u << 15, 0x412, 0);
  put<f32>(0x3FB, 1, 1, 1, 1);
  put<f32>(0x3FC, 0.5f, 0, 0.5f, 0);
  put<f32>(0x3FD, 1000, 0, 0, 100);
  put<f32>(0x3FE, 800, 0, 0, 0.1f);
  put<u32>(0x3FF, 2, 0, 0, 0);
  put<f32>(976, 1, 0, 0, 0);
  put<f32>(977, 0, 1, 0, 0);
  put<f32>(978, 0, 0, 1, 1);
  put<f32>(979, 0, 0, 0, 1);
  f32 col[4] = {200, 200, 200, 0};
  const u32 directional = 1;
  std::memcpy(&col[3], &directional, 4);
  put<f32>(980, col[0], col[1], col[2], col[3]);
  put<f32>(981, 0, 0, 1, 0);
  put<u32>(982, 0, 0, 0, 0);
  particleConstants();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static u8* const g_block = [] {
    u8* b = fuzz_console_block();
    gs_reset();
    skyRegisterIm2DPrograms();
    skyRegisterG3Programs();
    vu1_register_ptank_programs();
    return b;
  }();
  if (size < 2) return 0;
  const size_t program = data[0] % kNumPrograms;
  const char* name = kPrograms[program];
  const u8 how = data[1];
  data += 2;
  size -= 2;
  if (size > kFuzzBlock - 32) size = kFuzzBlock - 32;
  fuzz_console_reset();
  static const u32 kLanes[4] = {16, 8, 4, 1};
  skyG3SetLanes(kLanes[how & 3]);
  vu1PTankSetScalarPath((how & 3) == 3);
  gif_set_sink((how & 4) ? nullptr : &kNull);
  if (how & 4) {
    gs_write_reg(GS_SCISSOR_1, 0x003F0000003F0000ull);
    gs_write_reg(GS_SCISSOR_2, 0x003F0000003F0000ull);
  }
  // The program's signature at instruction 0, long enough for entries into it.
  const u32 sig[4] = {VU1_SIGNATURE_MAGIC, vu1_program_id(name), 64, 0};
  std::memcpy(vu1_micro_mem(), sig, 16);
  constants();
  const u32 words = u32(size / 4);
  if (how & 8) {
    // CNT over the stream (whole quadwords), then END.
    const u32 qwc = (words + 3) / 4;
    std::memset(g_block, 0, kFuzzBlock);
    const u64 cnt = dma_tag(DMA_TAG_CNT, qwc, 0), end = dma_tag(DMA_TAG_END, 0, 0);
    std::memcpy(g_block, &cnt, 8);
    std::memcpy(g_block + 16, data, size_t(words) * 4);
    std::memcpy(g_block + 16 + size_t(qwc) * 16, &end, 8);
    const u32 base = ee_addr(g_block);
    ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
    ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, base);
    ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0x105);
  } else if (words) {
    std::vector<u32> stream(words);
    std::memcpy(stream.data(), data, size_t(words) * 4);
    vif1_feed_words(stream.data(), words);
  }
  // Once more from the start, whatever the stream left unfinished.
  vif1_abort();
  const bool particles = program >= kFirstParticleProgram;
  if (particles) {
    // The generators kick the packet at 0x3CA first: put it back in case the stream wrote over it.
    particleConstants();
    gif_abort_path(GIF_PATH1);
  }
  const u32 mscal = vif_code(VIF_MSCAL, 0, 0);
  vif1_feed_words(&mscal, 1);
  ee_reg_read32(D_STAT);
  if (particles && !gif_path_idle(GIF_PATH1)) __builtin_trap();
  skyG3SetLanes(16);
  vu1PTankSetScalarPath(false);
  return 0;
}
