// The sample story from power-on (tools/disc/data/story.md), played by tests/story/story.pad on a fresh
// memory card: the boot logos, the title, a new game, the name entry, the introduction with the profile
// form, the lunch break's talk, the afternoon's scenes around the first descent (left by the stair
// behind its start), the evening room (the guild office's mail read on the PDA, a save, the retro
// mini-game and back), the night map to the graveyard's gate and the night visit walked to its exit,
// the second morning's question and emotion input, the second afternoon's visit of the ruins walked
// through the hall (the box opened for its key and the kit, the gun equipped, the lever pulled to
// unlock the door, the door opened into the battle room with its enemy and trap) and the battle won
// with the gun in the first turn, which ends the visit, the teacher's praise, the second evening (the
// guild's parcel through the receive and item get screens, the status, the room's items, a quest
// taken on the guild site, a save in slot 2), the night's return through the gate, the way home, the
// intermission and the third morning to its lunch. Each step is checked by its game mode, the status
// store and the card, and by golden pictures of its screens.
//
// The program then starts again on that card and loads the second evening's save
// (tests/story/story_card_second.pad) to play on to the third morning. The whole run prints no line of
// a missing file or a placeholder, its sound has music wherever the music plays, and its digests of
// what it printed, of its sound and of its pictures are those kept beside the story
// (scripts/story-twice makes them from two Release runs).
//
// Another power-on loads the first evening's save (tests/story/story_card.pad) and plays on in the
// first evening's room, the night map and the night visit to the second morning.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "golden.h"
#include "platform/text/sjis.h"
#include "state/h_memcrd_draw.h"
#include "state/st_btltbl.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "story_play.h"

namespace {

struct Shot {
  u64 frame;
  const char* name;
};
// The screens, at frames of the script.
const Shot kShots[] = {
    {200, "story_logo"},           {1495, "story_title_menu"},     {2499, "story_name_candidates"},
    {3542, "story_intro_page"},    {3842, "story_profile_form"},   {4930, "story_lunch_map"},
    {5162, "story_lunch_talk"},    {5772, "story_afternoon"},      {6785, "story_return"},
    {7006, "story_room_hub"},      {7314, "story_pda_menu"},       {7624, "story_pda_mail"},
    {8826, "story_save_ask"},      {9086, "story_saved"},         {9926, "story_minigame_title"}, {10146, "story_room_again"},
    {11026, "story_night_map"},    {12288, "story_night_end"},     {12845, "story_morning_question"},
    {13045, "story_emotion_input"}, {13805, "story_morning_last_page"}, {14505, "story_second_lunch"},
    {15734, "story_box_key"},      {16739, "story_lever_look"},    {17589, "story_battle"},
    {17848, "story_sight"},        {18533, "story_parcel_items"},  {18725, "story_second_evening_room"},
    {18933, "story_status"},       {19333, "story_room_items"},    {20933, "story_quest_taken"},
    {24433, "story_intermission"}, {24983, "story_third_morning"}, {25733, "story_third_lunch"},
};

std::string read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// The save slots on the card that hold a valid record, by the slot's file name.
std::vector<std::string> valid_slots(const std::filesystem::path& card) {
  std::map<std::string, std::string> found;
  const std::filesystem::path dir = card / "DEZIDU-70382Save";
  if (!std::filesystem::is_directory(dir)) return {};
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("DEZIDU-70382Save", 0) != 0) continue;
    const std::string rec = read_whole(e.path());
    if (H_ReadSaveRecord(reinterpret_cast<const u8*>(rec.data()), u32(rec.size()), false) == SAVE_RECORD_OK)
      found[name] = rec;
  }
  std::vector<std::string> out;
  for (const auto& [name, rec] : found) out.push_back(rec);
  return out;
}

struct SlotDate {
  s16 day = -1, part = -1;
  u8 month = 0, mday = 0;
};
SlotDate date_of(const std::string& rec) {
  SlotDate d;
  EXPECT_TRUE(H_SaveRecordDate(reinterpret_cast<const u8*>(rec.data()), u32(rec.size()), &d.day, &d.part, &d.month,
                               &d.mday));
  return d;
}

// The parts of a run, a part for each game mode in turn: the frames in which the music's voice
// record plays, and those of its windows of a second, while it plays, whose mixed sound stays silent
// (the stream's first half second left out: it fills its buffer then).
struct MusicPart {
  u16 mode = 0;
  u64 from = 0, playing = 0;
  std::vector<u64> silent;
};
std::vector<MusicPart> music_parts(const std::vector<StoryPlay::Frame>& frames) {
  constexpr u64 kWindow = 60, kStart = 30;
  constexpr s32 kQuiet = 64;
  std::vector<MusicPart> parts;
  u64 run = 0;
  s32 loudest = 0;
  for (u64 v = 0; v < frames.size(); ++v) {
    const StoryPlay::Frame& f = frames[v];
    if (f.mode == 0xFFFF) continue;
    if (parts.empty() || parts.back().mode != f.mode) {
      parts.push_back({f.mode, v, 0, {}});
      run = 0;
    }
    MusicPart& p = parts.back();
    if (!f.music) {
      run = 0;
      continue;
    }
    ++p.playing;
    if (++run <= kStart) continue;
    if ((run - kStart) % kWindow == 1) loudest = 0;
    loudest = std::max(loudest, f.peak);
    if ((run - kStart) % kWindow == 0 && loudest < kQuiet) p.silent.push_back(v + 1 - kWindow);
  }
  return parts;
}

// The music sounds wherever its voice record plays in the parts.
void music_sounds(const std::vector<MusicPart>& parts) {
  for (const MusicPart& m : parts)
    EXPECT_TRUE(m.silent.empty()) << "mode " << m.mode << " from frame " << m.from << ": silent from frame "
                                  << m.silent.front();
}

// What a play printed holds no line of a file missing from the disc, refused or not read, and no
// placeholder met.
void no_bad_lines(const std::string& printed) {
  for (const char* line : {"vost: disc:", "not on the disc", "not in the pack", "cannot be read", "not found",
                           "vost: scene:", "vost: adv:", "not built yet"}) {
    const size_t at = printed.find(line);
    EXPECT_EQ(at, std::string::npos) << line << " in: " << printed.substr(at > 100 ? at - 100 : 0, 200);
  }
}

// The run's digests as the Release builds' script compares them (scripts/story-twice).
std::string digest_text(u64 text, u64 sound, u64 pictures) {
  char b[160];
  std::snprintf(b, sizeof b, "text %016llx\nsound %016llx\npictures %016llx\n", (unsigned long long)text,
                (unsigned long long)sound, (unsigned long long)pictures);
  return b;
}

// The game modes in the order they came.
std::vector<u16> modes_of(const std::vector<std::string>& course) {
  std::vector<u16> out;
  for (const std::string& c : course)
    if (c.rfind("mode ", 0) == 0) out.push_back(u16(std::stoi(c.substr(5))));
  return out;
}

TEST_F(StoryPlay, FromPowerOnToTheThirdMorning) {
  digestPictures = true;
  Start("tests/story/story.pad");
  s32 lunchTalk = -1, lunchDay = -1;
  u32 mailInRoom = 0, mailAfterPda = 0;  // the guild office's mail (0): its flags
  std::vector<std::string> cardAfterSave, cardAfterSecondSave;
  // The parcel's items in the room once the item get screen is done: the gun, the sword, the bombs
  // and the rounds' boxes.
  u16 roomItems[4] = {};
  s32 questsTaken = -1;
  // The second afternoon's walk: the gun and the carved key (flag 1600 + 401) before and after the
  // box, the gun equipped from the bag, the lever's position once it is let go; the battle: the
  // enemy's HP in the sight, the hero's lowest HP, the battle's end with the enemy gone; and after
  // it, in the evening's room, the hero's experience, the gun and its magazine and the rounds left.
  u16 gunBeforeBox = 0, gunInBag = ST_NONE, gunEquipped = ST_NONE, leverPos = 0;
  s32 keyBeforeBox = -1, keyAfterBox = -1, enemyHpAtSight = -1, lowestHp = -1, hpAtBattle = -1, expAtBattle = -1;
  s32 expAfter = -1, roundsAfter = -1;
  u16 gunAfter = ST_NONE, loadedAfter = 0;
  bool battleOver = false;
  for (const Shot& s : kShots) {
    Play(s.frame, [&] {
      const u64 v = ee_vblank_count();
      if (v == 15619) {
        gunBeforeBox = St_GetItemId(0);
        keyBeforeBox = ChkGameFlag(1600 + 401, "story", __LINE__);
      }
      if (v == 15848) {
        keyAfterBox = ChkGameFlag(1600 + 401, "story", __LINE__);
        gunInBag = St_GetItemId(ST_BAG_FIRST);
      }
      if (v == 16168) gunEquipped = St_GetItemId(0);
      if (v == 16789)
        if (DngObjEntry* e = k_searchDngObject(11, 1, 0))
          leverPos = u16(St_GetSwitchPos(u16(k_dffGetCBuffId(e->first))));
      if (v == 17848)
        if (const BtlTarget* e = D_BTLCTL_SearchTarget(1)) enemyHpAtSight = e->hp;
      if (v > 17589 && v <= 18725) {
        lowestHp = std::min(lowestHp, s32(St_GetHp(0)));
        if (!battleOver && D_BTLCTL_RunningBattle() == 0) battleOver = D_BTLCTL_SearchTarget(1) == nullptr;
      }
      if (v == 18725) {
        expAfter = St_GetExp(ST_PC_ID);
        gunAfter = St_GetItemId(0);
        std::memcpy(&loadedAfter, St_GetItemData(0)->raw + GUN_OFS_TAMA_NOW, 2);
        roundsAfter = St_GetNumItem(334, 0, 20);
      }
      // The person picked on the place panel, once talked to (flag 800 + the character).
      if (ee_vblank_count() == 5214) lunchTalk = ChkGameFlag(825, "story", __LINE__);
      // The return's mail has come by the time the room opens; the PDA has been closed again.
      if (ee_vblank_count() == 7006) mailInRoom = AddrPDAContWork(0, 0, 0)->flags;
      if (ee_vblank_count() == 7884) mailAfterPda = AddrPDAContWork(0, 0, 0)->flags;
      if (ee_vblank_count() == 18733) {
        const u16 kItems[4] = {0, 55, 68, 334};
        for (int i = 0; i < 4; ++i) roomItems[i] = St_GetRoomItemNum(kItems[i]);
      }
      if (ee_vblank_count() == 21133) questsTaken = GetGldWork()->qstNum;
      if (ee_vblank_count() == 22333) cardAfterSecondSave = valid_slots(card);
    });
    if (s.frame == 9086) cardAfterSave = valid_slots(card);
    if (s.frame == 14505) lunchDay = GetGeneralGameDataPtr()->day;
    GsPicture p = Picture();
    EXPECT_TRUE(golden::compare("story", s.name, p.width, p.height, p.rgba)) << s.name;
    if (s.frame == 17589) {
      // In the battle room, through the door, with the enemy and the trap, in the hero's first turn.
      EXPECT_EQ(St_GetGlobalMapId(0), 63) << "through the door";
      EXPECT_EQ(std::make_pair(St_Get2D_X(0), St_Get2D_Y(0)), std::make_pair(u16(3), u16(5)));
      EXPECT_EQ(D_BTLCTL_RunningBattle(), 1);
      const BtlTarget* enemy = D_BTLCTL_SearchTarget(1);
      const BtlTarget* trap = D_BTLCTL_SearchTarget(2);
      EXPECT_TRUE(enemy && enemy->type == BTLTRG_ENEMY) << "the enemy";
      EXPECT_TRUE(trap && trap->type == BTLTRG_TRAP) << "the trap";
      const BtlWork* b = D_BTLCTL_GetBtlWork();
      EXPECT_TRUE(b && b->state == 7 && D_BTLWK_EnebleHeroMove()) << "the hero's turn";
      hpAtBattle = lowestHp = St_GetHp(0);
      expAtBattle = St_GetExp(ST_PC_ID);
    }
  }
  const std::vector<MusicPart> music = music_parts(frames);
  no_bad_lines(printed);
  const size_t firstPrinted = printed.size();

  // The course: title, introduction, lunch, afternoon, the first descent, its return, the room, the
  // mini-game and back, the night map, the night visit, its end, the second morning and its lunch;
  // the second afternoon, its visit and return, the room, the night map, the return through the gate,
  // the way home, the intermission, the third morning and its lunch.
  const std::vector<u16> want = {
      GM_TITLE,        GM_INTRO,    GM_FREE_MOVE, GM_AFTERNOON,    GM_DUNGEON2,     GM_DUNGEON_BACK, GM_MY_ROOM,
      GM_MINIGAME,     GM_MY_ROOM,  GM_FREE_MOVE, GM_DUNGEON,      GM_EPISODE_END,  GM_MORNING,      GM_FREE_MOVE,
      GM_AFTERNOON,    GM_DUNGEON2, GM_DUNGEON_BACK, GM_MY_ROOM,   GM_FREE_MOVE,    GM_DUNGEON_BACK, GM_FOURTH,
      GM_INTERMISSION, GM_MORNING,  GM_FREE_MOVE};
  EXPECT_EQ(modes_of(course), want) << ::testing::PrintToString(course);
  EXPECT_EQ(music.size(), want.size()) << "a part of the run for each mode";
  // The second evening's parcel came through the receive screen and the item get screen.
  for (const char* screen : {"H_MyHouseRecive", "H_ItemGetDraw"})
    EXPECT_NE(std::find_if(course.begin(), course.end(),
                           [&](const std::string& c) { return c.rfind(std::string(screen) + " at 18", 0) == 0; }),
              course.end())
        << screen;
  EXPECT_EQ(ChkGameFlag(841, "story", __LINE__), 1) << "the guild's first parcel sent";
  EXPECT_EQ(roomItems[0], 1);
  EXPECT_EQ(roomItems[1], 1);
  EXPECT_EQ(roomItems[2], 3);
  EXPECT_GT(roomItems[3], 0);
  EXPECT_EQ(questsTaken, 1) << "the guild quest taken on the site";
  // The second afternoon's return from the expedition was told, and the night's return through the gate ended the day.
  EXPECT_EQ(ChkGameFlag(140, "story", __LINE__), 1);
  EXPECT_EQ(GetGeneralGameDataPtr()->day, 2);
  EXPECT_EQ(GetGeneralGameDataPtr()->daypart, 0);
  // The names typed and converted in the name entry.
  EXPECT_STREQ(St_GetName(0x8000), "桜"_sj);
  EXPECT_STREQ(St_Get1StName(0x8000), "けい"_sj);
  EXPECT_EQ(lunchTalk, 1) << "the lunch break's talk";
  // The mail came new and unread, and was read on the PDA's mail page.
  EXPECT_EQ(mailInRoom & 0x7u, 0x5u) << std::hex << mailInRoom;
  EXPECT_EQ(mailAfterPda & 0x7u, 0x3u) << std::hex << mailAfterPda;
  EXPECT_EQ(St_GetPDAWork()->mailNum, 1u);
  // The morning chose the library (flag 130, not 131) and read an emotion (flag 132); the first
  // return from the ruins was told (flag 141).
  EXPECT_EQ(ChkGameFlag(130, "story", __LINE__), 1);
  EXPECT_EQ(ChkGameFlag(131, "story", __LINE__), 0);
  EXPECT_EQ(ChkGameFlag(132, "story", __LINE__), 1);
  EXPECT_EQ(ChkGameFlag(141, "story", __LINE__), 1);
  EXPECT_EQ(lunchDay, 1);

  // The second afternoon's walk: the first day's lent equipment went back, so the hero came with no
  // gun; the box gave the carved key and the kit's gun into the bag, the gun was equipped from it and
  // the lever pulled to its second position, which unlocked the door.
  EXPECT_EQ(gunBeforeBox, ST_NONE) << "no gun before the box";
  EXPECT_EQ(keyBeforeBox, 0);
  EXPECT_EQ(keyAfterBox, 1) << "the carved key from the box";
  EXPECT_EQ(gunInBag, 0) << "the kit's gun in the bag";
  EXPECT_EQ(gunEquipped, 0) << "the gun equipped from the bag";
  EXPECT_EQ(leverPos, 2) << "the lever's second position";
  // The battle, won in the hero's first turn with the gun readied, reloaded and fired at the unhurt
  // enemy in the sight: it ended with the enemy gone, before the enemy or the trap had struck, and the
  // kill gave the kind's experience, raised by the hero's intelligence.
  EXPECT_EQ(hpAtBattle, 130);
  EXPECT_EQ(enemyHpAtSight, EnemyTbl[0].maxHp) << "unhurt before the shot";
  EXPECT_TRUE(battleOver) << "the battle ended with the enemy gone";
  EXPECT_EQ(lowestHp, hpAtBattle) << "won before the enemy's turn";
  EXPECT_EQ(expAfter, expAtBattle + EnemyTbl[0].exp * (St_GetParamInteli(ST_PC_ID) / 3 + 100) / 100)
      << "the kill's experience";
  // The gun holds the reloaded magazine less the shot; the kit's box of rounds gave the reload.
  const ItemTblRow* gunRow = GetItemTblPtr(0);
  ASSERT_TRUE(gunRow && gunRow->kind == ITEM_KIND_GUN);
  const u16 magazine = static_cast<const gun_data_fmt*>(gunRow->detail)->tamaMax;
  EXPECT_EQ(gunAfter, 0);
  EXPECT_EQ(loadedAfter, magazine - 1);
  EXPECT_EQ(roundsAfter, 50 - magazine) << "the rounds left in the bag";
  const GeneralGameData liveDate = *GetGeneralGameDataPtr();

  // The second evening's save went to slot 2 beside the first evening's, which it left as it was.
  ASSERT_EQ(cardAfterSecondSave.size(), 2u);
  EXPECT_EQ(cardAfterSecondSave[0], cardAfterSave.at(0));
  const SlotDate second = date_of(cardAfterSecondSave[1]);
  EXPECT_EQ(second.day, 1);
  EXPECT_EQ(second.part, 1);

  // The evening's save: one slot of the card holds the first evening, with the names.
  ASSERT_EQ(cardAfterSave.size(), 1u);
  const std::vector<std::string> slots = valid_slots(card);
  ASSERT_EQ(slots, cardAfterSecondSave) << "nothing saved after the second evening's save";
  const SlotDate first = date_of(slots[0]);
  EXPECT_EQ(first.day, 0);
  EXPECT_EQ(first.part, 1);
  // Each slot shows its day's date: the second a day after the first; the third morning turned the
  // calendar on by one day more.
  EXPECT_EQ(second.month, first.month);
  EXPECT_EQ(second.mday, first.mday + 1) << "saved on " << int(second.month) << "/" << int(second.mday);
  EXPECT_EQ(liveDate.month, first.month);
  EXPECT_EQ(liveDate.mday, first.mday + 2) << "the first saved on " << int(first.month) << "/" << int(first.mday);
  ASSERT_EQ(H_ReadSaveRecord(reinterpret_cast<const u8*>(slots[0].data()), u32(slots[0].size()), true),
            SAVE_RECORD_OK);
  EXPECT_STREQ(St_GetName(0x8000), "桜"_sj);
  EXPECT_EQ(GetGeneralGameDataPtr()->day, 0);

  // The program started again on the card: tests/story/story_card_second.pad loads slot 2, listed as
  // the second evening with its date, and plays the night's way home and the intermission on to the
  // third morning's lunch.
  Restart();
  Start("tests/story/story_card_second.pad");
  Play(2010);
  GsPicture p = Picture();
  EXPECT_TRUE(golden::compare("story", "story_card_second_slot", p.width, p.height, p.rgba));
  Play(3040);
  const GeneralGameData* g = GetGeneralGameDataPtr();
  EXPECT_TRUE(g->day == 1 && g->daypart == 1 && H_EXEC_GAME_MODE == GM_MY_ROOM) << "the second evening's room";
  EXPECT_EQ(ChkGameFlag(841, "story", __LINE__), 1) << "the parcel was sent before the save";
  EXPECT_EQ(St_GetRoomItemNum(68), 3) << "the parcel's bombs in the room";
  Play(5800);
  const std::vector<u16> wantCard = {GM_TITLE,  GM_MY_ROOM,      GM_FREE_MOVE, GM_DUNGEON_BACK,
                                     GM_FOURTH, GM_INTERMISSION, GM_MORNING,   GM_FREE_MOVE};
  EXPECT_EQ(modes_of(course), wantCard);
  EXPECT_EQ(g->day, 2);
  EXPECT_EQ(g->daypart, 0);
  EXPECT_STREQ(St_GetName(0x8000), "桜"_sj) << "the names came from the card";

  // Every scene, picture and sound the story opened is on the disc, and nothing it met is a
  // placeholder, in the second play either.
  no_bad_lines(printed.substr(firstPrinted));

  // The music sounds wherever its voice record plays, in both plays. In the first it plays in the
  // introduction, the free movement, the dungeon visits (the ruins' music in the walked one too), the
  // room, the mini-game and the intermission; the title and the day's scenes (the mornings, the
  // afternoons, the returns and the fourth scene) ask for none.
  music_sounds(music);
  music_sounds(music_parts(frames));
  std::vector<u16> withMusic;
  for (const MusicPart& m : music)
    if (m.playing) withMusic.push_back(m.mode);
  const std::vector<u16> wantMusic = {GM_INTRO,    GM_FREE_MOVE, GM_DUNGEON2,  GM_MY_ROOM,  GM_MINIGAME,
                                      GM_MY_ROOM,  GM_FREE_MOVE, GM_DUNGEON,   GM_FREE_MOVE, GM_DUNGEON2,
                                      GM_MY_ROOM,  GM_FREE_MOVE, GM_INTERMISSION, GM_FREE_MOVE};
  EXPECT_EQ(withMusic, wantMusic) << "the parts that play music";

  // Two runs give the same text, sound and pictures, in any build: the digests of this one are those
  // kept beside the story, which scripts/story-twice makes from two Release runs.
  const std::string digests = digest_text(Fnv(kFnvStart, printed.data(), printed.size()), soundDigest,
                                          pictureDigest);
  if (const char* to = std::getenv("VOST_STORY_DIGESTS")) {
    std::ofstream f(to, std::ios::binary);
    f << digests;
  }
  EXPECT_EQ(digests, read_whole(std::filesystem::path(VOST_SOURCE_DIR) / "tests/story/story.digest"))
      << "(scripts/story-twice --update keeps a new story's digests)";
}

// The first evening saved by the story's script, then the program started again on that card: the
// title's "続きから" lists the slot with its day and date, loads it and goes on in the room; the night
// map and the night visit follow as in the first play, and its end begins the second morning.
TEST_F(StoryPlay, TheEveningsSaveContinuesAfterAPowerOn) {
  Start("tests/story/story.pad");
  RunTo(9126);
  ASSERT_EQ(valid_slots(card).size(), 1u) << "the evening's save";
  Restart();
  ASSERT_EQ(GetGeneralGameDataPtr()->day, 0);
  EXPECT_STRNE(St_GetName(0x8000), "桜"_sj) << "a new program starts without the save";
  Start("tests/story/story_card.pad");
  const Shot kCardShots[] = {{2000, "story_card_slot"}, {3070, "story_card_room"}};
  for (const Shot& s : kCardShots) {
    Play(s.frame);
    GsPicture p = Picture();
    EXPECT_TRUE(golden::compare("story", s.name, p.width, p.height, p.rgba)) << s.name;
  }
  const GeneralGameData* g = GetGeneralGameDataPtr();
  EXPECT_TRUE(g->day == 0 && g->daypart == 1 && H_EXEC_GAME_MODE == GM_MY_ROOM) << "the first evening's room";
  EXPECT_STREQ(St_GetName(0x8000), "桜"_sj) << "the names came from the card";
  EXPECT_EQ(ChkGameFlag(141, "story", __LINE__), 1) << "the afternoon's return was told";
  Play(5420);
  const std::vector<u16> want = {GM_TITLE, GM_MY_ROOM, GM_FREE_MOVE, GM_DUNGEON, GM_EPISODE_END, GM_MORNING};
  EXPECT_EQ(modes_of(course), want) << ::testing::PrintToString(course);
  EXPECT_EQ(g->day, 1);
  EXPECT_EQ(g->daypart, 0);
  no_bad_lines(printed);
  music_sounds(music_parts(frames));
}

}  // namespace
