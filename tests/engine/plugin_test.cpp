/*
 * Checks the registry that lets plugins add data and callbacks to an object. Registering a plugin
 * reserves space at an offset in the object, and the registry then runs constructors, destructors
 * and stream callbacks with that offset. The callbacks here append a letter and a number to a
 * shared trace, so a test can compare the exact order of calls. Most tests open a
 * RegistrationWindow first, since the engine is already running and would refuse new plugins.
 */
#include <string>

#include "engine_fixture.h"

using rwwrite::ChunkWriter;

namespace {

// Registration is only possible before the engine opens: the tests open a window for it.
struct RegistrationWindow {
  // The member is initialised before the constructor body zeroes the count, so it holds the real
  // value. The destructor puts that back even when a failed ASSERT leaves the test early.
  RwInt32 saved = _rwEngineNumInstances;
  RegistrationWindow() { _rwEngineNumInstances = 0; }
  ~RegistrationWindow() { _rwEngineNumInstances = saved; }
};

// Shared by the callbacks and cleared by SetUp, so that one test's calls do not show up in the
// next.
std::string trace;

// A constructor reports success by returning the object, and null, as in failingCtor, makes the
// registry give up.
void* ctor(void* o, RwInt32 off, RwInt32) {
  trace += "c" + std::to_string(off) + " ";
  return o;
}
void* dtor(void* o, RwInt32 off, RwInt32) {
  trace += "d" + std::to_string(off) + " ";
  return o;
}
void* failingCtor(void*, RwInt32 off, RwInt32) {
  trace += "F" + std::to_string(off) + " ";
  return nullptr;
}

RwStream* readWord(RwStream* s, RwInt32 len, void* o, RwInt32 off, RwInt32) {
  trace += "r" + std::to_string(len) + " ";
  // A short read counts as failure: the stream is returned only if all len bytes arrived.
  return RwStreamRead(s, static_cast<RwUInt8*>(o) + off, RwUInt32(len)) == RwUInt32(len) ? s : nullptr;
}
RwStream* writeWord(RwStream* s, RwInt32 len, const void* o, RwInt32 off, RwInt32) {
  return RwStreamWrite(s, static_cast<const RwUInt8*>(o) + off, RwUInt32(len));
}
// A size of 0 means that there is nothing to store, so a plugin whose word is zero gets no chunk
// of its own.
RwInt32 sizeWord(const void* o, RwInt32 off, RwInt32) {
  return *reinterpret_cast<const RwUInt32*>(static_cast<const RwUInt8*>(o) + off) ? 4 : 0;
}
RwBool always(void*, RwInt32 off, RwInt32) {
  trace += "a" + std::to_string(off) + " ";
  return TRUE;
}
RwBool rights(void*, RwInt32, RwInt32, RwUInt32 extra) {
  trace += "R" + std::to_string(extra) + " ";
  return TRUE;
}

}  // namespace

class PluginTest : public EngineTest {
 protected:
  // The engine keeps the entries of every registry until it closes, and then resets each entry's
  // registry: the test's registries go with the engine, before they do.
  RwPluginRegistry reg, capped;
  void SetUp() override {
    EngineTest::SetUp();
    // Plugin data starts at byte 100, as if the object itself were that long. A maximum of 0 means
    // no limit, while the second registry may grow to 120.
    _rwPluginRegistryReset(&reg, 100, 0);
    _rwPluginRegistryReset(&capped, 100, 120);
    trace.clear();
  }
  void TearDown() override { vostHarnessDown(); }
};

TEST_F(PluginTest, OffsetsAndSizes) {
  RegistrationWindow w;
  EXPECT_EQ(_rwPluginRegistryAddPlugin(&reg, 5, 0x900, nullptr, nullptr, nullptr), 100);
  // Plugin sizes are rounded up to a multiple of 8, so 5 bytes occupy 100 to 107. The base is not
  // rounded: 100 stays as it is.
  EXPECT_EQ(_rwPluginRegistryAddPlugin(&reg, 8, 0x901, nullptr, nullptr, nullptr), 108);
  EXPECT_EQ(reg.sizeOfStruct, 116);
  EXPECT_EQ(_rwPluginRegistryGetPluginOffset(&reg, 0x901), 108);
  EXPECT_EQ(_rwPluginRegistryGetPluginOffset(&reg, 0x999), -1);
  // The same id again: the first offset, an error, no growth.
  EXPECT_EQ(_rwPluginRegistryAddPlugin(&reg, 16, 0x900, nullptr, nullptr, nullptr), 100);
  EXPECT_EQ(TakeError().errorCode, E_RW_PLUGININIT);
  EXPECT_EQ(reg.sizeOfStruct, 116);
  // A maximum refuses growth past it, silently.
  EXPECT_EQ(_rwPluginRegistryAddPlugin(&capped, 16, 1, nullptr, nullptr, nullptr), 100);
  // The first plugin brought the size to 116, and 8 more would make 124, past the limit of 120.
  EXPECT_EQ(_rwPluginRegistryAddPlugin(&capped, 8, 2, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(TakeError().errorCode, E_RW_NOERROR);
  // Stream callbacks need a registered id.
  EXPECT_EQ(_rwPluginRegistryAddPluginStream(&reg, 0x555, readWord, writeWord, sizeWord), -1);
}

TEST_F(PluginTest, RegistrationIsRefusedOnceTheEngineIsOpen) {
  ASSERT_GT(_rwEngineNumInstances, 0);
  // No window is opened here, so the running engine blocks the registration.
  EXPECT_EQ(RwEngineRegisterPlugin(4, 0x7777, nullptr, nullptr), -1);
  EXPECT_EQ(TakeError().errorCode, E_RW_PLUGININIT);
  EXPECT_EQ(RwEngineGetPluginOffset(0x7777), -1);
  EXPECT_GT(RwEngineGetPluginOffset(0x40B), 0);  // the core modules are there
}

TEST_F(PluginTest, ConstructorFailureUnwinds) {
  RegistrationWindow w;
  _rwPluginRegistryAddPlugin(&reg, 4, 1, ctor, dtor, nullptr);
  _rwPluginRegistryAddPlugin(&reg, 4, 2, ctor, dtor, nullptr);
  _rwPluginRegistryAddPlugin(&reg, 4, 3, failingCtor, dtor, nullptr);
  std::vector<RwUInt8> obj(reg.sizeOfStruct);
  EXPECT_EQ(_rwPluginRegistryInitObject(&reg, obj.data()), nullptr);
  // The two plugins already constructed are undone in reverse order. The one that failed gets no
  // destructor call.
  EXPECT_EQ(trace, "c100 c108 F116 d108 d100 ");
  trace.clear();
  _rwPluginRegistryDeInitObject(&reg, obj.data());
  // Destroying keeps no record of what was constructed, so all three destructors run, even after
  // the unwinding above.
  EXPECT_EQ(trace, "d116 d108 d100 ");
}

TEST_F(PluginTest, ExtensionChunksSkipUnknownPlugins) {
  RegistrationWindow w;
  RwInt32 offA = _rwPluginRegistryAddPlugin(&reg, 4, 0x10, nullptr, nullptr, nullptr);
  RwInt32 offB = _rwPluginRegistryAddPlugin(&reg, 4, 0x11, nullptr, nullptr, nullptr);
  _rwPluginRegistryAddPluginStream(&reg, 0x10, readWord, writeWord, sizeWord);
  _rwPluginRegistryAddPlgnStrmlwysCB(&reg, 0x10, always);
  _rwPluginRegistryAddPlgnStrmlwysCB(&reg, 0x11, always);
  ChunkWriter cw;
  cw.begin(0x03);
  // Its id is not registered, so the reader must step over its 8 bytes by the length in the
  // header.
  cw.begin(0x999).u32(0xDEAD).u32(0xBEEF).end();  // nobody's
  cw.begin(0x10).u32(0x12345678).end();            // read
  cw.begin(0x11).u32(0x55).end();                  // registered, but without a reader
  cw.end();
  cw.begin(0x01).end();  // what follows the object
  std::vector<RwUInt8> obj(reg.sizeOfStruct, 0);
  MemStream m(cw.bytes());
  ASSERT_EQ(_rwPluginRegistryReadDataChunks(&reg, m.s, obj.data()), &reg);
  EXPECT_EQ(*reinterpret_cast<RwUInt32*>(obj.data() + offA), 0x12345678u);
  EXPECT_EQ(*reinterpret_cast<RwUInt32*>(obj.data() + offB), 0u);
  // Both always callbacks run after the chunks, in order of registration. The second runs although
  // its plugin has no reader.
  EXPECT_EQ(trace, "r4 a100 a108 ");
  // The reader stops in front of the 12-byte header of the next chunk, where the object's owner
  // carries on.
  EXPECT_EQ(m.pos(), cw.bytes().size() - 12);
}

TEST_F(PluginTest, ExtensionChunksRoundTrip) {
  RegistrationWindow w;
  RwInt32 offA = _rwPluginRegistryAddPlugin(&reg, 4, 0x10, nullptr, nullptr, nullptr);
  _rwPluginRegistryAddPluginStream(&reg, 0x10, readWord, writeWord, sizeWord);
  RwInt32 offB = _rwPluginRegistryAddPlugin(&reg, 4, 0x11, nullptr, nullptr, nullptr);
  _rwPluginRegistryAddPluginStream(&reg, 0x11, readWord, writeWord, sizeWord);
  _rwPluginRegistryAddPlgnStrmlwysCB(&reg, 0x11, always);
  std::vector<RwUInt8> obj(reg.sizeOfStruct, 0);
  // Nothing to write: an extension chunk of length 0, and reading it runs only the always callbacks.
  EXPECT_EQ(_rwPluginRegistryGetSize(&reg, obj.data()), 0);
  {
    WriteStream ws;
    ASSERT_TRUE(_rwPluginRegistryWriteDataChunks(&reg, ws.s, obj.data()));
    std::vector<uint8_t> b = ws.take();
    EXPECT_EQ(b, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x03, 0x18}));
    MemStream m(b);
    ASSERT_TRUE(_rwPluginRegistryReadDataChunks(&reg, m.s, obj.data()));
    EXPECT_EQ(trace, "a108 ");
  }
  *reinterpret_cast<RwUInt32*>(obj.data() + offB) = 0xABCD;
  // Only the second word is set: a 12-byte header and 4 bytes of data. The enclosing extension
  // header is not counted, which is why the stream holds 28.
  EXPECT_EQ(_rwPluginRegistryGetSize(&reg, obj.data()), 16);
  WriteStream ws;
  ASSERT_TRUE(_rwPluginRegistryWriteDataChunks(&reg, ws.s, obj.data()));
  std::vector<uint8_t> b = ws.take();
  ASSERT_EQ(b.size(), 28u);
  std::vector<RwUInt8> back(reg.sizeOfStruct, 0);
  MemStream m(b);
  ASSERT_TRUE(_rwPluginRegistryReadDataChunks(&reg, m.s, back.data()));
  EXPECT_EQ(*reinterpret_cast<RwUInt32*>(back.data() + offB), 0xABCDu);
  // The first plugin wrote no chunk, so its word keeps the zero it was given.
  EXPECT_EQ(*reinterpret_cast<RwUInt32*>(back.data() + offA), 0u);
  // Skipping passes over the whole chunk.
  MemStream m2(b);
  EXPECT_TRUE(_rwPluginRegistrySkipDataChunks(&reg, m2.s));
  EXPECT_EQ(m2.pos(), b.size());
}

TEST_F(PluginTest, SubChunksMayNotOverrunTheirExtension) {
  RegistrationWindow w;
  _rwPluginRegistryAddPlugin(&reg, 4, 0x10, nullptr, nullptr, nullptr);
  ChunkWriter cw;
  // The extension has 16 bytes. The inner header takes 12 and leaves 4, while it claims 100. The
  // words after it are there to be read, so only the length check can refuse it.
  cw.header(0x03, 16).header(0x999, 100).u32(0).u32(0).u32(0);
  std::vector<RwUInt8> obj(reg.sizeOfStruct, 0);
  MemStream m(cw.bytes());
  EXPECT_EQ(_rwPluginRegistryReadDataChunks(&reg, m.s, obj.data()), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_READ);
  ChunkWriter tiny;
  // Five bytes cannot hold even the 12-byte header of a sub-chunk.
  tiny.header(0x03, 5).u32(0).u8(0);
  MemStream m2(tiny.bytes());
  EXPECT_EQ(_rwPluginRegistryReadDataChunks(&reg, m2.s, obj.data()), nullptr);
  TakeError();
}

TEST_F(PluginTest, RightsGoToTheNamedPlugin) {
  RegistrationWindow w;
  _rwPluginRegistryAddPlugin(&reg, 4, 0x10, nullptr, nullptr, nullptr);
  _rwPluginRegistryAddPlugin(&reg, 4, 0x11, nullptr, nullptr, nullptr);
  _rwPluginRegistryAddPlgnStrmRightsCB(&reg, 0x11, rights);
  std::vector<RwUInt8> obj(reg.sizeOfStruct, 0);
  EXPECT_EQ(_rwPluginRegistryInvokeRights(&reg, 0x11, obj.data(), 7), &reg);
  // This plugin exists but has no rights callback, and the id on the next line is not registered
  // at all. Both give null.
  EXPECT_EQ(_rwPluginRegistryInvokeRights(&reg, 0x10, obj.data(), 7), nullptr);
  EXPECT_EQ(_rwPluginRegistryInvokeRights(&reg, 0x12, obj.data(), 7), nullptr);
  // One entry shows that only the named plugin was called, and 7 is the extra value passed through
  // to it.
  EXPECT_EQ(trace, "R7 ");
}
