// UV-animation dictionaries, materials that play them, and the material-effect records their
// transforms go to.
#include <cstring>

#include "plugins/anim_fixture.h"

namespace {

using rwwrite::UVAnimation;
using rwwrite::UVAnimKey;

// A linear animation of one node on `set`: from `from` at 0 to `to` at 1.
UVAnimation Linear(const std::string& name, std::array<float, 6> from, std::array<float, 6> to, int32_t set = 0) {
  UVAnimation a;
  a.name = name;
  a.map[0] = set;
  // The third field of a key is the index of the key before it, and -1 marks a first key, which
  // has none. The reader depends on this chain, so keys added here must point at their
  // predecessor.
  a.keys = {{0.0f, from, -1}, {1.0f, to, 0}};
  return a;
}

// In linear keys the first four values are the 2x2 part and the last two the offset, so {1, 0, 0,
// 1, 0.5, 0} moves the coordinates by half a texture in x.
const std::array<float, 6> kIdentity{1, 0, 0, 1, 0, 0};

// Gives null when the chunk is refused. A dictionary that is returned belongs to the caller, who
// destroys it or puts it in the fixture's list.
RtDict* ReadDict(const std::vector<uint8_t>& bytes) {
  return ReadChunk<RtDict>(bytes, rwID_UVANIMDICT,
                           [](RwStream* s) { return RtDictSchemaStreamReadDict(&_rpUVAnimDictSchema, s); });
}

// Tests compare this with a count taken before they read, so dictionaries already listed do not
// disturb them.
RwInt32 ListedDicts() { return _rwSListGetNumEntries(_rpUVAnimDictSchema.dictionaries); }

// An fxType of 0 leaves the material-effects record out, which gives the bare UV-animation chunk
// for comparing with written bytes or for corrupting by offset.
std::vector<uint8_t> SlotsExt(const std::vector<std::string>& names, int32_t fxType = 5) {
  rwwrite::ChunkWriter w;
  rwwrite::uvAnimMaterialExtension(w, names);
  if (fxType) rwwrite::matfxMaterialExtension(w, fxType, {});
  return w.bytes();
}

// The matrices the material-effects record was handed.
std::pair<RwMatrix*, RwMatrix*> Transforms(RpMaterial* m) {
  RwMatrix *base = nullptr, *dual = nullptr;
  RpMatFXMaterialGetUVTransformMatrices(m, &base, &dual);
  return {base, dual};
}

// Keeps the dictionaries that a test made current until the test ends. Animations found in them,
// and materials read against them, can therefore be used through the whole test body.
class UVAnimTest : public AnimTest {
 protected:
  void TearDown() override {
    // The schema lets go of its current dictionary before the loop frees them, so it does not
    // point at a destroyed one.
    RtDictSchemaSetCurrentDict(&_rpUVAnimDictSchema, nullptr);
    for (RtDict* d : dicts) RtDictDestroy(d);
  }
  // Reads the animations as a dictionary file and makes the result current, which must happen
  // before a material is read, since slot names are looked up at that time. Calling it again
  // replaces the current dictionary but leaves the earlier one alive. A failed read returns null
  // and leaves no dictionary current.
  RtDict* Current(const std::vector<UVAnimation>& anims) {
    RtDict* d = ReadDict(rwwrite::uvAnimDictFile(anims));
    if (d) dicts.push_back(d);
    RtDictSchemaSetCurrentDict(&_rpUVAnimDictSchema, d);
    return d;
  }
  std::vector<RtDict*> dicts;
};

TEST_F(UVAnimTest, DictionariesListTheirEntriesAndFindTheFirstOfAName) {
  const RwInt32 before = ListedDicts();
  // The two entries named "a" start with 1 and 2 as their first value, so that value tells which
  // of them the lookup returned.
  RtDict* d = Current({Linear("a", kIdentity, kIdentity), Linear("b", kIdentity, kIdentity),
                       Linear("a", {2, 0, 0, 2, 0, 0}, kIdentity)});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ListedDicts(), before + 1);
  auto* a = static_cast<RtAnimAnimation*>(RtDictFindNamedEntry(d, "a"));
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(static_cast<RpUVAnimKeyFrame*>(a->pFrames)[0].data.linear.a, 1.0f);  // the earlier one
  EXPECT_EQ(RtDictFindNamedEntry(d, "A"), nullptr);
  EXPECT_EQ(static_cast<RpUVAnimCustomData*>(a->customData)->refCount, 1);  // the dictionary's

  // This one stays out of the fixture's list because the test destroys it itself; listed, it would
  // be destroyed a second time in TearDown.
  RtDict* empty = ReadDict(rwwrite::uvAnimDictFile({}));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(RtDictFindNamedEntry(empty, "a"), nullptr);
  RtDictSchemaSetCurrentDict(&_rpUVAnimDictSchema, empty);
  RtDictDestroy(empty);  // the current one: the schema is left without
  EXPECT_EQ(RtDictSchemaGetCurrentDict(&_rpUVAnimDictSchema), nullptr);
  EXPECT_EQ(ListedDicts(), before + 1);
}

TEST_F(UVAnimTest, ADictionaryMissingAnEntryLeavesNoTrace) {
  const RwInt32 before = ListedDicts();
  std::vector<uint8_t> bytes = rwwrite::uvAnimDictFile({Linear("a", kIdentity, kIdentity), Linear("b", kIdentity, kIdentity)});
  // The count follows two chunk headers of 12 bytes each, the dictionary's and the one inside it.
  bytes[24] = 3;  // the count says three
  EXPECT_EQ(ReadDict(bytes), nullptr);
  EXPECT_EQ(ListedDicts(), before);
  TakeError();
  // Each cut of the file is refused the same way.
  for (size_t cut = 12; cut < bytes.size(); cut += 11) {
    // The cuts fall at 12, 23, 34 and so on. The first keeps just the outer header, and since 11
    // is not a multiple of 4 the later ones land inside 32-bit values as well as between them.
    std::vector<uint8_t> b(bytes.begin(), bytes.begin() + long(cut));
    EXPECT_EQ(ReadDict(b), nullptr) << cut;
  }
  EXPECT_EQ(ListedDicts(), before);
  TakeError();
}

TEST_F(UVAnimTest, EntriesRoundTripThroughTheAnimationChunk) {
  UVAnimation p = Linear("param", {0.5f, 1, 2, 0.25f, 0.1f, 0.2f}, {1.5f, 2, 1, 0, 0.3f, 0.4f}, 1);
  p.param = true;
  // Replaces the whole map, not just the entry Linear filled, so the byte comparison below also
  // covers the entries beyond the single node.
  p.map = {1, 0, 2, 1, 0, 0, 0, 0};
  RtDict* d = Current({p});
  ASSERT_NE(d, nullptr);
  auto* a = static_cast<RtAnimAnimation*>(RtDictFindNamedEntry(d, "param"));
  ASSERT_NE(a, nullptr);
  WriteStream w;
  ASSERT_TRUE(RtAnimAnimationStreamWrite(a, w.s));
  rwwrite::ChunkWriter want;
  rwwrite::uvAnimation(want, p);
  EXPECT_EQ(w.take(), want.bytes());
}

TEST_F(UVAnimTest, AMaterialPlaysItsSlotsIntoTheUVTransform) {
  Current({Linear("scroll", kIdentity, {1, 0, 0, 1, 1, 0}), Linear("zoom", kIdentity, {3, 0, 0, 3, 0, 0})});
  ReadMaterial r(SlotsExt({"scroll", "zoom"}));
  ASSERT_NE(r.m, nullptr);
  EXPECT_TRUE(RpMaterialUVAnimExists(r.m));
  RpUVAnimMaterialExtension* e = rpUVANIMMATERIALGETEXTENSION(r.m);
  ASSERT_NE(e->uv[0], nullptr);
  EXPECT_EQ(e->uv[1], nullptr);
  // At 0.5 the zoom is 1 + 0.5 * (3 - 1) = 2 and the scroll 0.5. The matrix is read after
  // ApplyUpdate, which follows each change of time.
  RpMaterialUVAnimAddAnimTime(r.m, 0.5f);
  RpMaterialUVAnimApplyUpdate(r.m);
  auto [base, dual] = Transforms(r.m);
  EXPECT_EQ(base, e->uv[0]);
  EXPECT_EQ(dual, nullptr);
  // The later slot (zoom 2x) applies to the coordinates first, then the scroll by 0.5.
  EXPECT_FLOAT_EQ(base->right.x, 2.0f);
  EXPECT_FLOAT_EQ(base->up.y, 2.0f);
  // The offset stays unscaled because the zoom came first; in the other order it would be 2 * 0.5
  // = 1.
  EXPECT_FLOAT_EQ(base->pos.x, 0.5f);
  // This time is absolute, not added to the 0.5 already reached: the zoom goes back to 1 + 0.25 *
  // 2 = 1.5.
  RpMaterialUVAnimSetCurrentTime(r.m, 0.25f);
  RpMaterialUVAnimApplyUpdate(r.m);
  EXPECT_FLOAT_EQ(base->pos.x, 0.25f);
  EXPECT_FLOAT_EQ(base->right.x, 1.5f);

  // Written back: the same slot names.
  EXPECT_EQ(WrittenSubChunk(&materialTKList, r.m, rwID_UVANIMPLUGIN), SlotsExt({"scroll", "zoom"}, 0));
}

TEST_F(UVAnimTest, UVSetsGetMatricesOnlyWhereSlotsNeedThem) {
  UVAnimation second = Linear("second", kIdentity, {1, 0, 0, 1, 0, 1}, 1);
  UVAnimation skip = Linear("skip", kIdentity, kIdentity, 2);
  Current({second, skip});
  {
    ReadMaterial r(SlotsExt({"second"}));
    ASSERT_NE(r.m, nullptr);
    // The only slot's node is mapped to set 1, so set 0 has nothing to play and gets no matrix.
    EXPECT_EQ(rpUVANIMMATERIALGETEXTENSION(r.m)->uv[0], nullptr);
    EXPECT_NE(rpUVANIMMATERIALGETEXTENSION(r.m)->uv[1], nullptr);
  }
  {
    // Names the dictionary does not hold get still animations on set 0.
    ReadMaterial r(SlotsExt({"nosuch", "neither"}));
    ASSERT_NE(r.m, nullptr);
    RpUVAnimMaterialExtension* e = rpUVANIMMATERIALGETEXTENSION(r.m);
    ASSERT_NE(e->uv[0], nullptr);
    EXPECT_EQ(e->uv[1], nullptr);
    RpMaterialUVAnimAddAnimTime(r.m, 0.7f);
    RpMaterialUVAnimApplyUpdate(r.m);
    // A still identity keyframe: the coordinates pass unchanged (the matrix's at row is unused).
    EXPECT_FLOAT_EQ(e->uv[0]->right.x, 1.0f);
    EXPECT_FLOAT_EQ(e->uv[0]->right.y, 0.0f);
    EXPECT_FLOAT_EQ(e->uv[0]->up.x, 0.0f);
    EXPECT_FLOAT_EQ(e->uv[0]->up.y, 1.0f);
    EXPECT_FLOAT_EQ(e->uv[0]->pos.x, 0.0f);
    EXPECT_FLOAT_EQ(e->uv[0]->pos.y, 0.0f);
    // The still animation carries the name the slot asked for, not a common placeholder name.
    EXPECT_STREQ(RpUVAnimGetName(e->interp[1]->pCurrentAnim), "neither");
  }
  {
    // A node on set 2 leaves the sets alone.
    ReadMaterial r(SlotsExt({"skip"}));
    ASSERT_NE(r.m, nullptr);
    EXPECT_EQ(rpUVANIMMATERIALGETEXTENSION(r.m)->uv[0], nullptr);
    EXPECT_EQ(rpUVANIMMATERIALGETEXTENSION(r.m)->uv[1], nullptr);
  }
}

TEST_F(UVAnimTest, ACorruptSlotChunkFailsTheMaterial) {
  std::vector<uint8_t> ext = SlotsExt({"a"}, 0);
  // The field is a mask with one bit per slot, so 0x3 claims slots 0 and 1. The chunk ends before
  // a second name, and that failure must reach the caller as a material that was not created.
  ext[24] = 0x3;  // two slots, one name
  ReadMaterial r(ext);
  EXPECT_EQ(r.m, nullptr);
  EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
}

// Two keys at the start, a step from no offset to half the texture: the material starts in the
// later key's transform, of either scheme.
TEST_F(UVAnimTest, APairOfKeysAtOneTimeStepsToTheLaterKey) {
  for (bool param : {false, true}) {
    UVAnimation a;
    a.name = "step";
    a.param = param;
    using Key = std::array<float, 6>;
    // Parameter keys hold the angle, two scales, a skew and the offset, so {0, 1, 1, 0, 0, 0} is
    // their identity. The fifth value is the x offset in both layouts.
    const Key from = param ? Key{0, 1, 1, 0, 0, 0} : kIdentity;
    const Key to = param ? Key{0, 1, 1, 0, 0.5f, 0} : Key{1, 0, 0, 1, 0.5f, 0};
    // A plain blend between the first two keys would divide by their time difference of 0. The
    // last two hold the same transform, so the expected 0.5 can only come from the later key.
    a.keys = {{0.0f, from, -1}, {0.0f, to, 0}, {1.0f, to, 1}};
    Current({a});
    ReadMaterial r(SlotsExt({"step"}));
    ASSERT_NE(r.m, nullptr) << param;
    // No time is added first: the material must already stand past the step when it has just been
    // read.
    RpMaterialUVAnimApplyUpdate(r.m);
    RwMatrix* base = Transforms(r.m).first;
    ASSERT_NE(base, nullptr) << param;
    EXPECT_NEAR(base->pos.x, 0.5f, 1e-6f) << param;
    EXPECT_NEAR(base->pos.y, 0.0f, 1e-6f) << param;
    EXPECT_NEAR(base->right.x, 1.0f, 1e-6f) << param;
    EXPECT_NEAR(base->up.y, 1.0f, 1e-6f) << param;
  }
}

TEST_F(UVAnimTest, ParameterKeysTurnTheShortWayAboutTheCentre) {
  RpUVAnimKeyFrame k1{nullptr, 0.0f, {}}, k2{&k1, 1.0f, {}};
  k1.data.param = {3.0f, 1, 1, 0, 0, 0};
  k2.data.param = {-3.0f, 1, 1, 0, 0, 0};
  RpUVAnimInterpFrame out{};
  RpUVAnimParamKeyFrameInterpolate(&out, &k1, &k2, 0.5f, nullptr);
  // Going straight from 3 to -3 is a turn of -6. One full turn more makes it 2 pi - 6 = 0.2831853,
  // so halfway is about 3.1416 and not 0.
  EXPECT_FLOAT_EQ(out.data.param.theta, 3.0f + 0.5f * 0.2831853f);
  // A quarter turn maps the texture's centre to itself and its corner (0, 0) to (1, 0).
  out.data.param = {1.5707964f, 1, 1, 0, 0, 0};
  RwMatrix m;
  RpUVAnimParamKeyFrameApply(&m, &out);
  RwV3d c{0.5f, 0.5f, 0}, o{0, 0, 0}, rc, ro;
  RwV3dTransformPoint(&rc, &c, &m);
  RwV3dTransformPoint(&ro, &o, &m);
  EXPECT_NEAR(rc.x, 0.5f, 1e-6f);
  EXPECT_NEAR(rc.y, 0.5f, 1e-6f);
  EXPECT_NEAR(ro.x, 1.0f, 1e-6f);
  EXPECT_NEAR(ro.y, 0.0f, 1e-6f);
  // Keyframe data taken back from such a matrix gives the same parameters.
  RtAnimAnimation* a = RpUVAnimCreate("p", 1, 2, std::array<RwUInt32, 1>{0}.data(), rpUVANIMPARAMKEYFRAMES, 1.0f);
  ASSERT_NE(a, nullptr);
  RpUVAnimKeyFrame k{};
  // The animation was created with parameter keys, so the matrix is split into an angle, scales
  // and an offset instead of being copied as linear values.
  RpUVAnimKeyFrameInit(a, &k, nullptr, &m, 0.0f);
  EXPECT_NEAR(k.data.param.theta, 1.5707964f, 1e-6f);
  EXPECT_NEAR(k.data.param.s0, 1.0f, 1e-6f);
  // The matrix itself has an offset of (1, 0), where the corner went. That part comes from turning
  // about the centre, so it must not show up as the key's own offset.
  EXPECT_NEAR(k.data.param.x, 0.0f, 1e-6f);
  RpUVAnimDestroy(a);
}

TEST_F(UVAnimTest, CreatedAnimationsKeepThirtyOneCharactersOfTheirName) {
  const RwUInt32 map[2] = {0, 1};
  RtAnimAnimation* a = RpUVAnimCreate("0123456789012345678901234567890123456789", 2, 4, map, rpUVANIMLINEARKEYFRAMES, 1.0f);
  ASSERT_NE(a, nullptr);
  // The name passed in has 40 characters; 31 and the terminating zero fill 32 bytes.
  EXPECT_EQ(std::strlen(RpUVAnimGetName(a)), 31u);
  EXPECT_EQ(RpUVAnimCreate("x", 1, 2, map, RpUVAnimKeyFrameType(2), 1.0f), nullptr);
  // Creation gives one reference and this makes two. The first destroy only drops the count back
  // to 1, so the animation can still be read; the second gives up the last reference.
  RpUVAnimAddRef(a);
  RpUVAnimDestroy(a);
  EXPECT_EQ(static_cast<RpUVAnimCustomData*>(a->customData)->refCount, 1);
  RpUVAnimDestroy(a);
}

}  // namespace
