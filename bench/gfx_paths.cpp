// Throughput of the graphics data paths: a VIF1 chain of immediate-mode-like batches (UNPACK V4-32
// with a mask, MSCAL/MSCNT of a routine that kicks a GIF packet per batch) into a GS that drops
// everything, and a PATH3 image upload.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/dma/dma.h"
#include "platform/ee/memory.h"
#include "platform/gif/gif.h"
#include "platform/kernel/kernel.h"
#include "platform/vif/vif.h"
#include "platform/vu1/vu1.h"

namespace {

// Shared tally for the sink callbacks below: one for each register write, n for each image call.
u64 g_regs = 0;
void drop_reg(u32, u64) { ++g_regs; }
void drop_image(const u64*, u32 n) { g_regs += n; }
u32 no_read(u64*, u32) { return 0; }
u64 no_priv_read(u32) { return 0; }
void no_priv_write(u32, u64) {}
// Static because gif_set_sink takes its address; each bench sets the sink back to nullptr before
// shutting the kernel down.
const GifSink kDrop = {drop_reg, drop_image, no_read, no_priv_read, no_priv_write, nullptr};

// 16 triangles of three 4-quadword vertices per batch: one GIF packet of 48 XYZ2 writes.
u32 tri_prog(Vu1Run& run) {
  u32 n = run.itop * 3, out = 0x300;
  // PACKED GIF tag: NLOOP n with EOP, one register per loop (5, XYZ2), and PRE set so that PRIM 3,
  // a triangle list, goes with it.
  u32 tag[4] = {n | 0x8000u, (1u << 28) | 1u << 14 | 3u << 15, 0x5, 0};
  std::memcpy(vu1_qw(out), tag, 16);
  for (u32 i = 0; i < n; ++i) {
    const u8* v = vu1_qw(run.top + i * 4);
    f32 x, y;
    std::memcpy(&x, v, 4);
    std::memcpy(&y, v + 4, 4);
    // Unsigned 12.4 fixed point about the 2048 origin: x = 1 becomes 2049 * 16 = 32784.
    u32 q[4] = {u32((x + 2048.0f) * 16.0f), u32((y + 2048.0f) * 16.0f), 0, 0};
    std::memcpy(vu1_qw(out + 1 + i), q, 16);
  }
  vu1_xgkick(out);
  return 0;
}

void BM_Vif1TriangleBatches(benchmark::State& state) {
  ee_kernel_init();
  ee_gfx_init();
  gif_set_sink(&kDrop);
  vu1_register_program("bench_tri", tri_prog);
  const u32 batches = 64, per = 16, k = 12;
  std::vector<u8> prog = vu1_program_chunk("bench_tri", 76);
  // The program chunk sits at the tail, and the chain grows from the front: 1 + 64 * 195 + 1 =
  // 12482 quadwords, below the 12486 set aside before it.
  size_t qws = prog.size() / 16 + 4 + batches * (2 + per * k + 1) + 2;
  u8* mem = static_cast<u8*>(ee_heap_alloc(qws * 16));
  std::memset(mem, 0, qws * 16);
  auto qw = [&](size_t q, u32 a, u32 b, u32 c, u32 d) {
    u32 w[4] = {a, b, c, d};
    std::memcpy(mem + q * 16, w, 16);
  };
  size_t progq = qws - prog.size() / 16;
  std::memcpy(mem + progq * 16, prog.data(), prog.size());
  size_t q = 0;
  u64 call = dma_tag(DMA_TAG_CALL, 0, ee_addr(mem + progq * 16));
  // Input is double-buffered at 0 and 0x1E1; 192 quadwords from 0x1E1 end at 0x2A1, clear of the
  // output packet at 0x300.
  qw(q++, u32(call), u32(call >> 32), vif_code(VIF_BASE_CMD), vif_code(VIF_OFFSET, 0, 0x1E1));
  for (u32 b = 0; b < batches; ++b) {
    // Counts what follows the tag: the mask quadword, 192 of data and the closing one, 194 in all.
    u64 t = dma_tag(DMA_TAG_CNT, per * k + 2, 0);
    qw(q++, u32(t), u32(t >> 32), vif_code(VIF_ITOP_CMD, 0, per), vif_code(VIF_STCYCL, 0, 0x0404));
    // The UNPACK code takes the last word so that its data starts on the next quadword. The mask
    // write-protects W in the second and fourth quadword of each four.
    qw(q++, vif_code(VIF_STMASK), 0xC000C000u, 0, vif_unpack(3, 0, per * k, 0, false, true, true));
    for (u32 i = 0; i < per * k; ++i) {
      f32 x = f32(i % 640), y = f32(b * 3);
      u32 xb, yb;
      std::memcpy(&xb, &x, 4);
      std::memcpy(&yb, &y, 4);
      qw(q++, xb, yb, 0, 0);
    }
    // MSCALF starts the routine from its beginning; later batches resume it with MSCNT.
    qw(q++, vif_code(VIF_FLUSH), b == 0 ? vif_code(VIF_MSCALF) : vif_code(VIF_MSCNT), 0, 0);
  }
  u64 end = dma_tag(DMA_TAG_END, 0, 0);
  qw(q++, u32(end), u32(end >> 32), 0, 0);
  u64 bytes = 0;
  for (auto _ : state) {
    // QWC is zero so that the channel starts by fetching the tag at TADR. CHCR comes last, as it
    // starts the transfer; 0x145 includes TTE, which sends the VIF codes in the tags' upper
    // halves.
    ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
    ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, ee_addr(mem));
    ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0x145);
    bytes += q * 16;
  }
  state.SetBytesProcessed(int64_t(bytes));
  state.counters["triangles/s"] = benchmark::Counter(double(batches * per) * double(state.iterations()), benchmark::Counter::kIsRate);
  ee_heap_free(mem);
  gif_set_sink(nullptr);
  ee_kernel_shutdown();
}
BENCHMARK(BM_Vif1TriangleBatches);

void BM_Path3ImageUpload(benchmark::State& state) {
  ee_kernel_init();
  ee_gfx_init();
  gif_set_sink(&kDrop);
  const u32 n = 4096;  // a 256 x 256 8-bit texture
  u8* mem = static_cast<u8*>(ee_heap_alloc((n + 3) * 16));
  std::memset(mem, 0, (n + 3) * 16);
  // 4097 quadwords: the GIF tag, then the 4096 of image data it announces in IMAGE mode.
  u64 t = dma_tag(DMA_TAG_END, n + 1, 0);
  std::memcpy(mem, &t, 8);
  u64 g = u64(n) | 1u << 15 | u64(2) << 58;
  std::memcpy(mem + 16, &g, 8);
  for (auto _ : state) {
    ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
    ee_reg_write32(DMA_GIF_BASE + DMA_TADR, ee_addr(mem));
    // Chain mode without TTE, so the DMA tag's upper half stays out of the GIF's stream.
    ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, 0x105);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n * 16);
  ee_heap_free(mem);
  gif_set_sink(nullptr);
  ee_kernel_shutdown();
}
BENCHMARK(BM_Path3ImageUpload);

}  // namespace
