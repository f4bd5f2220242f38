// Brings the engine up for a test program (again after a test of the whole game took it down) and offers small helpers.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "platform/ee/memory.h"
#include "rwwrite/rwwrite.h"

// Up once per program; again only after a test of the whole game (sharing the program) took its
// own engine down.
inline void EngineUp() { ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE})); }

// Reads and clears the pending error.
inline RwError TakeError() {
  RwError e;
  RwErrorGet(&e);
  return e;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineUp();
    TakeError();
  }
};

// A read stream over a byte vector (the vector must outlive the stream).
struct MemStream {
  RwMemory mem;
  RwStream* s;
  explicit MemStream(const std::vector<uint8_t>& bytes) {
    mem.start = const_cast<RwUInt8*>(bytes.data());
    mem.length = RwUInt32(bytes.size());
    s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  }
  ~MemStream() {
    if (s) RwStreamClose(s, nullptr);
  }
  RwUInt32 pos() const { return s->Type.memory.position; }
};

// A write stream whose bytes are collected on destruction or by take().
struct WriteStream {
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
  std::vector<uint8_t> take() {
    RwMemory m{nullptr, 0};
    RwStreamClose(s, &m);
    s = nullptr;
    std::vector<uint8_t> out(m.start, m.start + m.length);
    if (m.start) RwFree(m.start);
    return out;
  }
  ~WriteStream() {
    if (s) take();
  }
};

// The texture dictionary in the bytes; null when there is none or it is refused.
inline RwTexDictionary* ReadTexDictionary(const std::vector<uint8_t>& bytes) {
  MemStream m(bytes);
  if (!m.s || !RwStreamFindChunk(m.s, rwID_TEXDICTIONARY, nullptr, nullptr)) return nullptr;
  return RwTexDictionaryStreamRead(m.s);
}
