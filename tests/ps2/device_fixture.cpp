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
  ee_kernel_init(1);
  ee_gfx_init();
  gif_set_sink(&kTeeSink);
  gsLog() = GsLog{};
  static int params;
  ASSERT_TRUE(RwEngineInit(nullptr, 0, 0x20000));
  ASSERT_TRUE(RwEngineOpen(&params));
  ASSERT_TRUE(RwEngineSetVideoMode(81));
  ASSERT_TRUE(RwEngineStart());
  takeError();
}

void DeviceTest::TearDown() {
  gsLog().recording = false;
  _rwEngineShutdownForRestart();
  gif_set_sink(nullptr);
  ee_kernel_shutdown();
}

void putRegister(u32 reg, u64 value) {
  ASSERT_TRUE(_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 2));
  rwDMAPktPut(0x00008001u, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(value, reg);
}
