// Checks of the steps of an item screen played with the controller: the part of the status store the
// screens change (the twenty slots, the room and the money) compared whole with what the step should
// have changed, the sounds the step started, and what it printed.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/h_snd.h"
#include "state/vost_dat.h"

struct StoreDump {
  std::array<u16, ST_ITEM_SLOTS> id{}, num{};
  std::array<u16, ST_ROOM_ITEMS> room{};
  s32 money = 0;
  static StoreDump Now() {
    StoreDump s;
    for (s32 i = 0; i < ST_ITEM_SLOTS; ++i) s.id[i] = St_GetItemId(i), s.num[i] = St_GetItemNum(i);
    for (u16 i = 0; i < ST_ROOM_ITEMS; ++i) s.room[i] = St_GetRoomItemNum(i);
    s.money = St_GetPcMony(ST_PC_ID);
    return s;
  }
  void Slot(s32 slot, u16 item, u16 count) { id[slot] = item, num[slot] = count; }
};

// Every value that differs, as "what: wanted -> found".
inline ::testing::AssertionResult SameStore(const StoreDump& want, const StoreDump& got) {
  std::ostringstream o;
  for (s32 i = 0; i < ST_ITEM_SLOTS; ++i)
    if (want.id[i] != got.id[i] || want.num[i] != got.num[i])
      o << "\n  slot " << i << ": " << want.id[i] << " x" << want.num[i] << " -> " << got.id[i] << " x" << got.num[i];
  for (u16 i = 0; i < ST_ROOM_ITEMS; ++i)
    if (want.room[i] != got.room[i]) o << "\n  room " << i << ": " << want.room[i] << " -> " << got.room[i];
  if (want.money != got.money) o << "\n  money: " << want.money << " -> " << got.money;
  if (o.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the status store differs:" << o.str();
}

class StoreSteps {
 public:
  // The sounds started since the last look: a record that starts or changes its sound. A process of
  // the test calls this every frame; a step starts with every record stopped, so that a sound played
  // again is heard again.
  static void Listen() {
    for (s32 r = 1; r < SE_VOICES; ++r) {
      const SeVoice& v = H_SeVoice[r];
      if (v.active && (!last_active_[r] || v.number != last_sound_[r])) heard_.push_back(v.number);
      last_active_[r] = v.active;
      last_sound_[r] = v.number;
    }
  }
  // A step begins: the store as it is, no sound heard, the output captured.
  void Begin() {
    for (s32 r = 1; r < SE_VOICES; ++r)
      if (H_SeVoice[r].active) StopSe(H_SeVoice[r].number);
    Listen();
    heard_.clear();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    capturing_ = true;
    want = StoreDump::Now();
  }
  // A step ends: the store must be as `want` says, the step's sounds must have played, and nothing
  // may have been printed but `printed` (a picture that cannot be read, a sound not on the disc, a
  // cache entry used twice would be).
  void End(const char* step, std::initializer_list<s32> sounds, const std::string& printed = "") {
    Listen();
    capturing_ = false;
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    SCOPED_TRACE(step);
    EXPECT_TRUE(SameStore(want, StoreDump::Now()));
    for (s32 n : sounds) EXPECT_NE(std::find(heard_.begin(), heard_.end(), n), heard_.end()) << "sound " << n;
    EXPECT_EQ(out, printed);
  }
  // For the fixture's TearDown: a step that stopped half-way gives back what it captured, its
  // failure among it.
  void Release() {
    if (!capturing_) return;
    capturing_ = false;
    const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
  }
  StoreDump want;

 private:
  static inline std::vector<s32> heard_;
  static inline u16 last_sound_[SE_VOICES];
  static inline u32 last_active_[SE_VOICES];
  bool capturing_ = false;
};
