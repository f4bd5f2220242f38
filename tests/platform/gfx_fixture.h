// Shared set-up for the graphics data-path tests: a kernel, the DMA/VIF/VU1/GIF devices, and a
// recording stand-in for the GS that logs what the GIF sends.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dma/dma.h"
#include "platform/ee/memory.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "platform/vif/vif.h"
#include "platform/vu1/vu1.h"

struct GsWrite {
  u32 reg;
  u64 value;
  bool operator==(const GsWrite& o) const { return reg == o.reg && value == o.value; }
};

struct GsRecorder {
  std::vector<GsWrite> regs;
  std::vector<u64> image;
  std::vector<u64> readback;  // what the next read_image calls hand out
  std::vector<std::pair<u32, u64>> priv;
  u64 csr = 0;
  int resets = 0;
};

GsRecorder& gs_rec();
extern const GifSink kRecordingSink;

// A block of EE RAM for chains and data, with quadword writers.
struct Ram {
  u8* base = nullptr;
  size_t size = 0;
  explicit Ram(size_t bytes) : size(bytes) {
    base = static_cast<u8*>(ee_heap_alloc(bytes));
    std::memset(base, 0, bytes);
  }
  ~Ram() { ee_heap_free(base); }
  u32 addr(size_t off = 0) const { return ee_addr(base + off); }
  void qw(size_t qindex, u32 a, u32 b, u32 c, u32 d) {
    u32 w[4] = {a, b, c, d};
    std::memcpy(base + qindex * 16, w, 16);
  }
  void tag(size_t qindex, u32 id, u32 qwc, u32 target, u32 vif0 = 0, u32 vif1 = 0, bool irq = false) {
    u64 t = dma_tag(id, qwc, target, irq);
    qw(qindex, u32(t), u32(t >> 32), vif0, vif1);
  }
};

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Writes of the GS register LABEL recorded so far (the marker the chain tests send).
std::vector<u64> labels();
// A GIF packet of one A+D write of `value` to LABEL: two quadwords at `q`.
void put_label_packet(Ram& r, size_t q, u64 value, bool eop = true);
u64 giftag(u32 nloop, bool eop, u32 flg, u32 nreg, bool pre = false, u32 prim = 0);
