// Texture-dictionary chunks against a stand-in device whose native texture form is an 8-byte name.
#include <cstring>
#include <string>

#include "engine_fixture.h"

using rwwrite::ChunkWriter;

namespace {

RwUInt16 deviceId = 6;
int nativeReads = 0;

// Answers only request 22, with the 16-bit device id; any other request is reported as
// unsupported.
RwBool fakeSystem(RwInt32 request, void* out, void*, RwInt32) {
  if (request != 22) return FALSE;
  *static_cast<RwUInt16*>(out) = deviceId;
  return TRUE;
}
// The same 8 bytes for any texture, which must match what fakeWrite puts in the stream.
RwBool fakeSize(void* out, void*, RwInt32) {
  *static_cast<RwInt32*>(out) = 8;
  return TRUE;
}
RwBool fakeWrite(void* stream, void* texture, RwInt32) {
  char name[8] = {};
  const char* full = static_cast<RwTexture*>(texture)->name;
  // At most seven characters are copied, so the zeroed last byte always ends the name.
  std::memcpy(name, full, strnlen(full, 7));
  return RwStreamWrite(static_cast<RwStream*>(stream), name, 8) ? TRUE : FALSE;
}
RwBool fakeRead(void* stream, void* textureOut, RwInt32 length) {
  // Counted before anything can fail, so a refused texture is included in the total.
  ++nativeReads;
  char name[8];
  if (length < 8 || RwStreamRead(static_cast<RwStream*>(stream), name, 8) != 8) return FALSE;
  name[7] = 0;
  // Fails after the bytes are consumed but before a texture exists, leaving this function nothing
  // to free.
  if (std::strcmp(name, "bad") == 0) return FALSE;
  RwTexture* t = RwTextureCreate(nullptr);
  RwTextureSetName(t, name);
  *static_cast<RwTexture**>(textureOut) = t;
  return TRUE;
}

// Builds the chunk the engine should write around fakeWrite's data, with the same cut at seven
// characters, so the two can be compared byte by byte.
void nativeTexture(ChunkWriter& w, const char* name) {
  char n[8] = {};
  std::strncpy(n, name, 7);
  w.begin(rwID_TEXTURENATIVE).raw(n, 8).emptyExtension().end();
}

}  // namespace

class TexDictTest : public EngineTest {
 protected:
  RwSystemFunc savedSystem;
  RwStandardFunc saved[3];
  void SetUp() override {
    EngineTest::SetUp();
    savedSystem = RWSRCGLOBAL(dOpenDevice).fpSystem;
    std::memcpy(saved, &RWSRCGLOBAL(stdFunc)[25], sizeof(saved));
    RWSRCGLOBAL(dOpenDevice).fpSystem = fakeSystem;
    // Slots 25, 26 and 27 are size, read and write in that order; saved holds the three as one
    // block.
    RWSRCGLOBAL(stdFunc)[25] = fakeSize;
    RWSRCGLOBAL(stdFunc)[26] = fakeRead;
    RWSRCGLOBAL(stdFunc)[27] = fakeWrite;
    deviceId = 6;
    nativeReads = 0;
  }
  void TearDown() override {
    RWSRCGLOBAL(dOpenDevice).fpSystem = savedSystem;
    std::memcpy(&RWSRCGLOBAL(stdFunc)[25], saved, sizeof(saved));
  }
};

TEST_F(TexDictTest, WriteAndReadBack) {
  RwTexDictionary* d = RwTexDictionaryCreate();
  for (const char* n : {"wall", "floor"}) {
    RwTexture* t = RwTextureCreate(nullptr);
    RwTextureSetName(t, n);
    RwTexDictionaryAddTexture(d, t);
  }
  WriteStream w;
  ASSERT_TRUE(RwTexDictionaryStreamWrite(d, w.s));
  std::vector<uint8_t> b = w.take();
  ChunkWriter want;
  // The struct holds two 16-bit values, the texture count and then the device id.
  want.begin(rwID_TEXDICTIONARY).begin(rwID_STRUCT).u16(2).u16(6).end();
  nativeTexture(want, "floor");  // newest first
  nativeTexture(want, "wall");
  want.emptyExtension().end();
  EXPECT_EQ(b, want.bytes());
  // Destroyed before reading, so the names checked below can come only from the bytes.
  RwTexDictionaryDestroy(d);

  RwTexDictionary* back = ReadTexDictionary(b);
  ASSERT_NE(back, nullptr);
  std::vector<std::string> names;
  RwTexDictionaryForAllTextures(
      back,
      [](RwTexture* t, void* data) -> RwTexture* {
        static_cast<std::vector<std::string>*>(data)->push_back(t->name);
        return t;
      },
      &names);
  // Each round trip reverses the order: "floor" is read and added first, then "wall" goes in front
  // of it.
  EXPECT_EQ(names, (std::vector<std::string>{"wall", "floor"}));  // added in file order, newest first
  RwTexDictionaryDestroy(back);
}

TEST_F(TexDictTest, DeviceIdsMustAgreeUnlessEitherIsZero) {
  for (RwUInt16 fileId : {0, 6, 7}) {
    ChunkWriter w;
    // The data starts at the struct, without the dictionary's own header, because
    // RwTexDictionaryStreamRead expects that header to have been read already.
    w.begin(rwID_STRUCT).u16(1).u16(fileId).end();
    nativeTexture(w, "x");
    w.emptyExtension();
    MemStream m(w.bytes());
    RwTexDictionary* d = RwTexDictionaryStreamRead(m.s);
    // Against device id 6, a file id of 0 or 6 loads and 7 is refused.
    EXPECT_EQ(d != nullptr, fileId != 7) << fileId;
    if (d) RwTexDictionaryDestroy(d);
  }
  deviceId = 0;  // a device without an id loads anything
  ChunkWriter w;
  w.begin(rwID_STRUCT).u16(0).u16(7).end().emptyExtension();
  MemStream m(w.bytes());
  RwTexDictionary* d = RwTexDictionaryStreamRead(m.s);
  ASSERT_NE(d, nullptr);
  RwTexDictionaryDestroy(d);
}

TEST_F(TexDictTest, AFailingTextureTakesTheWholeDictionary) {
  ChunkWriter w;
  w.begin(rwID_STRUCT).u16(3).u16(6).end();
  nativeTexture(w, "one");
  nativeTexture(w, "two");
  nativeTexture(w, "bad");
  w.emptyExtension();
  MemStream m(w.bytes());
  // Measured with the stream open (its record may need a block) and with one texture alive (the
  // texture free list gives its block back once empty).
  RwTexture* anchor = RwTextureCreate(nullptr);
  size_t used = ee_heap_used();
  EXPECT_EQ(RwTexDictionaryStreamRead(m.s), nullptr);
  // The third read was reached, so two finished textures were already in the dictionary when it
  // failed.
  EXPECT_EQ(nativeReads, 3);
  EXPECT_EQ(ee_heap_used(), used);  // both textures and the dictionary are gone
  // A dictionary promising more textures than it holds fails the same way.
  ChunkWriter s;
  // Five textures promised and one supplied: the search for the second meets the end of the
  // stream.
  s.begin(rwID_STRUCT).u16(5).u16(6).end();
  nativeTexture(s, "one");
  MemStream ms(s.bytes());
  // Measured again because the second stream is open now and may hold memory of its own.
  used = ee_heap_used();
  EXPECT_EQ(RwTexDictionaryStreamRead(ms.s), nullptr);
  EXPECT_EQ(ee_heap_used(), used);
  RwTextureDestroy(anchor);
  TakeError();
}
