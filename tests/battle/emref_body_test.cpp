// The enemy actor's body on the ground: ground following of script positions, the root motion of
// a knock-back and its landing, and collision queries with their owner tags; and the battle
// resource owner's decisions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/d_collis.h"
#include "battle/d_emres.h"
#include "battle/emref_fixture.h"
#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"

namespace {

class EmRefGround : public EmRefTest {};

TEST_F(EmRefGround, ScriptTargetsFollowTheGroundUnderThem) {
  // The actor stands on y = 0; from x = 1 on the floor lies 1.5 lower.
  floor({{{-10, -10, 1, 10, 0.0f}}, {{1, -10, 10, 10, -1.5f}}});
  script("create:\n threads 1\n frames 2\n return\ninit:\n frame 1\n attach 255\n place 3.0 0.5 0.0\n"
         " frame 2\n place 0.0 0.0 4.0\n return\n");
  ASSERT_NE(create(), nullptr);
  D_EMREF_SetOrigin(actor_, 0.5f, 0.0f, 0.0f);
  D_EMREF_Initialize(actor_);
  actor_->flags &= ~EMREF_FACE_VIEWER;  // the root stays as it is
  update();
  // Under the root frame (at the origin of the world): the target is 1.5 lower than the script says.
  const RwV3d& a = RwFrameGetLTM(actor_->frames[0].frame)->pos;
  EXPECT_FLOAT_EQ(a.x, 3.0f);
  EXPECT_FLOAT_EQ(a.y, 0.5f - 1.5f);
  // A free frame is placed about the actor's origin in a level space facing the viewer: the space
  // is the viewer's turned half round, so +z of the script points back at the viewer.
  const RwMatrix* v = D_EMREF_ViewerMatrix();
  const f32 l = std::sqrt(v->at.x * v->at.x + v->at.z * v->at.z);
  const RwV3d& b = RwFrameGetLTM(actor_->frames[1].frame)->pos;
  EXPECT_NEAR(b.x, 0.5f - 4.0f * v->at.x / l, 1e-5f);
  EXPECT_NEAR(b.z, 0.0f - 4.0f * v->at.z / l, 1e-5f);
  EXPECT_NEAR(b.y, 0.0f, 1e-5f);
}

TEST_F(EmRefGround, AKnockBackMovesItsFramesThenFallsUntilItLands) {
  floor({{{-20, -20, 20, 20, 0.0f}}});
  script("create:\n threads 1\n return\n");
  ASSERT_NE(create(), nullptr);
  const RwV3d up{0.0f, 0.5f, 0.0f};
  RwFrameTranslate(actor_->root, &up, rwCOMBINEREPLACE);
  const RwV3d v{0.1f, 0.0f, 0.0f}, zero{0, 0, 0};
  D_EMREF_SetFrameVelocity(actor_, &v);
  D_EMREF_SetFrameAcceleration(actor_, &zero);
  D_EMREF_TransFrame(actor_, 10);
  int frames = 0;
  while (D_EMREF_SyncFrame(actor_) && frames < 200) {
    update();
    ++frames;
  }
  const RwV3d& p = RwFrameGetLTM(actor_->root)->pos;
  EXPECT_NEAR(p.x, 1.0f, 1e-5f) << "ten steps, then no horizontal motion";
  EXPECT_FLOAT_EQ(p.y, 0.0f) << "landed on the floor";
  // Falling 0.5 at 0.027222224 per frame per frame takes six frames after the ten.
  EXPECT_EQ(frames, 16);
}

// Nothing to land on: without a collision world the motion ends with its own frames; over a world
// with no ground under the actor the fall gives up after three seconds. Either way its owner (a
// knock-back waiting for the landing) is not kept waiting for ever.
TEST_F(EmRefGround, AKnockBackWithNothingToLandOnEnds) {
  struct Case {
    const char* what;
    bool world;
    int frames;  // until the motion is over
  } cases[] = {{"no collision world", false, 10 + 1}, {"a world with no ground below", true, 10 + 180 + 1}};
  script("create:\n threads 1\n return\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.world) floor({{{100, 100, 110, 110, 0.0f}}});
    ASSERT_NE(create(), nullptr);
    const RwV3d v{0.1f, 0.0f, 0.0f}, zero{0, 0, 0};
    D_EMREF_SetFrameVelocity(actor_, &v);
    D_EMREF_SetFrameAcceleration(actor_, &zero);
    D_EMREF_TransFrame(actor_, 10);
    int frames = 0;
    while (D_EMREF_SyncFrame(actor_) && frames < 1000) {
      update();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_NEAR(RwFrameGetLTM(actor_->root)->pos.x, 1.0f, 1e-5f) << "its own ten steps were made";
    D_EMREF_Release(actor_);
    actor_ = nullptr;
  }
}

TEST_F(EmRefGround, WithoutGroundTheTargetIsTakenAsItIs) {
  script("create:\n threads 1\n frames 1\n return\ninit:\n frame 1\n attach 255\n place 3.0 0.5 0.0\n return\n");
  ASSERT_NE(create(), nullptr);
  D_EMREF_Initialize(actor_);
  update();
  EXPECT_FLOAT_EQ(RwFrameGetLTM(actor_->frames[0].frame)->pos.y, 0.5f);
}

// A weapon's line against the enemy's parts: a hit carries the weapon's own tag, and the marked
// part's test sets the query's flag.
TEST_F(EmRefGround, HitsOnPartsCarryTheCallersTags) {
  addPart({0, 1, 0}, {0.5f, 1, 0.5f});
  addPart({0, 2.5f, 0}, {0.3f, 0.3f, 0.3f});
  script("create:\n threads 1\n frames 1\n return\ninit:\n frame 1\n attach 255\n place 0.0 0.0 -5.0\n"
         " validate 0\n hangpart\n validate 1\n hangpart\n markpart\n return\n");
  ASSERT_NE(create(), nullptr);
  ASSERT_EQ(actor_->partNum, 2);
  D_EMREF_Initialize(actor_);
  actor_->flags &= ~EMREF_FACE_VIEWER;
  update();
  static int weapon;
  struct Case {
    const char* name;
    RwV3d start, end;
    bool hit;
    f32 z;  // the hit point's z
  };
  const Case cases[] = {
      {"the body from the front", {0, 1, 0}, {0, 1, -10}, true, -4.5f},
      {"the marked head", {0, 2.5f, 0}, {0, 2.5f, -10}, true, -4.7f},
      {"over both", {0, 4, 0}, {0, 4, -10}, false, 0},
  };
  for (const Case& c : cases) {
    CollisQuery q{};
    q.type = COLLIS_LINE;
    q.start = c.start;
    q.end = c.end;
    q.owner = &weapon;
    q.kind = 1;
    q.callback = [](CollisQuery* query, RpCollisionPrimitive* i, RpCollisionHit* t, f32 d) {
      if (query->flags & COLLIS_MARKED_TEST) query->flags |= COLLIS_MARKED_HIT;
      D_COLLIS_NearestCallBack(query, i, t, d);
    };
    D_EMREF_HitCheck(actor_, &q);
    const u32 marked = q.flags & COLLIS_MARKED_HIT;
    EXPECT_EQ(bool(q.flags & COLLIS_HIT), c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_EQ(q.hitOwner, &weapon) << c.name;
    EXPECT_EQ(q.owner, &weapon) << c.name << ": the current tag is restored";
    EXPECT_EQ(q.hitKind, 1) << c.name;
    EXPECT_NEAR(q.hitPoint.z, c.z, 1e-4f) << c.name;
    EXPECT_EQ(marked != 0, std::string(c.name) == "the marked head") << c.name;
    EXPECT_FALSE(q.flags & COLLIS_MARKED_TEST);
  }
  // Validation is counted: one invalidation of a twice validated part leaves it valid.
  EmRefCollision& head = actor_->parts[1];
  D_EMREF_ValidateCollision(&head);
  D_EMREF_InvalidateCollision(&head);
  EXPECT_TRUE(head.flags & EMREF_COL_VALID);
  D_EMREF_InvalidateCollision(&head);
  EXPECT_FALSE(head.flags & EMREF_COL_VALID);
  D_EMREF_InvalidateCollision(&head);
  EXPECT_EQ(head.count, 0) << "an extra invalidation does not wrap the count";
}

// ---- the battle resource owner ----

TEST(BtlRes, TablesAndHeadersKeepTheirCounts) {
  // Battle 0: one group of 30 members in files of 9, 7, 7 and 7.
  const u8* h = d_btlres_head[0];
  const std::string path(reinterpret_cast<const char*>(h + 1), h[0]);
  EXPECT_EQ(path, "vost_btl/../3D/battle/btl00");
  u32 at = 1u + h[0];
  EXPECT_EQ(h[at], 1);
  EXPECT_EQ(h[at + 1], 30);
  EXPECT_EQ(h[at + 2], 4);
  EXPECT_EQ(std::vector<u8>(h + at + 3, h + at + 7), (std::vector<u8>{9, 7, 7, 7}));
  const u8* m = h + at + 7;
  EXPECT_EQ(m[1 * 3 + 2], 4) << "member 1 is the command stream";
  EXPECT_EQ(m[23 * 3 + 2], 0) << "members 2-23 textures";
  EXPECT_EQ(m[24 * 3 + 2], 1) << "members 24-29 clump data";
  EXPECT_EQ(m[29 * 3 + 1], 29);
  // Every header: one group per kind of the battle, files summing to its members, the largest 138.
  u32 largest = 0;
  for (s32 n = 0; n < BTLRES_BATTLES; ++n) {
    const u8* b = d_btlres_head[n];
    u32 k = 1u + b[0];
    const u32 groups = b[k++];
    EXPECT_EQ(groups, d_emres_btl[n][0]) << n;
    u32 members = 0;
    for (u32 g = 0; g < groups; ++g) members += b[k++];
    const u32 files = b[k++];
    EXPECT_LE(files, 7u) << n;
    u32 inFiles = 0;
    for (u32 f = 0; f < files; ++f) inFiles += b[k++];
    EXPECT_EQ(inFiles, members) << n;
    largest = std::max(largest, members);
  }
  EXPECT_EQ(largest, 138u);
  const u8* zero = D_EMRES_GetHeader(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(std::vector<u8>(zero, zero + 5), (std::vector<u8>{0, 22, 1, 5, 0}));
  testing::internal::CaptureStdout();
  EXPECT_EQ(D_EMRES_GetHeader(88), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("emres : emres header not found."), std::string::npos);
  char file[64];
  s32 member = -1;
  ASSERT_TRUE(D_BTLRES_MemberPlace(d_btlres_head[0], 0, 24, file, sizeof file, &member));
  EXPECT_STREQ(file, "3D/BATTLE/BTL0003.BIN");
  EXPECT_EQ(member, 1) << "members 23-29 are file 3's";
}

// The owner's decision for every member of a header, and where each goes.
TEST(BtlRes, AssignDecidesByIndexAndKind) {
  ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .attach = EmRefPluginsAttach}));
  struct Battle {
    s32 number;
    std::vector<u8> kinds;
  };
  for (const Battle& b : {Battle{48, {84}}, Battle{4, {11, 12, 5}}, Battle{0, {0}}}) {
    BtlResourceSet* set = D_BTLRES_CreateSet(b.number);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->slotNum, b.kinds.size()) << b.number;
    for (size_t i = 0; i < b.kinds.size(); ++i) EXPECT_EQ(set->slot[i].kind, b.kinds[i]) << b.number;
    BtlResWork work{u32(b.number), 1, set, nullptr, 0, 0};
    // The header as the group loader parses it.
    auto head = std::make_unique<ResCtlParsedHead>();
    ASSERT_TRUE(D_RESCTL_CreateHead(head.get(), d_btlres_head[b.number], BTLRES_HEAD_BYTES)) << b.number;
    const u32 groups = head->groups;
    const u32 members = head->members;
    std::vector<s32> decisions;
    std::vector<void*> places;
    for (u32 i = 0; i < members; ++i) {
      ResCtlMember e{};
      decisions.push_back(D_BTLRES_AssignCallBack(&head->triple[i], &e, &work));
      places.push_back(e.dest);
    }
    // Group 0's texture is the shared one; other groups' first member is not loaded.
    EXPECT_EQ(decisions[0], 1);
    EXPECT_EQ(places[0], &set->shared);
    EXPECT_EQ(decisions[1], 2);
    EXPECT_EQ(places[1], &set->slot[0].commands);
    u32 first = 0;
    for (u32 g = 0; g < groups; ++g) {
      const BtlResourceSlot& s = set->slot[g];
      if (g > 0) {
        EXPECT_EQ(decisions[first], 0) << b.number;
      }
      // 2 + textures, then the model data (kept raw), then the collision clumps.
      EXPECT_EQ(places[first + 2], &s.textures[0]);
      EXPECT_EQ(places[first + 1 + s.textureNum], &s.textures[s.textureNum - 1]);
      EXPECT_EQ(decisions[first + 2 + s.textureNum], 3);
      EXPECT_EQ(places[first + 2 + s.textureNum], &s.models[0]);
      EXPECT_EQ(decisions[first + 3 + s.textureNum], 1);
      EXPECT_EQ(places[first + 3 + s.textureNum], &s.collisions[0]);
      EXPECT_EQ(places[first + 2 + s.textureNum + s.modelNum + s.collisionNum - 1], &s.collisions[s.collisionNum - 1]);
      first += 2 + s.textureNum + s.modelNum + s.collisionNum;
    }
    EXPECT_EQ(first, members);
    EXPECT_EQ(set->slotNum, groups);
    D_BTLRES_ReleaseResources(set);
  }
}

}  // namespace

namespace {

// The sample disc's battle 0: its four files hold, in order, the 30 members its header names, and
// what the owner keeps of them reads: the command stream, the model and the five collision clumps.
TEST(BtlRes, TheSampleDiscHoldsBattleZerosGroup) {
  ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .attach = EmRefPluginsAttach}));
  struct Entry {
    std::string name;
    std::vector<u8> data;
  };
  std::vector<Entry> members;
  const size_t counts[4] = {9, 7, 7, 7};
  for (int f = 0; f < 4; ++f) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/disc/3D/BATTLE/BTL00%02d.BIN", VOST_BINARY_DIR, f);
    std::FILE* fp = std::fopen(name, "rb");
    ASSERT_NE(fp, nullptr) << name;
    std::vector<u8> b;
    u8 buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) b.insert(b.end(), buf, buf + n);
    std::fclose(fp);
    size_t at = 0, in = 0;
    while (at + 256 <= b.size() && b[at]) {
      const u32 size = u32(b[at + 252] | b[at + 253] << 8 | b[at + 254] << 16 | u32(b[at + 255]) << 24);
      ASSERT_LE(at + 256 + size, b.size()) << name;
      members.push_back({reinterpret_cast<const char*>(&b[at]), std::vector<u8>(b.begin() + long(at + 256), b.begin() + long(at + 256 + size))});
      at += 256 + (size + 63) / 64 * 64;
      ++in;
    }
    EXPECT_EQ(in, counts[f]) << name;
  }
  ASSERT_EQ(members.size(), 30u);
  const u8* h = d_btlres_head[0];
  const u8* triple = h + 1 + h[0] + 1 + 1 + 1 + 4;
  for (size_t i = 0; i < 30; ++i) {
    const u8 kind = triple[3 * i + 2];
    const std::string& n = members[i].name;
    const std::string ext = n.substr(n.size() - 4);
    EXPECT_EQ(ext, kind == 0 ? ".TMX" : kind == 4 ? ".CMD" : ".DFF") << i << " " << n;
  }
  EmRefCommandSet set{};
  ASSERT_TRUE(D_EMREF_ReadCommand(&set, members[1].data.data(), u32(members[1].data.size()), "BTL0000.BIN", 1));
  for (s32 e = 0; e <= 24; ++e) EXPECT_NE(set.label[e], EMREF_NO_LABEL) << d_emref_lbl_name[e];
  // The kind's attacks all play the one lunge.
  EXPECT_EQ(set.label[10], set.label[9]);
  EXPECT_EQ(set.label[11], set.label[9]);
  D_EMREF_SweepCommand(&set);
  for (size_t i = 24; i < 30; ++i) {
    RpClump* c = em_read_clump(members[i].data);
    EXPECT_NE(c, nullptr) << members[i].name;
    if (c) RpClumpDestroy(c);
  }
}

}  // namespace

namespace {

// The models come through the engine-stream reader: with the game's services up, the actor's
// reads finish in later frames; an actor released while its reads run leaves them to a process that
// waits for them, and nothing stays behind.
class EmRefModels : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(vostHarnessUp({.root = false, .disc = disc.c_str()}));
    Init_StBuff();
    k_clearDngWkAll();
    DngWk* wk = k_getDngWk();
    wk->frameCtl = k_createFrameCtrl_(nullptr, 0, 0, 0.8f);
    frame();
    ctl_ = D_BTLCTL_StartProc(nullptr);
    BtlResourceSet* set = D_BTLRES_CreateSet(0);
    const std::vector<uint8_t> body = rwwrite::clumpFile(emsample::enemyClump());
    auto* m = static_cast<ResCtlRaw*>(custom_calloc(1, sizeof(ResCtlRaw), MEM_CATEGORY_GAME, "test", __LINE__));
    m->data = custom_malloc(u32(body.size()), MEM_CATEGORY_GAME, "test", __LINE__);
    std::memcpy(m->data, body.data(), body.size());
    m->size = u32(body.size());
    set->slot[0].models[0] = m;
    const emasm::Result r = emasm::assemble("create:\n threads 1\n sprites 2\n request 0 2\n return\n");
    ASSERT_TRUE(D_EMREF_ReadCommand(&set->slot[0].commands, r.stream.data(), u32(r.stream.size()), "T", 1));
    BtlCtlWork* c = D_BTLCTL_GetCtlWork();
    c->res = set;
    c->flags |= BTLCTL_RES_LOADED;
  }
  void TearDown() override {
    killProcess(ctl_);
    // (The game's frames allocate and free as they go: the allocator's total says nothing here;
    // the sanitizers watch the reads' streams and copies.)
    for (int i = 0; i < 3; ++i) frame();
    DngWk* wk = k_getDngWk();
    if (wk->frameCtl) killProcess(wk->frameCtl);
    wk->frameCtl = nullptr;
    frame();
    k_clearDngWkAll();
    vostHarnessDown();
  }
  static void frame() {
    H_CDvdSeq();
    H_RWWRAP_RESUME();
    H_RwTextureReadControl();
    ee_wait_vsync();
    H_RWWRAP_SUSPEND();
    processMain();
  }
  ProcessRecord* ctl_ = nullptr;
};

TEST_F(EmRefModels, ReadsArriveInLaterFrames) {
  EmRefActor* a = D_EMREF_Create(0);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->modelNum, 2);
  EXPECT_EQ(D_EMREF_Sync(a), 1) << "loading";
  int frames = 0;
  for (; D_EMREF_Sync(a) && frames < 20; ++frames) {
    frame();
    D_EMREF_Update(a);
  }
  EXPECT_GT(frames, 0);
  EXPECT_EQ(D_EMREF_Sync(a), 0);
  for (u8 m = 0; m < 2; ++m) {
    ASSERT_NE(a->models[m].clump, nullptr) << m;
    EXPECT_NE(a->models[m].clump, a->models[1 - m].clump) << "a clump of its own each";
    EXPECT_EQ(a->models[m].stream, nullptr);
    EXPECT_EQ(a->models[m].memory.start, nullptr) << "the read's copy went with the read";
  }
  D_EMREF_Release(a);
}

TEST_F(EmRefModels, AReleaseWhileReadingLeavesTheReadsToAProcess) {
  EmRefActor* a = D_EMREF_Create(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->models[0].req, nullptr) << "still reading";
  D_EMREF_Release(a);
  // The reads finish in the next frames, on the streams and copies the process kept for them.
  for (int i = 0; i < 10; ++i) frame();
}

}  // namespace
