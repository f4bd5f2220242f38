/*
 * Checks that user-data arrays attached to engine objects survive reading, writing and copying,
 * and that corrupt ones are refused. The sample arrays, marked with a tag, are encoded by the
 * rwwrite helpers and read by the engine into a list stored inside the object at a plugin offset.
 * The tests then inspect that list directly and, for several kinds of object, have the engine
 * write it out again to compare the bytes with the encoded ones. The corruption cases also compare
 * heap use before and after each failed read.
 */
#include <cstring>

#include "plugins_fixture.h"
#include "platform/ee/memory.h"
#include "rwwrite/rpwrite.h"
#include "rwwrite/usrdatwrite.h"
#include "world_fixture.h"

using rwwrite::UserDataArray;

namespace {

class UserDataTest : public EnginePluginsTest {};

// One array of each format: names, absent names, absent strings.
std::vector<UserDataArray> sampleArrays(int32_t tag) {
  // Only this first integer depends on the tag. Giving each object its own tag exposes a list that
  // ended up on the wrong object.
  UserDataArray ints{.name = "count", .format = 1, .ints = {tag, -7, 1 << 30}};
  UserDataArray reals{.name = std::nullopt, .format = 2, .reals = {0.5f, -2.25f}};
  // An absent string and an empty one are different values: the first must come back as a null
  // pointer, the last as "".
  UserDataArray strings{.name = "ids", .format = 3, .strings = {"fx01", std::nullopt, ""}};
  return {ints, reals, strings};
}

// The list lives in the object's own memory, so the offset must be the one registered for that
// object's type.
const rpUserDataList* listOf(const void* object, RwInt32 offset) {
  return RWPLUGINOFFSETCONST(rpUserDataList, object, offset);
}

// A failed ASSERT leaves only this function, before a missing array or element can be indexed; the
// calling test carries on.
void expectSample(const rpUserDataList* l, int32_t tag) {
  ASSERT_EQ(l->numArrays, 3);
  const RpUserDataArray* a = &l->arrays[0];
  EXPECT_STREQ(RpUserDataArrayGetName(a), "count");
  EXPECT_EQ(RpUserDataArrayGetFormat(a), 1);
  ASSERT_EQ(RpUserDataArrayGetNumElements(a), 3);
  EXPECT_EQ(RpUserDataArrayGetInt(a, 0), tag);
  EXPECT_EQ(RpUserDataArrayGetInt(a, 1), -7);
  EXPECT_EQ(RpUserDataArrayGetInt(a, 2), 1 << 30);
  a = &l->arrays[1];
  EXPECT_EQ(a->name, nullptr);
  ASSERT_EQ(a->numElements, 2);
  EXPECT_EQ(static_cast<const float*>(a->data)[1], -2.25f);
  a = &l->arrays[2];
  ASSERT_EQ(a->numElements, 3);
  // Format 3 data is an array of string pointers, with null standing for an absent string.
  const RwChar* const* s = static_cast<const RwChar* const*>(a->data);
  EXPECT_STREQ(s[0], "fx01");
  EXPECT_EQ(s[1], nullptr);
  EXPECT_STREQ(s[2], "");
}

// The user-data sub-chunk the engine writes for an object of a registry.
std::vector<uint8_t> engineSubChunk(const RwPluginRegistry* reg, const void* object) {
  // The result includes the 12-byte header, so it compares directly with what userDataChunk
  // builds. It is empty if the object wrote no user data. The walk starts at 12 to step over the
  // extension's own header, and each step adds a sub-chunk's header and payload length.
  WriteStream w;
  EXPECT_NE(_rwPluginRegistryWriteDataChunks(reg, w.s, object), nullptr);
  std::vector<uint8_t> b = w.take();
  // Walk the extension's sub-chunks for ours.
  for (size_t at = 12; at + 12 <= b.size();) {
    uint32_t type, len;
    std::memcpy(&type, &b[at], 4);
    std::memcpy(&len, &b[at + 4], 4);
    if (type == rwID_USERDATAPLUGIN) return std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + 12 + len));
    at += 12 + len;
  }
  return {};
}

// Tags are 1 for the frame, 2 for the geometry, 3 for its material and 4 for the light.
rwwrite::Clump clumpWithUserData() {
  rwwrite::Clump c;
  c.frames[0].ext = rwwrite::userDataChunk(sampleArrays(1));
  rwwrite::Geometry g;
  g.numVertices = 3;
  g.triangles = {{0, 1, 2, 0}};
  g.morphTargets[0].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  g.materials.resize(1);
  g.materials[0].ext = rwwrite::userDataChunk(sampleArrays(3));
  g.ext = rwwrite::userDataChunk(sampleArrays(2));
  c.geometries.push_back(g);
  c.atomics.push_back({});
  rwwrite::Light l;
  l.ext = rwwrite::userDataChunk(sampleArrays(4));
  c.lights.push_back(l);
  return c;
}

// Null means either that no clump chunk was found or that the clump's read failed.
RpClump* readClump(const std::vector<uint8_t>& bytes) {
  MemStream m(bytes);
  if (!RwStreamFindChunk(m.s, rwID_CLUMP, nullptr, nullptr)) return nullptr;
  return RpClumpStreamRead(m.s);
}

RpAtomic* firstAtomic(RpClump* c) {
  RpAtomic* found = nullptr;
  RpClumpForAllAtomics(
      c, [](RpAtomic* a, void* d) -> RpAtomic* {
        *static_cast<RpAtomic**>(d) = a;
        // Returning null ends the iteration, so the first atomic is kept rather than overwritten
        // by later ones.
        return nullptr;
      },
      &found);
  return found;
}

// Stays null when the clump has no lights, which the caller has to check.
RpLight* firstLight(RpClump* c) {
  RpLight* found = nullptr;
  RpClumpForAllLights(
      c, [](RpLight* l, void* d) -> RpLight* {
        *static_cast<RpLight**>(d) = l;
        return nullptr;
      },
      &found);
  return found;
}

}  // namespace

// Every kind of object carries its arrays from the file, and writes them back byte for byte.
TEST_F(UserDataTest, ArraysOnEveryObjectKindRoundTrip) {
  std::vector<uint8_t> file = rwwrite::clumpFile(clumpWithUserData());
  RpClump* c = readClump(file);
  ASSERT_NE(c, nullptr);
  RwFrame* f = RpClumpGetFrame(c);
  RpGeometry* g = RpAtomicGetGeometry(firstAtomic(c));
  RpMaterial* m = g->matList.materials[0];
  RpLight* l = firstLight(c);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(RwFrameGetUserDataArrayCount(f), 3);
  EXPECT_EQ(RpGeometryGetUserDataArrayCount(g), 3);
  EXPECT_EQ(RpMaterialGetUserDataArrayCount(m), 3);
  expectSample(listOf(f, userDataFrameOffset), 1);
  expectSample(listOf(g, userDataGeometryOffset), 2);
  expectSample(listOf(m, userDataMaterialOffset), 3);
  expectSample(listOf(l, userDataLightOffset), 4);
  // The getter hands out a pointer into the object's list, not a copy; indices outside 0 to 2 give
  // null here.
  EXPECT_EQ(RwFrameGetUserDataArray(f, 0), &listOf(f, userDataFrameOffset)->arrays[0]);
  EXPECT_EQ(RpGeometryGetUserDataArray(g, 3), nullptr);
  EXPECT_EQ(RpMaterialGetUserDataArray(m, -1), nullptr);
  const std::vector<uint8_t> expect = rwwrite::userDataChunk(sampleArrays(2));
  EXPECT_EQ(engineSubChunk(&geometryTKList, g), expect);
  RpClumpDestroy(c);

  // World sectors.
  rwwrite::World w = boxWorld({4, 4, 4, -4, -4, -4});
  w.root = atomicSector(3, 1);
  w.root->ext = rwwrite::userDataChunk(sampleArrays(5));
  RpWorld* world = readWorld(rwwrite::worldFile(w));
  ASSERT_NE(world, nullptr);
  expectSample(listOf(sectors(world)[0], userDataWorldSectorOffset), 5);
  EXPECT_EQ(engineSubChunk(&sectorTKList, sectors(world)[0]), rwwrite::userDataChunk(sampleArrays(5)));
  RpWorldDestroy(world);

  // Cameras and textures through their own registries.
  for (int kind = 0; kind < 2; ++kind) {
    RwPluginRegistry* reg = kind ? &textureTKList : &cameraTKList;
    void* object = kind ? static_cast<void*>(RwTextureCreate(nullptr)) : static_cast<void*>(RwCameraCreate());
    std::vector<uint8_t> sub = rwwrite::userDataChunk(sampleArrays(6 + kind));
    rwwrite::ChunkWriter cw;
    // The registry reader starts at an extension header, so the bare sub-chunk has to be wrapped
    // in one.
    cw.begin(rwID_EXTENSION).raw(sub.data(), sub.size()).end();
    MemStream ms(cw.bytes());
    ASSERT_NE(_rwPluginRegistryReadDataChunks(reg, ms.s, object), nullptr);
    expectSample(listOf(object, kind ? userDataTextureOffset : userDataCameraOffset), 6 + kind);
    if (kind) RwTextureDestroy(static_cast<RwTexture*>(object));
    else RwCameraDestroy(static_cast<RwCamera*>(object));
  }
}

TEST_F(UserDataTest, StreamSizes) {
  RwFrame* f = RwFrameCreate();
  EXPECT_TRUE(engineSubChunk(&frameTKList, f).empty());  // an empty list writes no sub-chunk
  std::vector<uint8_t> one = rwwrite::userDataChunk({UserDataArray{.format = 1, .ints = {1, 2, 3}}});
  std::vector<uint8_t> strs = rwwrite::userDataChunk({UserDataArray{.name = "ab", .format = 3, .strings = {"cd", std::nullopt}}});
  // Four words (array count, name length, format, element count) and three integers make 28 bytes.
  EXPECT_EQ(one.size(), 12u + 28u);
  // After the 4-byte array count come 15 bytes for name length, "ab" with its terminator, format
  // and element count, then 7 for "cd" and 4 for the absent string, which is a length alone: 26.
  EXPECT_EQ(strs.size(), 12u + 4u + 26u);
  // Both reads go into the same frame, so the second list must replace the first for the bytes to
  // match.
  for (const auto* bytes : {&one, &strs}) {
    rwwrite::ChunkWriter cw;
    cw.begin(rwID_EXTENSION).raw(bytes->data(), bytes->size()).end();
    MemStream ms(cw.bytes());
    ASSERT_NE(_rwPluginRegistryReadDataChunks(&frameTKList, ms.s, f), nullptr);
    EXPECT_EQ(engineSubChunk(&frameTKList, f), *bytes);
  }
  RwFrameDestroy(f);
}

TEST_F(UserDataTest, CopiesOwnTheirStrings) {
  RwFrame* a = RwFrameCreate();
  RwFrame* b = RwFrameCreate();
  rwwrite::ChunkWriter cw;
  std::vector<uint8_t> sub = rwwrite::userDataChunk(sampleArrays(9));
  cw.begin(rwID_EXTENSION).raw(sub.data(), sub.size()).end();
  MemStream ms(cw.bytes());
  ASSERT_NE(_rwPluginRegistryReadDataChunks(&frameTKList, ms.s, a), nullptr);
  _rwPluginRegistryCopyObject(&frameTKList, b, a);
  // The source goes first, so any string the copy still shared with it would be dangling when
  // checked.
  RwFrameDestroy(a);
  expectSample(listOf(b, userDataFrameOffset), 9);
  RwFrameDestroy(b);
}

// A corrupt sub-chunk fails the object's read and keeps nothing of it; one too short for its count
// leaves an empty list and the read goes on.
TEST_F(UserDataTest, CorruptChunksFailTheReadAndFreeEverything) {
  auto withSub = [](std::vector<uint8_t> sub) {
    rwwrite::Clump c;
    c.frames[0].ext = std::move(sub);
    return rwwrite::clumpFile(c);
  };
  std::vector<uint8_t> good = rwwrite::userDataChunk(sampleArrays(1));
  // Offsets follow the first array: array count at 0, name length at 4, "count" with its
  // terminator at 8 to 13, format at 14, element count at 18.
  struct Case {
    const char* what;
    size_t at;  // byte of the sub-chunk (after its header) to overwrite with value
    uint32_t value;
  } cases[] = {
      {"array count past the chunk", 0, 1000},      {"negative array count", 0, 0x80000000u},
      {"name length past the chunk", 4, 5000},      {"negative name length", 4, 0xFFFFFFF0u},
      {"format 0", 14, 0},                          {"format 4", 14, 4},
      {"element count past the chunk", 18, 70000},  {"negative element count", 18, 0xFFFFFFFFu},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> sub = good;
    std::memcpy(&sub[12 + k.at], &k.value, 4);
    size_t used = ee_heap_used();
    EXPECT_EQ(readClump(withSub(sub)), nullptr);
    EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
    // Frames come from their free list, which may give an emptied block back: nothing is kept.
    EXPECT_LE(ee_heap_used(), used);
  }
  // A string whose length runs past the sub-chunk, the sub-chunk cut short inside an array.
  for (size_t cut : {size_t(20), good.size() - 3}) {
    std::vector<uint8_t> sub(good.begin(), good.begin() + long(cut));
    // The header's length is rewritten to match what is left, so the fault lies inside the arrays
    // and not in the chunk sizes. A cut at 20 leaves 8 bytes: the array count and a name length
    // whose characters are gone.
    uint32_t len = uint32_t(cut - 12);
    std::memcpy(&sub[4], &len, 4);
    size_t used = ee_heap_used();
    EXPECT_EQ(readClump(withSub(sub)), nullptr);
    EXPECT_LE(ee_heap_used(), used);
    TakeError();
  }
  // No room for the count: read, with no arrays.
  rwwrite::ChunkWriter w;
  // Two bytes of payload cannot hold the 4-byte array count.
  w.begin(rwID_USERDATAPLUGIN).u16(7).end();
  RpClump* c = readClump(withSub(w.bytes()));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(RwFrameGetUserDataArrayCount(RpClumpGetFrame(c)), 0);
  RpClumpDestroy(c);
}
