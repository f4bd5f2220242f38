/*
 * Puts the devices into a known state for each graphics test and records what the GIF sends. SetUp
 * starts the kernel and devices, empties the one shared recorder and installs the sink, whose
 * functions append to it; labels() then filters the register writes. TearDown removes the sink.
 */
#include "gfx_fixture.h"

GsRecorder& gs_rec() {
  static GsRecorder r;
  return r;
}

namespace {
void rec_reg(u32 reg, u64 v) { gs_rec().regs.push_back({reg, v}); }
void rec_image(const u64* d, u32 n) { gs_rec().image.insert(gs_rec().image.end(), d, d + n); }
u32 rec_read(u64* out, u32 n) {
  auto& rb = gs_rec().readback;
  u32 k = n < rb.size() ? n : u32(rb.size());
  std::copy(rb.begin(), rb.begin() + k, out);
  rb.erase(rb.begin(), rb.begin() + k);
  return k;
}
u64 rec_priv_read(u32 addr) { return addr == GS_CSR ? gs_rec().csr : 0; }
void rec_priv_write(u32 addr, u64 v) { gs_rec().priv.push_back({addr, v}); }
void rec_reset() { ++gs_rec().resets; }
}  // namespace

const GifSink kRecordingSink = {rec_reg, rec_image, rec_read, rec_priv_read, rec_priv_write, rec_reset};

void GfxTest::SetUp() {
  ee_kernel_init();
  ee_gfx_init();
  gs_rec() = GsRecorder{};
  gif_set_sink(&kRecordingSink);
}

void GfxTest::TearDown() {
  gif_set_sink(nullptr);
  dma_set_limits(0, 0);
  ee_kernel_shutdown();
}

std::vector<u64> labels() {
  std::vector<u64> out;
  for (auto& w : gs_rec().regs)
    if (w.reg == GS_LABEL) out.push_back(w.value);
  return out;
}

u64 giftag(u32 nloop, bool eop, u32 flg, u32 nreg, bool pre, u32 prim) {
  return u64(nloop & 0x7FFF) | u64(eop) << 15 | u64(pre) << 46 | u64(prim & 0x7FF) << 47 | u64(flg & 3) << 58 |
         u64(nreg & 0xF) << 60;
}

void put_label_packet(Ram& r, size_t q, u64 value, bool eop) {
  // One loop of one register. The descriptor 0xE means A+D: the next quadword holds the value in
  // its lower half and the register number above it.
  u64 t = giftag(1, eop, 0, 1);
  r.qw(q, u32(t), u32(t >> 32), 0xE, 0);
  r.qw(q + 1, u32(value), u32(value >> 32), GS_LABEL, 0);
}
