// The status block, the new-game reset, game flags and counters, the mini-game hand-over values,
// home deliveries, money and the get-item buffers.
#include "state/vost_dat.h"

#include <cstring>

#include "adventure/pending.h"
#include "core/pending.h"
#include "minigame/pending.h"
#include "state/st_tbl.h"

// Holds the play-through in one static block and changes it through small accessors that check
// each number or index against its table before touching memory. Init_StBuff rebuilds the starting
// state, clearing areas first and then writing the values that must not be zero. Deliveries and
// obtained items go into fixed arrays where a zero used word marks a free entry and the first free
// one is taken. CmpGameCounter leaves its result in two globals outside the block, which the
// GameCount tests read until the next compare.
StBuffFmt StBuff;
u32 _GameFlgZ;
u32 _GameFlgC;

namespace {
constexpr s32 MONY_MAX = 999999999;
}

GeneralGameData* GetGeneralGameDataPtr() { return &StBuff.general_game_data; }

void Init_StBuff() {
  StBuffFmt& s = StBuff;
  std::memset(&s.pc_status, 0, sizeof s.pc_status);
  std::memset(s._GameFlag, 0, sizeof s._GameFlag);
  std::memset(s._GameCounter, 0, sizeof s._GameCounter);
  std::memset(s.CBuff, 0, sizeof s.CBuff);
  std::memset(s.TmpCBuff, 0, sizeof s.TmpCBuff);
  std::memset(&s._ReciveData, 0, sizeof s._ReciveData);
  std::memset(&rf_sa, 0, sizeof rf_sa);

  // Clearing used is enough to free an entry; the old item and num stay behind until the entry is
  // filled again.
  for (s32 i = 0; i < ST_GETITEM_ENTRIES; ++i) {
    s._GetItemBuff[i].used = 0;
    s._GetItemBuff2[i].used = 0;
  }
  // The memset left item id 0, which is a real item, so unused positions need ST_NONE to read as
  // empty.
  ReciveData& r = s._ReciveData;
  for (s32 i = 0; i < ST_RECIVE_ENTRIES; ++i)
    for (s32 k = 0; k < 8; ++k) r.zudi[i].item[k] = r.list2[i].item[k] = r.gild[i].item[k] = ST_NONE;
  for (s32 i = 0; i < ST_RECIVE_PACKAGES; ++i)
    for (s32 k = 0; k < 8; ++k) r.master[i].item[k] = ST_NONE;

  GeneralGameData& g = s.general_game_data;
  g.layoutDay = -1;
  g.layoutPart = -1;
  g.playTime = 0;

  // Ids run from 0x8000 to 0x801D, one for each row of the starting table; row 0 falls on the
  // player's own id.
  for (s32 c = 0; c < ST_EMOTION_ROWS; ++c)
    for (s32 e = 0; e < ST_EMOTIONS; ++e) St_SetEtcCharKanjo(u16(ST_PC_ID | c), e, _InitKanjoTbl[c][e]);
  for (u16 id = 0; id < 300; ++id) St_SetRoomItemNum(id, 0);
  // This has to follow the clearing of pc_status, because a zeroed slot would name item 0 instead
  // of no item.
  for (s32 slot = 0; slot < ST_ITEM_SLOTS; ++slot) St_SetItemId(slot, ST_NONE);
  s.pc_status.buddy[0] = s.pc_status.buddy[1] = ST_NONE;

  PcStatus& pc = s.pc_status;
  pc.power = pc.inteli = 10;
  pc.hp = 10;
  pc.mp = pc.insight = pc.intuition = pc.quick = 10;
  // These hit points belong to battle slot 0 and are separate from the body parameter pc.hp, which
  // starts at 10.
  s.CBuff[0].maxhp = 100;
  s.CBuff[0].hp = 100;
  St_SetPcMony(ST_PC_ID, 30000);

  InitQstWork();
  SetQstWork_Random();
  InitGldWork();
  MakeRankData();
  InitTrdWork();
  InitStoWork();
  InitPDAWork();
  InitMailWork();
  InitPlayerSpMatter();

  // The date is written last, so the set-up calls above run before month and mday hold their
  // starting values.
  g.month = 9;
  g.mday = 9;
}

// ---- Game flags ----
// Flag and counter numbers come from scripts; numbers outside the tables are ignored (and read 0)
// instead of reaching the words after the tables.

void SetGameFlag(u16 flag, const char*, s32) {
  if (flag >= ST_GAME_FLAGS) return;
  // Flag 70 is bit 6 of word 2; the highest flag, 5023, is bit 31 of word 156.
  StBuff._GameFlag[flag / 32] |= 1u << (flag % 32);
}

void ClrGameFlag(u16 flag, const char*, s32) {
  if (flag >= ST_GAME_FLAGS) return;
  StBuff._GameFlag[flag / 32] &= ~(1u << (flag % 32));
}

s32 ChkGameFlag(u16 flag, const char*, s32) {
  if (flag >= ST_GAME_FLAGS) return 0;
  return (StBuff._GameFlag[flag / 32] >> (flag % 32)) & 1u;
}

// ---- Game counters and the compare register ----

void SetGameCounter(u16 counter, s32 value) {
  if (counter < ST_GAME_COUNTERS) StBuff._GameCounter[counter] = u32(value);
}

s32 GetGameCounter(u16 counter) { return counter < ST_GAME_COUNTERS ? s32(StBuff._GameCounter[counter]) : 0; }

void IncGameCounter(u16 counter) {
  if (counter < ST_GAME_COUNTERS) StBuff._GameCounter[counter] += 1u;
}

void DecGameCounter(u16 counter) {
  // The count is unsigned and wraps, so lowering 0 stores 0xFFFFFFFF, which GetGameCounter returns
  // as -1.
  if (counter < ST_GAME_COUNTERS) StBuff._GameCounter[counter] -= 1u;
}

// The comparison is signed, and a counter number outside the table compares as 0. Counter 5
// against value 3 gives Z = 0 and C = 1.
void CmpGameCounter(u16 counter, s32 value) {
  s32 c = GetGameCounter(counter);
  if (c == value) {
    _GameFlgZ = 1;
    _GameFlgC = 0;
  } else {
    _GameFlgZ = 0;
    _GameFlgC = c > value ? 1 : 0;
  }
}

s32 GameCountEQ() { return _GameFlgZ ? 1 : 0; }
s32 GameCountNE() { return _GameFlgZ ? 0 : 1; }
s32 GameCountGT() { return !_GameFlgZ && _GameFlgC ? 1 : 0; }
s32 GameCountLT() { return !_GameFlgZ && !_GameFlgC ? 1 : 0; }
// With C set only for "greater", CC means greater or equal and CS means less or equal.
s32 GameCountCC() { return _GameFlgZ || _GameFlgC ? 1 : 0; }
s32 GameCountCS() { return _GameFlgZ || !_GameFlgC ? 1 : 0; }

// ---- Mini-game hand-over values ----

void ClrRF2VOSTpara() { std::memset(StBuff._rf_to_vost, 0, sizeof StBuff._rf_to_vost); }

s32 GetRF2VOSTpara(s32 index) {
  if (index < 0 || index >= ST_RF_PARAMS) return 0;
  return StBuff._rf_to_vost[index];
}

void SetRF2VOSTpara(s32 index, s32 value) {
  if (index < 0 || index >= ST_RF_PARAMS) return;
  // Only the low 16 bits are kept, not a clamped value: 70000 is stored as 4464.
  StBuff._rf_to_vost[index] = s16(u16(u32(value)));
}

void AddRF2VOSTpara(s32 index, s32 amount) {
  if (index < 0 || index >= ST_RF_PARAMS) return;
  // The sum wraps at 16 bits, so 32767 plus 1 becomes -32768.
  StBuff._rf_to_vost[index] = s16(u16(u32(StBuff._rf_to_vost[index]) + u32(amount)));
}

// ---- Home deliveries ----

ReciveData* St_GetReciveBuffPtr() { return &StBuff._ReciveData; }

namespace {

// Fills only the first of the entry's eight positions and leaves the others as they are. Returns
// 0, storing nothing, when all 64 entries are used.
s32 put_delivery(ReciveEntry* list, u16 item, u16 num) {
  for (s32 i = 0; i < ST_RECIVE_ENTRIES; ++i) {
    if (list[i].used != 0) continue;
    list[i].used = 1;
    list[i].item[0] = item;
    list[i].num[0] = num;
    return 1;
  }
  return 0;
}

}  // namespace

s32 St_SetZUDIReciveItem(u16 item, u16 num) { return put_delivery(StBuff._ReciveData.zudi, item, num); }
s32 St_SetGildReciveItem(u16 item, u16 num) { return put_delivery(StBuff._ReciveData.gild, item, num); }

// The record must hold at least 20 words: the used word, eight item ids, eight words skipped here,
// then three pack words. Each item counts as one piece.
s32 St_SetMasterReciveItem(const u16* record) {
  if (!record) return 0;
  for (s32 i = 0; i < ST_RECIVE_PACKAGES; ++i) {
    ReciveEntry& e = StBuff._ReciveData.master[i];
    if (e.used != 0) continue;
    // The package's own word doubles as the used mark, so it must not be 0 or the next package
    // would overwrite this entry.
    e.used = record[0];
    for (s32 k = 0; k < 8; ++k) {
      e.item[k] = record[1 + k];
      e.num[k] = 1;
    }
    e.pack[0] = record[17];
    e.pack[1] = record[18];
    e.pack[2] = record[19];
    return 1;
  }
  return 0;
}

// ---- Money ----

s32 St_GetPcMony(u16 id) { return id == ST_PC_ID ? StBuff.pc_status.mony : 0; }

void St_SetPcMony(u16 id, s32 value) {
  if (id != ST_PC_ID) return;
  // Only the upper end is limited; a negative value is stored unchanged.
  StBuff.pc_status.mony = value >= 1000000000 ? MONY_MAX : value;
}

// Writes through this pointer bypass the cap in St_SetPcMony.
s32* St_GetPcMonyPtr(u16 id) { return id == ST_PC_ID ? &StBuff.pc_status.mony : nullptr; }

// ---- Get-item buffers ----

namespace {

// Takes the first free entry in [first, end). When there is none the item is dropped, and the
// caller is not told.
void put_get_item(GetItemEntry* buf, s32 first, s32 end, u16 item, u16 num) {
  for (s32 i = first; i < end; ++i) {
    if (buf[i].used) continue;
    buf[i].used = 1;
    buf[i].item = item;
    buf[i].num = num;
    return;
  }
}

}  // namespace

void SetGetItemBuff(u16 item, u16 num) { put_get_item(StBuff._GetItemBuff, 0, ST_GETITEM_ENTRIES, item, num); }
void SetGetItemBuff2(u16 item, u16 num) { put_get_item(StBuff._GetItemBuff2, 0, ST_GETITEM_GENERAL, item, num); }
// Entries 58 to 63 are kept for this call, so items from SetGetItemBuff2 cannot use up their room.
void SetGetItemBuffQuest(u16 item, u16 num) {
  put_get_item(StBuff._GetItemBuff2, ST_GETITEM_GENERAL, ST_GETITEM_ENTRIES, item, num);
}

// Packs the used entries to the front of the first buffer, overwriting what was there: entries 0,
// 3 and 58 land in 0, 1 and 2, and the result is 3. Entries of the first buffer from that count on
// are not touched.
s32 GetItemBuff2toBuff() {
  s32 moved = 0;
  for (s32 i = 0; i < ST_GETITEM_ENTRIES; ++i) {
    GetItemEntry& src = StBuff._GetItemBuff2[i];
    if (!src.used) continue;
    StBuff._GetItemBuff[moved] = src;
    StBuff._GetItemBuff[moved].used = 1;
    src.used = 0;
    ++moved;
  }
  return moved;
}

GetItemEntry* GetPtrGetItemBuff(s32 entry) {
  return entry >= 0 && entry < ST_GETITEM_ENTRIES ? &StBuff._GetItemBuff[entry] : nullptr;
}
GetItemEntry* GetPtrGetItemBuff2(s32 entry) {
  return entry >= 0 && entry < ST_GETITEM_ENTRIES ? &StBuff._GetItemBuff2[entry] : nullptr;
}
