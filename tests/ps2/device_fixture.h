// The engine started on the PS2 device in the game's video mode, without the rest of the game, and
// a recorder of what reaches the GS.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/vostharness.h"
#include "engine/engine_fixture.h"
#include "engine/core/rwcore.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"
#include "platform/dma/dma.h"
#include "platform/ee/memory.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "platform/kernel/kernel.h"

struct GsLog {
  std::vector<std::pair<u32, u64>> regs;
  bool recording = false;
};
GsLog& gsLog();
extern const GifSink kTeeSink;  // records, and passes everything on to the GS

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts recording what reaches the GS; the next swap hands the current buffer over.
  static void record() {
    gsLog().regs.clear();
    gsLog().recording = true;
  }
  static std::vector<u64> written(u32 reg) {
    std::vector<u64> out;
    for (auto& r : gsLog().regs)
      if (r.first == reg) out.push_back(r.second);
    return out;
  }
  // Sends what was built so far: the current buffer goes to the dispatcher.
  static void flush() { _rwDMAForceBufferSwap(); }
};

// One A+D write of `value` to GS register `reg`, as a DIRECT packet in the VIF stream.
void putRegister(u32 reg, u64 value);
