/*
 * Checks lights, materials, material lists, textures and texture dictionaries, both as objects and
 * as stream chunks. Small helpers build chunks in memory, the engine reads them, and the tests
 * compare fields, stream positions and reference counts. The material stream tests share a texture
 * named brick in the current dictionary, and its count shows whether a reader gave back what it
 * took. They also depend on plugins registered once for the suite before its first test runs.
 */
#include <cstring>

#include "engine_fixture.h"

using rwwrite::ChunkWriter;

class LightTest : public EngineTest {};

TEST_F(LightTest, CreationAndColour) {
  RpLight* l = RpLightCreate(rpLIGHTAMBIENT);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->object.object.type, 3);
  EXPECT_EQ(RpLightGetType(l), rpLIGHTAMBIENT);
  EXPECT_EQ(RpLightGetFlags(l), 0x03);
  EXPECT_EQ(l->object.object.privateFlags, 0x01);
  EXPECT_EQ(l->color.red, 1.0f);
  EXPECT_EQ(l->color.alpha, 1.0f);
  EXPECT_EQ(l->radius, 0.0f);
  // A new light starts one behind the global counter, so it does not match the current value. The
  // cast keeps the comparison right when the counter is 0 and the result wraps to 65535.
  EXPECT_EQ(l->lightFrame, RwUInt16(RWSRCGLOBAL(lightFrame) - 1));
  RwRGBAReal c1{1, 0.5f, 0.5f, 1};
  RpLightSetColor(l, &c1);
  // Private flag 1 records that red, green and blue are equal. The colour (1, 0.5, 0.5) clears it
  // and the grey below sets it again, so the colour should be changed through the setter.
  EXPECT_EQ(l->object.object.privateFlags, 0);
  RwRGBAReal c2{0.3f, 0.3f, 0.3f, 1};
  RpLightSetColor(l, &c2);
  EXPECT_EQ(l->object.object.privateFlags, 1);
  RwFrame* f = RwFrameCreate();
  EXPECT_EQ(RpLightSetFrame(l, f), l);
  EXPECT_EQ(RpLightGetFrame(l), f);
  EXPECT_TRUE(RpLightDestroy(l));
  // Destroying the light takes it off the frame's object list but leaves the frame alive, so the
  // test frees the frame itself.
  EXPECT_TRUE(rwLinkListEmpty(&f->objectList));
  _rwFrameSyncDirty();
  RwFrameDestroy(f);
}

namespace {
// Writes a light's body without the light header, since RpLightStreamRead starts at the structure.
// Five floats and two 16-bit values make 24 bytes; a larger structLen pads with 0xEE. The
// extension holds an id meant to be unknown, so the reader has to skip it by its length.
std::vector<uint8_t> lightChunk(uint32_t stamp, uint32_t structLen = 24) {
  ChunkWriter w;
  w.begin(rwID_STRUCT, stamp).f32(12.5f).f32(1).f32(0.25f).f32(0.5f).f32(-0.5f).u16(0x0102).u16(0x0181);
  for (uint32_t i = 24; i < structLen; ++i) w.u8(0xEE);
  w.end();
  w.begin(rwID_EXTENSION).begin(0x4242).u32(1).end().end();
  return w.bytes();
}
}  // namespace

TEST_F(LightTest, StreamBodies) {
  std::vector<uint8_t> b = lightChunk(rwwrite::stamp());
  MemStream m(b);
  RpLight* l = RpLightStreamRead(m.s);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->radius, 12.5f);
  EXPECT_EQ(l->color.green, 0.25f);
  EXPECT_EQ(l->color.alpha, 1.0f);
  EXPECT_EQ(l->minusCosAngle, -0.5f);
  // Only the low byte of each 16-bit value is kept: 0x0102 gives flags 0x02, and 0x0181 gives type
  // 0x81.
  EXPECT_EQ(RpLightGetFlags(l), 0x02);
  EXPECT_EQ(RpLightGetType(l), 0x81);
  // The colour read is (1, 0.25, 0.5), so the flag for equal channels must be cleared on this
  // route too.
  EXPECT_EQ(l->object.object.privateFlags, 0);
  // Reaching the end shows that the extension was consumed, which the next chunk in a real stream
  // depends on.
  EXPECT_EQ(m.pos(), b.size());
  RpLightDestroy(l);
  // A longer structure has its extra bytes skipped; a shorter one leaves the rest 0.
  std::vector<uint8_t> longer = lightChunk(rwwrite::stamp(), 32);
  MemStream ml(longer);
  l = RpLightStreamRead(ml.s);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(ml.pos(), longer.size());
  RpLightDestroy(l);
  // One stamp lies below the accepted versions and one above.
  for (uint32_t stamp : {rwwrite::stamp(0x33FFF), rwwrite::stamp(0x36004)}) {
    std::vector<uint8_t> bad = lightChunk(stamp);
    MemStream mb(bad);
    EXPECT_EQ(RpLightStreamRead(mb.s), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_RW_BADVERSION);
  }
  std::vector<uint8_t> cut = lightChunk(rwwrite::stamp());
  // 30 bytes leave the 12-byte header and 18 of the 24 structure bytes, so the data ends inside
  // the fifth float.
  cut.resize(30);
  MemStream mc(cut);
  EXPECT_EQ(RpLightStreamRead(mc.s), nullptr);
  TakeError();
}

// ---------------------------------------------------------------- materials

class MaterialTest : public EngineTest {};

TEST_F(MaterialTest, ReferencesAndTextures) {
  RpMaterial* m = RpMaterialCreate();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->refCount, 1);
  EXPECT_EQ(m->color.alpha, 255);
  EXPECT_EQ(m->surfaceProps.diffuse, 1.0f);
  RwTexture* t = RwTextureCreate(nullptr);
  RpMaterialSetTexture(m, t);
  // One reference belongs to the test and one to the material.
  EXPECT_EQ(t->refCount, 2);
  RpMaterialSetTexture(m, t);  // the same texture again: the count stays
  EXPECT_EQ(t->refCount, 2);
  RpMaterialAddRef(m);
  // With two references on the material, the first destroy only lowers its count, and the texture
  // stays attached. The second frees the material and releases its hold on the texture.
  RpMaterialDestroy(m);
  EXPECT_EQ(m->refCount, 1);
  EXPECT_EQ(m->texture, t);
  EXPECT_EQ(t->refCount, 2);
  RpMaterialDestroy(m);
  EXPECT_EQ(t->refCount, 1);
  RwTextureDestroy(t);
  RwSurfaceProperties sp{0.5f, 0.25f, 0.75f};
  // The defaults are copied into materials created from now on. Passing null restores the built-in
  // values; without that, later materials would start with a specular of 0.25.
  _rpMaterialSetDefaultSurfaceProperties(&sp);
  RpMaterial* m2 = RpMaterialCreate();
  EXPECT_EQ(m2->surfaceProps.specular, 0.25f);
  _rpMaterialSetDefaultSurfaceProperties(nullptr);
  EXPECT_EQ(defaultSurfaceProperties.specular, 1.0f);
  RpMaterialDestroy(m2);
}

TEST_F(MaterialTest, ListsGrowByTwentyAndFindTheLastSlot) {
  RpMaterialList l;
  _rpMaterialListInitialize(&l);
  RpMaterial* a = RpMaterialCreate();
  RpMaterial* b = RpMaterialCreate();
  // Each append returns the slot used and does not look for duplicates. b goes into slots 1 and 3,
  // so its count becomes 1 + 2 = 3, and the lookup further down returns 3, the last match.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(_rpMaterialListAppendMaterial(&l, i == 1 || i == 3 ? b : a), i);
  EXPECT_EQ(l.space, 20);
  // The 21st entry no longer fits in 20 places, so the capacity rises to 40.
  EXPECT_EQ(_rpMaterialListAppendMaterial(&l, a), 20);
  EXPECT_EQ(l.space, 40);
  EXPECT_EQ(_rpMaterialListFindMaterialIndex(&l, b), 3);
  EXPECT_EQ(b->refCount, 3);
  EXPECT_EQ(_rpMaterialListGetMaterial(&l, 1), b);
  RpMaterial* c = RpMaterialCreate();
  EXPECT_EQ(_rpMaterialListFindMaterialIndex(&l, c), -1);
  // Releases one reference for each slot, which takes b from 3 back to the test's own.
  _rpMaterialListDeinitialize(&l);
  EXPECT_EQ(b->refCount, 1);
  EXPECT_EQ(l.numMaterials, 0);
  for (RpMaterial* m : {a, b, c}) RpMaterialDestroy(m);
}

namespace {

// Holds the last value passed to rightsCB; a test must reset it before reading a list.
RwUInt32 rightsSeen;
RwBool rightsCB(void*, RwInt32, RwInt32, RwUInt32 extra) {
  rightsSeen = extra;
  return TRUE;
}

// Writes a whole material chunk, header included. The structure's textured word tells the reader
// whether a texture chunk follows, so both are driven by the same argument. The three closing
// floats are ambient, specular and diffuse. A nonzero rightsPlugin adds an extension that carries
// that plugin id and the value 77.
void materialChunk(ChunkWriter& w, uint8_t red, bool textured, const char* texName = "brick",
                   uint32_t rightsPlugin = 0) {
  w.begin(rwID_MATERIAL);
  w.begin(rwID_STRUCT).u32(0).u8(red).u8(20).u8(30).u8(255).u32(0).i32(textured ? 1 : 0).f32(0.5f).f32(0.25f).f32(0.125f).end();
  if (textured) {
    w.begin(rwID_TEXTURE);
    w.begin(rwID_STRUCT).u32(0x1102).end();
    w.string(texName).string("");
    w.emptyExtension();
    w.end();
  }
  w.begin(rwID_EXTENSION);
  if (rightsPlugin) w.begin(rwID_RIGHTTORENDER).u32(rightsPlugin).u32(77).end();
  w.end();
  w.end();
}

}  // namespace

class MaterialStreamTest : public MaterialTest {
 protected:
  static void SetUpTestSuite() {
    EngineUp();
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Plugins have to be registered before an engine instance exists, and EngineUp has already
    // made one. The count is therefore held at 0 just for the registrations and then put back. The
    // static flag keeps a repeated suite setup from registering everything twice.
    RwInt32 saved = _rwEngineNumInstances;
    _rwEngineNumInstances = 0;
    // The right-to-render extension as the world library registers it, and a plugin that claims it.
    RpMaterialRegisterPlugin(0, rwID_RIGHTTORENDER, nullptr, nullptr, nullptr);
    // The stream functions attach to an extension already registered under the same id, so this
    // call must follow the one above it. The rights callback for 0x120 depends on its own
    // registration in the same way.
    RpMaterialRegisterPluginStream(rwID_RIGHTTORENDER, _rpReadMaterialRights, _rpWriteMaterialRights,
                                   _rpSizeMaterialRights);
    RpMaterialRegisterPlugin(0, 0x120, nullptr, nullptr, nullptr);
    RpMaterialSetStreamRightsCallBack(0x120, rightsCB);
    _rwEngineNumInstances = saved;
  }
  RwTexture* brick = nullptr;
  void SetUp() override {
    // The base setup runs first because the texture is added to the current dictionary, which must
    // exist by then. The dictionary takes no reference, so brick starts each test with a count of
    // 1.
    MaterialTest::SetUp();
    brick = RwTextureCreate(nullptr);
    RwTextureSetName(brick, "brick");
    RwTexDictionaryAddTexture(RwTexDictionaryGetCurrent(), brick);
  }
  void TearDown() override { RwTextureDestroy(brick); }
};

TEST_F(MaterialStreamTest, MaterialListsShareSlots) {
  ChunkWriter w;
  // After the count, each slot holds -1 if its own material chunk follows, or the index of an
  // earlier slot to share. Here three slots need just two chunks, and slot 2 reuses slot 0, which
  // then has two references.
  w.begin(rwID_STRUCT).i32(3).i32(-1).i32(-1).i32(0).end();
  materialChunk(w, 10, true, "brick", 0x120);
  materialChunk(w, 11, false);
  MemStream m(w.bytes());
  RpMaterialList l;
  rightsSeen = 0;
  ASSERT_EQ(_rpMaterialListStreamRead(m.s, &l), &l);
  EXPECT_EQ(m.pos(), w.bytes().size());
  ASSERT_EQ(l.numMaterials, 3);
  EXPECT_EQ(l.materials[2], l.materials[0]);
  EXPECT_EQ(l.materials[0]->refCount, 2);
  EXPECT_EQ(l.materials[1]->refCount, 1);
  EXPECT_EQ(l.materials[0]->color.red, 10);
  EXPECT_EQ(l.materials[0]->surfaceProps.diffuse, 0.125f);
  EXPECT_EQ(l.materials[0]->texture, brick);
  // The shared material holds the texture once however many slots point to it, so the count is 2
  // and not 3.
  EXPECT_EQ(brick->refCount, 2);
  EXPECT_EQ(brick->filterAddressing, 0x1101u);  // loaded before: it keeps its own modes
  EXPECT_EQ(rightsSeen, 77u);
  _rpMaterialListDeinitialize(&l);
  EXPECT_EQ(brick->refCount, 1);
}

TEST_F(MaterialStreamTest, UntexturedMaterialsReadNoTextureChunk) {
  ChunkWriter w;
  materialChunk(w, 1, false);
  std::vector<uint8_t> b = w.bytes();
  MemStream m(b);
  RwUInt32 len;
  // RpMaterialStreamRead expects to start after the material header, so the header is consumed
  // here.
  ASSERT_TRUE(RwStreamFindChunk(m.s, rwID_MATERIAL, &len, nullptr));
  RpMaterial* mat = RpMaterialStreamRead(m.s);
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->texture, nullptr);
  RpMaterialDestroy(mat);
}

TEST_F(MaterialStreamTest, CorruptListsReleaseWhatTheyMade) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    ChunkWriter w;
    // Only slots already filled can be shared, and slot 1 can point back to slot 0 alone.
    w.begin(rwID_STRUCT).i32(2).i32(-1).i32(5).end();  // slot 1 names a later slot
    materialChunk(w, 1, false);
    cases.push_back({"forward reference", w.bytes()});
  }
  {
    ChunkWriter w;
    w.begin(rwID_STRUCT).i32(2).i32(-1).i32(-1).end();  // the second material is missing
    // This material is textured so that it holds a reference to brick when the list fails; the
    // count check below would expose a material left behind.
    materialChunk(w, 1, true);
    cases.push_back({"missing material", w.bytes()});
  }
  {
    ChunkWriter w;
    // 0x40000000 entries of 4 bytes come to 2^32, which wraps to 0 in 32 bits. The count must be
    // checked against the structure length without that multiplication passing unnoticed.
    w.begin(rwID_STRUCT).i32(0x40000000).end();
    cases.push_back({"count past the structure", w.bytes()});
  }
  {
    ChunkWriter w;
    w.begin(rwID_STRUCT, rwwrite::stamp(0x37000)).i32(0).end();
    cases.push_back({"version", w.bytes()});
  }
  for (auto& c : cases) {
    MemStream m(c.bytes);
    RpMaterialList l;
    EXPECT_EQ(_rpMaterialListStreamRead(m.s, &l), nullptr) << c.what;
    EXPECT_NE(TakeError().errorCode, E_RW_NOERROR) << c.what;
    EXPECT_EQ(brick->refCount, 1) << c.what;
  }
}

TEST_F(MaterialStreamTest, TextureChunks) {
  // A texture already loaded keeps its own filter and addressing.
  brick->filterAddressing = 0x2201;
  ChunkWriter w;
  w.begin(rwID_STRUCT).u32(0x00010106).end().string("brick").string("mask").emptyExtension();
  MemStream m(w.bytes());
  RwTexture* t = RwTextureStreamRead(m.s);
  ASSERT_EQ(t, brick);
  EXPECT_EQ(brick->filterAddressing, 0x2201u);
  EXPECT_EQ(brick->refCount, 2);
  // Gives back only the reference taken by the read; brick stays in the dictionary with the
  // fixture's reference.
  RwTextureDestroy(t);
  // The mipmap switches are restored afterwards.
  EXPECT_FALSE(RwTextureGetMipmapping());
  EXPECT_FALSE(RwTextureGetAutoMipmapping());
  // A texture that cannot be found skips its extension and fails.
  ChunkWriter u;
  u.begin(rwID_STRUCT).u32(0x106).end().string("nowhere").string("");
  u.begin(rwID_EXTENSION).begin(0x99).u32(1).end().end();
  MemStream mu(u.bytes());
  EXPECT_EQ(RwTextureStreamRead(mu.s), nullptr);
  // Even on failure the stream stands after the extension, so a caller can go on with the next
  // chunk.
  EXPECT_EQ(mu.pos(), u.bytes().size());
  // Names longer than the 128-byte buffers are refused.
  ChunkWriter l;
  l.begin(rwID_STRUCT).u32(0x106).end().string(std::string(300, 'n')).string("");
  MemStream ml(l.bytes());
  EXPECT_EQ(RwTextureStreamRead(ml.s), nullptr);
  TakeError();
}

TEST_F(MaterialStreamTest, TextureChunkWriteSizes) {
  RwTexture* t = RwTextureCreate(nullptr);
  RwTextureSetName(t, "abc");
  RwTextureSetMaskName(t, "abcd");
  t->filterAddressing = 0x2106;
  // The structure takes 12 + 4 = 16. Strings are stored with their terminator and padded to 4
  // bytes: "abc" needs 4, giving 16, and "abcd" needs 5, padded to 8, giving 20. The empty
  // extension is a bare 12-byte header. The texture chunk's own header is not included, hence the
  // extra 12 in the check on the written bytes.
  EXPECT_EQ(RwTextureStreamGetSize(t), 16u + 16 + 20 + 12);
  WriteStream w;
  ASSERT_TRUE(RwTextureStreamWrite(t, w.s));
  std::vector<uint8_t> b = w.take();
  ASSERT_EQ(b.size(), 12u + RwTextureStreamGetSize(t));
  ChunkWriter want;
  want.begin(rwID_TEXTURE).begin(rwID_STRUCT).u32(0x2106).end().string("abc").string("abcd").emptyExtension().end();
  EXPECT_EQ(b, want.bytes());
  RwTextureDestroy(t);
}

TEST_F(MaterialStreamTest, EmptyDictionariesRoundTrip) {
  RwTexDictionary* d = RwTexDictionaryCreate();
  WriteStream w;
  ASSERT_TRUE(RwTexDictionaryStreamWrite(d, w.s));
  std::vector<uint8_t> b = w.take();
  // The struct holds the texture count and the device id, 6 for this device.
  ChunkWriter want;
  want.begin(rwID_TEXDICTIONARY).begin(rwID_STRUCT).u16(0).u16(6).end().emptyExtension().end();
  EXPECT_EQ(b, want.bytes());
  // The original is destroyed before reading, so the dictionary that comes back is built from the
  // bytes alone.
  RwTexDictionaryDestroy(d);
  RwTexDictionary* back = ReadTexDictionary(b);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(rwLinkListEmpty(&back->texturesInDict));
  RwTexDictionaryDestroy(back);
}
