// A memory card in a temporary folder, beside a disc built in code that holds the save icon's pack,
// for the tests of the card layer and the screens over it. Never the user's card.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/bare_game_fixture.h"
#include "core/h_memcrd.h"
#include "disc_fixture.h"
#include "pack/pack_writer.h"
#include "platform/mc/mc.h"

class TempCard {
 public:
  TempCard() {
    char tmpl[] = "/tmp/vost-card-XXXXXX";
    root_ = mkdtemp(tmpl);
    dir_ = root_ + "/card0";
  }
  ~TempCard() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempCard(const TempCard&) = delete;
  TempCard& operator=(const TempCard&) = delete;
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& rel) const { return dir_ + "/" + rel; }
  // A file of the card, or an empty vector.
  Bytes read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(path(rel)); }

 private:
  std::string root_, dir_;
};

inline Bytes memcrd_icon() {
  Bytes b(2048);
  for (size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t(i * 7 + 3);
  return b;
}

inline Bytes memcrd_pattern(size_t n, std::uint8_t seed) {
  Bytes b(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = std::uint8_t(x >> 16);
  }
  return b;
}

// Puts the icon pack on the disc, boots it, and puts the card in.
class MemCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bytes pack;
    Bytes icon = memcrd_icon();
    pack::append(pack, "TEST.ICO", icon.data(), icon.size());
    pack::finish(pack);
    disc.put("TEST/WEXLIN/ICON.BIN", pack);
    disc_boot(disc.root());
    mc_set_card_dir(card.dir());
    sceMcInit();
    H_ResetMemCard();
  }
  void TearDown() override {
    H_ResetMemCard();
    mc_set_step_hook(nullptr);
    mc_set_call_hook(nullptr);
    mc_set_card_dir("");
    H_CDvdInit();
  }

  // Runs a save of `data` into `slot` until it ends; its result, or -100 after `limit` frames.
  s32 save(Bytes& data, u16 slot, int limit = 2000) {
    mcard_data = data.data();
    mcrd_size = s32(data.size());
    save_mem_crd_num = slot;
    mem_card_mode = 0;
    for (int i = 0; i < limit; ++i) {
      H_CDvdSeq();
      if (s32 r = H_SeqMemcrdSave()) return r;
    }
    return -100;
  }
  // Loads file `num` into `out` (sized by the caller); its result, or -100 after `limit` frames.
  s32 load(u16 num, Bytes& out, int limit = 2000) {
    mcard_data = out.data();
    mcrd_size = s32(out.size());
    write_mem_crd_num = num;
    mem_card_mode = 0;
    for (int i = 0; i < limit; ++i)
      if (s32 r = H_SeqMemcrdLoad()) return r;
    return -100;
  }

  TempDisc disc;
  TempCard card;
};

// The game with nothing else running (bare_game_fixture.h) and a temporary card in, for the screens
// over the card.
class CardGameTest : public BareGameTest {
 protected:
  void SetUp() override {
    card = temp.dir();
    BareGameTest::SetUp();
    mc_set_card_dir(card);
    H_ResetMemCard();
  }
  void TearDown() override {
    BareGameTest::TearDown();
    mc_set_card_dir("");
  }
  TempCard temp;
  std::string card;
};
