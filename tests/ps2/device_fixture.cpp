/*
 * Runs each DeviceTest on a freshly started engine whose GIF sink logs register writes while
 * recording is on and forwards them to the GS; image and privileged-register traffic goes through
 * unlogged.
 */
#include "device_fixture.h"

GsLog& gsLog() {
  static GsLog log;
  return log;
}

namespace {
void teeReg(u32 reg, u64 v) {
  if (gsLog().recording) gsLog().regs.push_back({reg, v});
  gs_write_reg(reg, v);
}
}  // namespace

const GifSink kTeeSink = {teeReg, gs_write_image, gs_read_image, gs_priv_read, gs_priv_write, gs_reset};

void DeviceTest::SetUp() {
  gsLog() = GsLog{};
  ASSERT_TRUE(vostHarnessUp({.what = VOST_HARNESS_ENGINE, .worldPlugin = false, .videoMode = 81, .sink = &kTeeSink}));
  TakeError();
}

void DeviceTest::TearDown() {
  gsLog().recording = false;
  vostHarnessDown();
}

void putRegister(u32 reg, u64 value) {
  ASSERT_TRUE(_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 2));
  // The GIF tag announces one A+D quadword and ends the packet; value and register number follow
  // as the second quadword.
  rwDMAPktPut(0x00008001u, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(value, reg);
}
