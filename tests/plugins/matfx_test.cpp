// Material-effect records: effect types and their slots, the console register images, textures and
// the material chunk.
#include "plugins/anim_fixture.h"

namespace {

using rwwrite::MatFXSlot;

// Sits in bits 32 to 39, clear of the blend selection in the low byte, so the two can be ORed:
// 0x48 | kFix is 0x8000000048. The cast comes before the shift because a 32-bit value cannot be
// shifted by 32.
constexpr RwUInt64 kFix = RwUInt64(0x80) << 32;

// Gives the whole sub-chunk with its 12-byte header, the same shape WrittenExt returns, so a test
// can compare the two byte for byte.
std::vector<uint8_t> FxExt(int32_t type, const std::array<MatFXSlot, 2>& slots) {
  rwwrite::ChunkWriter w;
  rwwrite::matfxMaterialExtension(w, type, slots);
  return w.bytes();
}

std::vector<uint8_t> WrittenExt(RpMaterial* m) {
  return WrittenSubChunk(&materialTKList, m, rwID_MATERIALEFFECTSPLUGIN);
}

// Gives each test a new material without effects and makes sure the current dictionary holds a
// texture called "chrome", which the chunk tests look up by name.
class MatFXTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    // A texture the dictionaries hold.
    RwTexture* t = RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "chrome");
    // A "chrome" that is already in the dictionary is used again, so the name never gets a second
    // entry from here.
    if (!t) {
      t = RwTextureCreate(nullptr);
      RwTextureSetName(t, "chrome");
      RwTexDictionaryAddTexture(RwTexDictionaryGetCurrent(), t);
    }
    // Set on a found texture as well as on a new one: the round trip compares bytes, and a
    // different filter word would make the written chunk differ from the one read.
    t->filterAddressing = 0x1106;  // as the writer names it
    m = RpMaterialCreate();
  }
  void TearDown() override { RpMaterialDestroy(m); }
  RpMaterial* m = nullptr;
};

// The expected image depends on the slot's company as well as on its effect: slot type 2 has 0x68
// | kFix when it stands alone, but 0x58 when it follows a bump slot in type 3. Type 6 moves the
// dual pass to the second slot and leaves the first slot's registers at zero.
TEST_F(MatFXTest, EffectTypesSetTheirSlotsAndRegisterImages) {
  struct Case {
    RwInt32 type;
    RwInt32 slot0, slot1;
    RwUInt64 alpha0, fog0, alpha1, fog1;
  } cases[] = {
      {1, 1, 0, 0x48 | kFix, 0, 0, 0},
      {2, 2, 0, 0x68 | kFix, 0, 0, 0},
      {3, 1, 2, 0x48 | kFix, 0, 0x58, 0},
      {4, 4, 0, 0x44 | kFix, 0x1000000, 0, 0},  // dual blend 5 over 6
      {5, 5, 0, 0, 0, 0, 0},
      {6, 5, 4, 0, 0, 0x44 | kFix, 0x1000000},
  };
  for (const Case& c : cases) {
    // Going through type 0 empties the record, so nothing a case finds can be left over from the
    // case before it.
    ASSERT_EQ(RpMatFXMaterialSetEffects(m, 0), m);
    ASSERT_EQ(RpMatFXMaterialSetEffects(m, c.type), m);
    const rpMatFXMaterialData* d = rpMatFXMaterialGetData(m);
    EXPECT_EQ(d->flags, c.type);
    EXPECT_EQ(d->data[0].flag, c.slot0) << c.type;
    EXPECT_EQ(d->data[1].flag, c.slot1) << c.type;
    EXPECT_EQ(d->data[0].alphaReg, c.alpha0) << c.type;
    EXPECT_EQ(d->data[0].fogColReg, c.fog0) << c.type;
    EXPECT_EQ(d->data[1].alphaReg, c.alpha1) << c.type;
    EXPECT_EQ(d->data[1].fogColReg, c.fog1) << c.type;
  }
}

TEST_F(MatFXTest, BlendModesAndTheFrameBufferAlphaPickTheBlend) {
  RpMatFXMaterialSetEffects(m, rpMATFXEFFECTDUAL);
  RpMatFXMaterialSetDualBlendModes(m, 2, 2);
  EXPECT_EQ(rpMatFXMaterialGetData(m)->data[0].alphaReg, 0x68 | kFix);
  RpMatFXMaterialSetDualBlendModes(m, 5, 5);  // a blend the console cannot do
  EXPECT_EQ(rpMatFXMaterialGetData(m)->data[0].alphaReg, 0xAA | kFix);
  RwInt32 src, dst;
  // The record keeps the modes that were asked for, even though the register image had to fall
  // back to another blend.
  RpMatFXMaterialGetDualBlendModes(m, &src, &dst);
  EXPECT_EQ(src, 5);
  EXPECT_EQ(dst, 5);
  // This type puts the environment map in the second slot, which is why the checks below look at
  // data[1].
  RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPENVMAP);
  RpMatFXMaterialSetEnvMapFrameBufferAlpha(m, TRUE);
  EXPECT_EQ(rpMatFXMaterialGetData(m)->data[1].alphaReg, 0x58u);
  RpMatFXMaterialSetEnvMapFrameBufferAlpha(m, FALSE);
  EXPECT_EQ(rpMatFXMaterialGetData(m)->data[1].alphaReg, 0x68 | kFix);
}

TEST_F(MatFXTest, ChangingTheTypeCleansTheRecordButSettingItAgainKeepsIt) {
  RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPMAP);
  RpMatFXMaterialSetBumpMapCoefficient(m, 0.5f);
  EXPECT_FLOAT_EQ(rpMatFXMaterialGetData(m)->data[0].data.bumpMap.coef, -0.5f);  // stored negated
  EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpMapCoefficient(m), 0.5f);
  // The same type again must return early or otherwise leave the slots alone; a cleaning here
  // would bring the coefficient back to 0.
  RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPMAP);
  EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpMapCoefficient(m), 0.5f);

  RpMatFXMaterialSetEffects(m, rpMATFXEFFECTENVMAP);
  RwTexture* t = RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "chrome");
  // Counted just before the set, because the dictionary and earlier users may already hold
  // references; the test is about the difference of one.
  const RwInt32 refs = t->refCount;
  RpMatFXMaterialSetEnvMapTexture(m, t);
  EXPECT_EQ(t->refCount, refs + 1);
  RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPENVMAP);  // cleaned: the texture is given back
  EXPECT_EQ(t->refCount, refs);
  EXPECT_EQ(RpMatFXMaterialGetEnvMapTexture(m), nullptr);
  // The new type has a bump slot too, but it starts from zero: the 0.5 set earlier does not come
  // back.
  EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpMapCoefficient(m), 0.0f);
}

TEST_F(MatFXTest, TheMaterialChunkRoundTrips) {
  MatFXSlot bump{1, 0.5f};
  MatFXSlot env{2, 0.75f, 1};
  // Must name a texture in the current dictionary, otherwise the read leaves the slot without one
  // and the name could not be written back.
  env.texture.name = "chrome";
  MatFXSlot dual{4};
  dual.srcBlend = 2, dual.dstBlend = 6;
  dual.texture.name = "chrome";
  for (auto [type, slots] : {std::pair{3, std::array<MatFXSlot, 2>{bump, env}},
                             std::pair{6, std::array<MatFXSlot, 2>{MatFXSlot{5}, dual}}}) {
    const std::vector<uint8_t> ext = FxExt(type, slots);
    ReadMaterial r(ext);
    ASSERT_NE(r.m, nullptr) << type;
    EXPECT_EQ(RpMatFXMaterialGetEffects(r.m), type);
    EXPECT_EQ(WrittenExt(r.m), ext) << type;
  }
  // Equal bytes would also result if reading and writing swapped two fields in the same way, so
  // the values are checked through the getters as well.
  ReadMaterial r(FxExt(3, {bump, env}));
  EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpMapCoefficient(r.m), 0.5f);
  EXPECT_FLOAT_EQ(RpMatFXMaterialGetEnvMapCoefficient(r.m), 0.75f);
  EXPECT_TRUE(RpMatFXMaterialGetEnvMapFrameBufferAlpha(r.m));
  EXPECT_STREQ(RpMatFXMaterialGetEnvMapTexture(r.m)->name, "chrome");
}

// A missing texture is not a read failure: the material is still made and the slot keeps its
// coefficient, with a null texture.
TEST_F(MatFXTest, AnEnvironmentTextureMissingFromEveryDictionaryIsNone) {
  MatFXSlot env{2, 1.0f};
  env.texture.name = "nowhere";
  MatFXSlot after{4};
  after.texture.name = "chrome";
  ReadMaterial r(FxExt(2, {env, MatFXSlot{}}));
  ASSERT_NE(r.m, nullptr);
  EXPECT_EQ(RpMatFXMaterialGetEnvMapTexture(r.m), nullptr);
  EXPECT_FLOAT_EQ(RpMatFXMaterialGetEnvMapCoefficient(r.m), 1.0f);
  TakeError();
}

TEST_F(MatFXTest, ACorruptEffectChunkFailsTheMaterial) {
  MatFXSlot env{2, 1.0f};
  env.texture.name = "chrome";
  std::vector<uint8_t> good = FxExt(2, {env, MatFXSlot{}});
  std::vector<uint8_t> badType = good;
  // Byte 12 is the first after the chunk header, the low byte of the effect type; 9 is outside the
  // types the table above covers.
  badType[12] = 9;
  EXPECT_EQ(ReadMaterial(badType).m, nullptr);
  // The first cut, at 16, leaves a body of 4 bytes, just the effect type, and later cuts end 9
  // bytes further on each time, so they fall inside fields as well as between them.
  for (size_t cut = 16; cut < good.size(); cut += 9) {
    std::vector<uint8_t> b(good.begin(), good.begin() + long(cut));
    // The header's length is rewritten, low byte first, to match the shortened body. The chunk is
    // then consistent from outside, and the failure has to come from the record ending too early.
    uint32_t len = uint32_t(b.size() - 12);
    for (int i = 0; i < 4; ++i) b[4 + size_t(i)] = uint8_t(len >> (8 * i));
    EXPECT_EQ(ReadMaterial(b).m, nullptr) << cut;
  }
  TakeError();
}

TEST_F(MatFXTest, TheBumpedTextureIsNamedFromBothNames) {
  auto texture = [](const char* name) {
    RwRaster* r = RwRasterCreate(8, 8, 32, RwInt32(rwRASTERTYPETEXTURE) | RwInt32(rwRASTERFORMAT8888));
    RwTexture* t = RwTextureCreate(r);
    RwTextureSetName(t, name);
    return t;
  };
  RwTexture* rock = texture("rock");
  RwTexture* bmp = texture("bmp");
  RpMaterialSetTexture(m, rock);
  RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPMAP);
  ASSERT_EQ(RpMatFXMaterialSetBumpMapTexture(m, bmp), m);
  RwTexture* bumped = RpMatFXMaterialGetBumpMapBumpedTexture(m);
  ASSERT_NE(bumped, nullptr);
  // The letters are taken in turn from the two names: r-b, o-m, c-p, then the k that "rock" has
  // left over.
  EXPECT_STREQ(bumped->name, "rbomcpk");
  // The bump raster is 8 texels wide, so the stored inverse is 0.125.
  EXPECT_FLOAT_EQ(rpMatFXMaterialGetData(m)->data[0].data.bumpMap.invBumpWidth, 1.0f / 8.0f);
  RpMatFXMaterialSetBumpMapTexture(m, nullptr);
  EXPECT_EQ(RpMatFXMaterialGetBumpMapBumpedTexture(m), nullptr);
  // The material has let go of the bumped texture by now but the pointer is still good; it is
  // taken out of its dictionary before it is destroyed, so that no later test finds it by name.
  RwTexDictionaryRemoveTexture(bumped);
  RwTextureDestroy(bumped);
  RwTextureDestroy(rock);
  RwTextureDestroy(bmp);
}

TEST_F(MatFXTest, AtomicsAndSectorsCarryTheEffectsFlag) {
  rwwrite::Clump c;
  rwwrite::Geometry g;
  // A geometry without vertices is enough, since the flag travels in the atomic's own extension.
  g.numVertices = 0;
  c.geometries.push_back(g);
  rwwrite::Atomic a;
  rwwrite::ChunkWriter w;
  rwwrite::matfxObjectExtension(w);
  a.ext = w.bytes();
  c.atomics.push_back(a);
  const std::vector<uint8_t> bytes = rwwrite::clumpFile(c);
  MemStream s(bytes);
  ASSERT_TRUE(RwStreamFindChunk(s.s, rwID_CLUMP, nullptr, nullptr));
  RpClump* clump = RpClumpStreamRead(s.s);
  ASSERT_NE(clump, nullptr);
  RpAtomic* atomic = rwLLLinkGetData(rwLinkListGetFirstLLLink(&clump->atomicList), RpAtomic, inClumpLink);
  EXPECT_TRUE(RpMatFXAtomicQueryEffects(atomic));
  // Writing the atomic back must give the same extension bytes, so the flag survives both
  // directions.
  EXPECT_EQ(WrittenSubChunk(&atomicTKList, atomic, rwID_MATERIALEFFECTSPLUGIN), a.ext);
  RpClumpDestroy(clump);
}

}  // namespace
