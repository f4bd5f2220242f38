// The item icon texture cache on the sample disc: pictures read on demand, shared, released, and a
// missing or damaged picture said once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/rwtexture.h"
#include "items/h_item.h"
#include "ui2d/ui2d_game_fixture.h"

namespace {

namespace fs = std::filesystem;

class ItemTexTest : public Ui2dGameTest {
 protected:
  void SetUp() override {
    Ui2dGameTest::SetUp();
    if (HasFatalFailure()) return;
    RunFrames(3);
  }
  static ItemPanelTextureCash& E(s32 entry) { return H_ITEM_PANEL_TEXTURE_CASH[entry]; }
  // Frames until the entry rests (state 0); false after `limit`.
  static bool Settle(s32 entry, int limit = 60) {
    for (int i = 0; i < limit && E(entry).state != ITMTEX_IDLE; ++i) RunFrames(1);
    return E(entry).state == ITMTEX_IDLE;
  }
};

TEST_F(ItemTexTest, EntriesOfPanels) {
  struct Case {
    u16 item;
    s16 emptyKind;
    s32 entry;
  } cases[] = {{ST_NONE, 0, 0}, {ST_NONE, 1, 138}, {ST_NONE, 2, 138}, {ST_NONE, 3, 138}, {ST_NONE, 4, 210},
               {ST_NONE, 5, 239}, {0, 0, 1},     {400, 0, 401},     {401, 0, -1},      {445, 0, -1},
               {2000, 0, -1},     {12, 4, 13}};
  for (const Case& c : cases) EXPECT_EQ(H_ItemPanelTexEntry(c.item, c.emptyKind), c.entry) << c.item << "/" << c.emptyKind;
}

TEST_F(ItemTexTest, TwoPanelsShareOnePictureUntilBothAreGone) {
  const s32 e = H_ItemPanelTexEntry(210, 0);
  H_AcquireItemPanelTexture(e);
  EXPECT_EQ(E(e).state, ITMTEX_WANTED);
  H_AcquireItemPanelTexture(e);
  EXPECT_EQ(E(e).ref, 2);
  ASSERT_TRUE(Settle(e));
  RwTexture* t = H_GetItemPanelTexture(e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->raster->width, 256);
  EXPECT_EQ(t->raster->height, 64);
  EXPECT_EQ(E(e).disc, nullptr);
  EXPECT_EQ(E(e).read, nullptr);
  H_ReleaseItemPanelTexture(e);
  RunFrames(2);
  EXPECT_EQ(H_GetItemPanelTexture(e), t);
  H_ReleaseItemPanelTexture(e);
  EXPECT_EQ(E(e).state, ITMTEX_RELEASING);
  RunFrames(1);
  EXPECT_EQ(E(e).state, ITMTEX_IDLE);
  EXPECT_EQ(H_GetItemPanelTexture(e), nullptr);
}

TEST_F(ItemTexTest, AcquireBeforeTheReleaseIsCarriedOutKeepsTheTexture) {
  const s32 e = H_ItemPanelTexEntry(ST_NONE, 4);
  H_AcquireItemPanelTexture(e);
  ASSERT_TRUE(Settle(e));
  RwTexture* t = H_GetItemPanelTexture(e);
  ASSERT_NE(t, nullptr);
  H_ReleaseItemPanelTexture(e);
  testing::internal::CaptureStdout();
  H_AcquireItemPanelTexture(e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "##### warrning !! #####\n");
  EXPECT_EQ(E(e).state, ITMTEX_WANTED);
  RunFrames(1);
  EXPECT_EQ(E(e).state, ITMTEX_IDLE);
  EXPECT_EQ(H_GetItemPanelTexture(e), t);
  H_ReleaseItemPanelTexture(e);
  RunFrames(1);
}

TEST_F(ItemTexTest, ReleaseWhileReadingDestroysWhatTheReadGives) {
  // The steps are taken by hand here, with the disc queue but without the frame's flip, in which the
  // texture reader works: so the entry can be caught while its file or its texture is on the way.
  for (s32 item : {77, 78}) {
    const s32 e = H_ItemPanelTexEntry(u16(item), 0);
    H_AcquireItemPanelTexture(e);
    H_SeqItemPanelTexture();
    ASSERT_EQ(E(e).state, ITMTEX_READING);
    if (item == 78) {
      for (int i = 0; i < 30 && E(e).state != ITMTEX_BUILDING; ++i) H_CDvdSeq(), H_SeqItemPanelTexture();
      ASSERT_EQ(E(e).state, ITMTEX_BUILDING);
      ASSERT_NE(E(e).read, nullptr);
    }
    H_ReleaseItemPanelTexture(e);
    EXPECT_EQ(E(e).state, ITMTEX_RELEASING);
    ASSERT_TRUE(Settle(e));
    EXPECT_EQ(E(e).texture, nullptr) << item;
    EXPECT_EQ(E(e).read, nullptr) << item;
    EXPECT_EQ(E(e).disc, nullptr) << item;
  }
}

// The sample disc with picture 6 missing and picture 7 damaged: every other file is the sample's.
class ItemTexDamagedTest : public ItemTexTest {
 protected:
  std::string Disc() const override {
    const fs::path sample = fs::path(VOST_BINARY_DIR) / "disc";
    const fs::path disc = fs::path(VOST_BINARY_DIR) / "items-damaged-disc";
    // The disc layer reads plain files only, so the copy is made of hard links (no bytes copied).
    std::error_code ec;
    fs::remove_all(disc, ec);
    fs::copy(sample, disc, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    fs::remove(disc / "BLBRD" / "ITEM" / "ITM006.TMX");
    fs::remove(disc / "BLBRD" / "ITEM" / "ITM007.TMX");
    std::ofstream(disc / "BLBRD" / "ITEM" / "ITM007.TMX", std::ios::binary) << "not a picture at all";
    return disc.string();
  }
};

TEST_F(ItemTexDamagedTest, MissingAndDamagedPicturesAreSaidOnceAndShowNothing) {
  for (s32 e : {6, 7}) {
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
      H_AcquireItemPanelTexture(e);
      ASSERT_TRUE(Settle(e)) << e;
      EXPECT_EQ(H_GetItemPanelTexture(e), nullptr) << e;
      H_ReleaseItemPanelTexture(e);
      RunFrames(1);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "vost: items: BLBRD/ITEM/ITM00" + std::to_string(e) + ".TMX: ";
    const size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "said twice: " << err;
  }
  // A good picture beside them still comes.
  H_AcquireItemPanelTexture(8);
  ASSERT_TRUE(Settle(8));
  EXPECT_NE(H_GetItemPanelTexture(8), nullptr);
  H_ReleaseItemPanelTexture(8);
  RunFrames(1);
}

}  // namespace
