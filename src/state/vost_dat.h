// The status store: every value of a play-through lives in one block behind these accessors.
//
// Character ids: 0x8000 the player, 0x8000 | n buddy n (1..26) or emotion row n (0..29), 0..12 battle
// status slots, 13..76 map status slots, 0xFFFF none. Setters clamp at fixed caps instead of failing.
#pragma once
#include "platform/types.h"

constexpr u16 ST_PC_ID = 0x8000;
constexpr u16 ST_NONE = 0xFFFF;

constexpr s32 ST_BATTLE_SLOTS = 13;
constexpr s32 ST_MAP_SLOTS = 64;
constexpr s32 ST_MAP_SLOT_FIRST = 13;
constexpr s32 ST_ITEM_SLOTS = 20;
constexpr s32 ST_BAG_FIRST = 5;
constexpr s32 ST_ROOM_ITEMS = 401;
constexpr s32 ST_GAME_FLAGS = 5024;
constexpr s32 ST_GAME_FLAG_WORDS = 157;
constexpr s32 ST_GAME_COUNTERS = 256;
constexpr s32 ST_RF_PARAMS = 23;
constexpr s32 ST_GETITEM_ENTRIES = 64;
constexpr s32 ST_GETITEM_GENERAL = 58;
constexpr s32 ST_RECIVE_ENTRIES = 64;
constexpr s32 ST_RECIVE_PACKAGES = 6;
constexpr s32 ST_EMOTION_ROWS = 30;
constexpr s32 ST_EMOTIONS = 5;
constexpr s32 ST_LAYOUT_PLACES = 44;
constexpr s32 ST_QST_SLOTS = 6;
constexpr s32 ST_MAIL_QUEUE = 8;
constexpr s32 ST_MAIL_ENTRIES = 255;

// ---- Records of the block ----

struct GetItemEntry {
  u32 used;  // 0 free, 1 used
  u16 item;
  u16 num;
};

struct ReciveEntry {
  u16 used;  // 0 free, 1 or a package's own word
  u16 item[8];
  u16 num[8];
  u16 pack[3];
};

struct ReciveData {
  ReciveEntry zudi[ST_RECIVE_ENTRIES];   // shop purchases
  ReciveEntry list2[ST_RECIVE_ENTRIES];  // emptied by the receive screen; the store never writes it
  ReciveEntry gild[ST_RECIVE_ENTRIES];   // guild rewards
  ReciveEntry master[ST_RECIVE_PACKAGES];
};

struct EtcCharRow {
  s16 kanjo[ST_EMOTIONS];
};

struct RayoutPlace {
  u8 chr[3];  // character numbers, 0xFF empty
  u8 msg[3];  // never written by the layout; read by the free-move screen
};

struct MapStatusSlot {  // TmpCBuff, ids 13..76
  u16 echar;
  u32 maxhp;
  u32 hp;
  u16 dir;
  f32 pos[3];
  u16 lmap;
  u16 gmap;
  u16 x2d;
  u16 y2d;
  u32 radar;
  u32 objid;
  u32 lock;
  u16 info;
  u16 info2;
  u8 infskill;
  s8 infskillval;
  u16 sw;  // low 12 bits position, high 4 bits (signed) forced direction
  u32 exist;
};

struct BattleStatusSlot {  // CBuff, ids 0..12
  u16 echar;
  u32 maxhp;
  s32 hp;
  u32 bad;  // low half one lower status, high half one upper status
  s16 badcnt;
  s16 badcnt2;
  u16 ap;
  u16 dir;
  f32 pos[3];
  u16 lmap;
  u16 gmap;  // slot 0: 1..135 on a dungeon map, 0 elsewhere
  u16 x2d;
  u16 y2d;
  u16 flags;  // bit 0 exists, bit 1 active
};

struct ItemSlot {
  u16 id;
  u16 num;
};

// An item slot's copy of its item's detail record (loaded rounds, armour points travel with it).
struct ItemData {
  alignas(8) u8 raw[256];
};

struct PcStatus {
  char firstName[32];
  char name[32];
  char rubiFirstName[32];
  char rubiName[32];
  u8 barthMonth;
  u8 barthDay;
  u8 sex;
  u8 dominics;
  u8 height;
  u8 weight;
  u8 blood;
  u8 eye;
  s32 exp;
  s16 power;
  s16 inteli;
  s32 hp;
  s16 mp;
  s16 insight;
  s16 intuition;
  s16 quick;
  s8 skill[16];
  ItemSlot item[ST_ITEM_SLOTS];
  ItemData itemData[ST_ITEM_SLOTS];
  u16 roomItem[ST_ROOM_ITEMS];
  s16 bonus;
  s16 skillBonus;
  s16 batteryMax;
  s16 battery;
  u16 buddy[2];
  s16 buddySkillCount[2];
  s32 mony;
  u16 tokui;
  u16 bukatu;
  s16 hpStep;
  s16 wareStep;
  s16 addStep[3][15];  // codes 41, 42, 43; index equipment slot * 3 + code number
};

struct QstWork {
  u16 type;
  s16 no;  // in use while above 0
  u16 client;
  u16 sentence[4];
  u16 item;   // requested item, 0xFFFF none
  u16 value;  // spare, left 0 by generation
  u16 word[3];
  s32 reward;
  u32 bits;  // 0x1 requested item obtained, 0x2 well found
  // The placement cell, copied in one go from the placement table.
  s16 gmap;
  s16 lmap;
  s16 x;
  s16 y;
  s16 dir;
  s16 enemy;   // target enemy kind of a kill quest
  u32 target;  // slot + 200 while the target stands in the current room
};

struct RankEntry {
  u16 id;  // 0x8000 the player's team, else a rival's number
  u16 buddy[2];
  u32 point;
};

struct GldWork {
  RankEntry now;
  RankEntry team[10];
  RankEntry total[10];
  u32 runPoint;
  s16 teamNum;
  s16 bestPlace;
  s16 runCount;
  s16 qstNum;
  s16 qstCounter;
  s16 gift[10];
  s16 trust[10];
};

struct PDAContWork {
  u32 flags;  // 0x1 obtained, 0x2 read, 0x4 new, 0x8 deleted
  u8 page[2];
  u8 month;
  u8 day;
};

struct PDAConfigWork {
  s16 volumeEffect;
  s16 volumeBGM;
  s16 kanjyoSpeed;
  s16 cameraEffect2walk;
  s16 vibration;
  s16 soundSystem;
  s16 messageIcon;
  s16 voiceNavi;
  s16 arrivalMelody;
  u16 melodyNum;
  u32 melodyMask;
  u16 melodyList[20];
};

constexpr s32 PDA_DIC_ENTRIES = 64 + 32 + 32 + 32 + 16 + 32 + 32 + 32 + 16 + 8;
constexpr s32 PDA_ENEMY_ENTRIES = 19 + 15 + 16;
constexpr s32 PDA_MEMO_ENTRIES = 14;
constexpr s32 PDA_MEMOS = 26;
constexpr s32 PDA_HELP_ENTRIES = 32 * 3;

struct PDAWork {
  PDAContWork mail[ST_MAIL_ENTRIES];
  u32 mailOrder[ST_MAIL_ENTRIES];  // newest first
  u32 mailNum;
  u32 mailRecv;
  PDAContWork dic[PDA_DIC_ENTRIES];
  u32 dicCnt[2];
  PDAContWork enemy[PDA_ENEMY_ENTRIES];
  u32 enemyCnt[2];
  PDAContWork memo[PDA_MEMO_ENTRIES];
  s16 memoStat[PDA_MEMOS];
  u32 memoWord[PDA_MEMOS];
  u32 memoNum;
  u32 memoNum0;
  PDAContWork help[PDA_HELP_ENTRIES];
  u32 helpCnt[2];
  PDAConfigWork config;
  u32 announce;
};

struct MailDatWork {
  s32 no;      // -1 free
  s32 frames;  // frames left until it arrives
};

struct GeneralGameData {
  s16 day;
  s16 daypart;
  s16 layoutDay;
  s16 layoutPart;
  u8 month;
  u8 mday;
  u16 scnHi;
  u16 scnLo;
  QstWork qst[ST_QST_SLOTS];
  GldWork gld;
  u32 tradeNum;
  u32 storeNum;
  PDAWork pda;
  MailDatWork mail[ST_MAIL_QUEUE];
  s8 spMatter;
  s8 spCount[48];
  u32 playTime;
};

// The whole block, in the order of its areas.
struct StBuffFmt {
  s16 _rf_to_vost[ST_RF_PARAMS];
  GetItemEntry _GetItemBuff2[ST_GETITEM_ENTRIES];
  GetItemEntry _GetItemBuff[ST_GETITEM_ENTRIES];
  ReciveData _ReciveData;
  EtcCharRow _EtcChar[ST_EMOTION_ROWS];
  RayoutPlace _RayoutTbl[ST_LAYOUT_PLACES];
  u32 _GameCounter[ST_GAME_COUNTERS];
  u32 _GameFlag[ST_GAME_FLAG_WORDS];
  MapStatusSlot TmpCBuff[ST_MAP_SLOTS];
  BattleStatusSlot CBuff[ST_BATTLE_SLOTS];
  PcStatus pc_status;
  GeneralGameData general_game_data;
};

// The block itself. Only the store's own units and the save/load screen address it directly.
extern StBuffFmt StBuff;
// The counter compare register, outside the block.
extern u32 _GameFlgZ;
extern u32 _GameFlgC;

// ---- New game (status store layout) ----
void Init_StBuff();
GeneralGameData* GetGeneralGameDataPtr();

// ---- Flags, counters, mini-game hand-over ----
void SetGameFlag(u16 flag, const char* file, s32 line);
void ClrGameFlag(u16 flag, const char* file, s32 line);
s32 ChkGameFlag(u16 flag, const char* file, s32 line);
void SetGameCounter(u16 counter, s32 value);
s32 GetGameCounter(u16 counter);
void IncGameCounter(u16 counter);
void DecGameCounter(u16 counter);
void CmpGameCounter(u16 counter, s32 value);
s32 GameCountEQ();
s32 GameCountNE();
s32 GameCountGT();
s32 GameCountLT();
s32 GameCountCC();
s32 GameCountCS();
void ClrRF2VOSTpara();
s32 GetRF2VOSTpara(s32 index);
void SetRF2VOSTpara(s32 index, s32 value);
void AddRF2VOSTpara(s32 index, s32 amount);

// ---- Character status slots, bad status, names ----
u16 St_GetECharId(u16 id);
void St_SetECharId(u16 id, u16 echar);
s32 St_GetMaxHp(u16 id);
void St_SetMaxHp(u16 id, s32 value);
s32 St_GetHp(u16 id);
void St_SetHp(u16 id, s32 value);
s32 St_GetExist(u16 id);
void St_SetExist(u16 id, u32 value);
u16 St_GetLocalMapId(u16 id);
void St_SetLocalMapId(u16 id, u16 value);
u16 St_GetGlobalMapId(u16 id);
void St_SetGlobalMapId(u16 id, u16 value);
u16 St_Get2D_X(u16 id);
u16 St_Get2D_Y(u16 id);
void St_Set2D_X(u16 id, u16 value);
void St_Set2D_Y(u16 id, u16 value);
u16 St_GetDir(u16 id);
void St_SetDir(u16 id, u16 value);
void St_GetPos(u16 id, f32* pos);
void St_SetPos(u16 id, const f32* pos);

u32 St_GetBadStatus(u16 id);
void St_SetBadStatus(u16 id, u32 status);
s16 St_GetBadStatusCnt(u16 id);
void St_SetBadStatusCnt(u16 id, s16 value);
s16 St_GetBadStatusCnt2(u16 id);
void St_SetBadStatusCnt2(u16 id, s16 value);
s32 St_SetBadStatusOverWrite(u16 id, u32 bit);
void St_BadStatusLoop(u16 id);
u16 StGetNowAP(u16 id);
void StSetNowAP(u16 id, u16 value);
s32 St_GetActive(u16 id);
void St_SetActive(u16 id, s32 on);
// The protection code of a bad-status bit (0 none), shared by the status store and the combat rules.
s32 St_BadStatusProtectCode(u32 bit);

u32 St_GetRadarVisible(u16 id);
void St_SetRadarVisible(u16 id, u32 value);
u32 St_GetObjectId(u16 id);
void St_SetObjectId(u16 id, u32 value);
u32 St_GetLockStat(u16 id);
void St_SetLockStat(u16 id, u32 value);
u16 St_GetInfoId(u16 id);
void St_SetInfoId(u16 id, u16 value);
u16 St_GetInfoId2(u16 id);
void St_SetInfoId2(u16 id, u16 value);
u8 St_GetInfSkillId(u16 id);
void St_SetInfoSkillId(u16 id, u8 value);
s8 St_GetInfSkillVal(u16 id);
void St_SetInfoSkillVal(u16 id, s8 value);
u16 St_GetSwitchPos(u16 id);
void St_SetSwitchPos(u16 id, u16 pos);
s16 St_GetSwitchForceDir(u16 id);
void St_SetSwitchForceDir(u16 id, s16 dir);
void St_ClearTmpCbuf(u16 id);

char* St_Get1StName(u16 id);
char* St_GetName(u16 id);
char* St_GetRubi1StName(u16 id);
char* St_GetRubiName(u16 id);
s32 St_Set1StName(u16 id, const char* text);
s32 St_SetName(u16 id, const char* text);
s32 St_SetRubi1StName(u16 id, const char* text);
s32 St_SetRubiName(u16 id, const char* text);
char* GetPlayer1StName();
char* GetPlayerName();

const char* St_GetCallPcName(u16 buddy, s32 table);
s32 ReCallPcNameRank(u16 buddy, s32 table);
const char* St_AppointNumCallPcName(u16 buddy, s32 rank, s32 table);

// ---- Profile, party, level, experience, parameters ----
u8 St_GetBarthMonth(u16 id);
void St_SetBarthMonth(u16 id, u8 v);
u8 St_GetBarthDay(u16 id);
void St_SetBarthDay(u16 id, u8 v);
u8 St_GetSex(u16 id);
void St_SetSex(u16 id, u8 v);
u8 St_GetDominics(u16 id);
void St_SetDominics(u16 id, u8 v);
u8 St_GetHeight(u16 id);
s32 St_SetHeight(u16 id, u8 v);
u8 St_GetWeight(u16 id);
void St_SetWeight(u16 id, u8 v);
u8 St_GetBlood(u16 id);
void St_SetBlood(u16 id, u8 v);
u16 St_GetTokui(u16 id);
void St_SetTokui(u16 id, u16 v);
u16 St_GetBukatu(u16 id);
void St_SetBukatu(u16 id, u16 v);
u8 St_GetLeftEye(u16 id);
void St_SetLeftEye(u16 id, u8 v);
void St_SetReftEye(u16 id, u8 v);
const char* St_GetNote(u16 id);

u16 St_GetBuddy(u16 id, s32 slot);
void St_SetBuddy(u16 id, s32 slot, u16 buddy);
s16 St_GetBuddySkillCount(u16 id, s32 slot);
void St_SetBuddySkillCount(u16 id, s32 slot, s16 count);
s32 St_GetBuddySkillLv(u16 id, s32 emotion);
s16 St_GetBonus(u16 id);
void St_SetBonus(u16 id, s16 v);
s16 St_GetSkillBonus(u16 id);
void St_SetSkillBonus(u16 id, s16 v);
s32 St_GetExp(u16 id);
void St_SetExp(u16 id, s32 exp);
s32 St_GetLv(u16 id);
s32 St_GetLv2(s32 exp);
u32 St_GetLvupExp(s32 level);
s32 St_GetPcNowMaxAp();
void St_dng_walk_skill(s32 mode);

// By number: body parameters 1..7, academic parameters 1..16.
s32 St_GetParam(u16 id, s32 number);
s32 St_GetRealParam(u16 id, s32 number);
void St_SetParam(u16 id, s32 number, s32 value);
s32 St_GetSkillParam(u16 id, s32 number);
s32 St_GetRealSkillParam(u16 id, s32 number);
void St_SetSkillParam(u16 id, s32 number, s32 value);

#define ST_PARAM_ACCESSORS(Name) \
  s32 St_GetRealParam##Name(u16 id); \
  s32 St_GetParam##Name(u16 id); \
  void St_SetParam##Name(u16 id, s32 value);
ST_PARAM_ACCESSORS(Power)
ST_PARAM_ACCESSORS(Inteli)
ST_PARAM_ACCESSORS(Hp)
ST_PARAM_ACCESSORS(Mp)
ST_PARAM_ACCESSORS(Insight)
ST_PARAM_ACCESSORS(Intuition)
ST_PARAM_ACCESSORS(Quick)
ST_PARAM_ACCESSORS(Japanese)
ST_PARAM_ACCESSORS(Mathematical)
ST_PARAM_ACCESSORS(Physical)
ST_PARAM_ACCESSORS(History)
ST_PARAM_ACCESSORS(Earth)
ST_PARAM_ACCESSORS(NE)
ST_PARAM_ACCESSORS(Biology)
ST_PARAM_ACCESSORS(Chemistry)
ST_PARAM_ACCESSORS(English)
ST_PARAM_ACCESSORS(Gymnastics)
ST_PARAM_ACCESSORS(Insurance)
ST_PARAM_ACCESSORS(Technology)
ST_PARAM_ACCESSORS(Preparation)
ST_PARAM_ACCESSORS(Music)
ST_PARAM_ACCESSORS(FineArt)
ST_PARAM_ACCESSORS(Theory)
#undef ST_PARAM_ACCESSORS

// ---- Items, equipment, storage, battery, ammunition ----
struct ItemTblRow;
const ItemTblRow* GetItemTblPtr(u16 item);
const char* GetItemName(u16 item);
const char* GetItemSetumei(u16 item);
s16 GetItemAddParam(u16 item, s32 number);
s32 ChkEquipItemAddParam(s16 code);
u16 St_GetItemId(s32 slot);
void St_SetItemId(s32 slot, u16 item);
u16 St_GetItemNum(s32 slot);
void St_SetItemNum(s32 slot, u16 num);
ItemData* St_GetItemData(s32 slot);
u16 St_GetNumItem(u16 item, s32 first, s32 end);
u16 St_GetNumCarryItem(u16 item);
u16 St_GetNumEquipItem(u16 item);
s32 St_DecCarryItem(u16 item);
s32 St_DecEquipItem(u16 item);
s32 H_SetItemToBag(u16 item, u16 num);
u16 St_GetRoomItemNum(u16 item);
const ItemTblRow* St_SetRoomItemNum(u16 item, s32 num);
s16 St_GetBatteryMax(u16 id);
void St_SetBatteryMax(u16 id, s16 v);
s16 St_GetBattery(u16 id);
void St_SetBattery(u16 id, s16 v);
s32 St_GetMaxTamaNumBag(s32 slot);
s32 St_GetNowTamaNumBag(s32 slot);
s32 St_GetAllTamaNumBag(s32 slot);
// Copies the item's detail record into the slot's item record (nothing for an item without one).
void St_CopyItemData(s32 slot, u16 item);

// ---- Quests, guild, ranking, trades, store ----
QstWork* GetQstWork(s32 slot);
void InitQstWork();
s32 ChkSetQstWork(s32 slot);
s32 SetQstWork(s32 slot, const QstWork* record);
s32 DelQstWork(s32 position);
void SetQstWork_Random();
void SetGetItemQstWork(s32 slot);
void ClrGetItemQstWork(s32 slot);
s32 ChkGetItemQstWork(s32 slot);
void SetGetWellQstWork(s32 slot);
s32 ChkGetWellQstWork(s32 slot);
GldWork* GetGldWork();
GldWork* GetRankWork();
GldWork* GetRankPWork();
RankEntry* GetRankTotalWork(s32 place);
void InitGldWork();
void SetRankWork();
void UpdateRankWork();
void MakeRankData();
void InitTrdWork();
u32 GetTradeNum();
void AddTradeNum();
void InitStoWork();
void AddStoreNum();

// ---- PDA data, configuration, mail queue ----
PDAContWork* AddrPDAWork();
PDAContWork* AddrPDAMailWork();
PDAContWork* AddrPDADicWork();
PDAContWork* AddrPDAEnemyWork();
PDAContWork* AddrPDAMemoWork();
PDAContWork* AddrPDAHelpWork();
PDAConfigWork* AddrPDAConfigWork();
PDAWork* St_GetPDAWork();
PDAContWork* AddrPDAContWork(s32 kind, s32 list, s32 index);
s32 SetPDAContWork_Get(s32 kind, s32 list, s32 index);
s32 SetPDAContWork_GetMemo(s32 memo, s32 flag);
s32 SetPDAContWork_GetWord(s32 list, s32 index);
void GetPDAConfigWork(PDAConfigWork* out);
void SetPDAConfigWork(const PDAConfigWork* in);
void SetPDAConfigWorkDefault(PDAConfigWork* config);
s16 GetPDAConfig_volumeEffect();
s16 GetPDAConfig_volumeBGM();
s16 GetPDAConfig_kanjyoSpeed();
s16 GetPDAConfig_cameraEffect2walk();
s16 GetPDAConfig_vibration();
s16 GetPDAConfig_soundSystem();
s16 GetPDAConfig_messageIcon();
s16 GetPDAConfig_voiceNavi();
s16 GetPDAConfig_arrivalMelody();
void InitPDAWork();
MailDatWork* AddrMailDatWork(s32 slot);
void InitMailWork();

// ---- Emotions, relations, free-move layout ----
s16 St_GetEtcCharKanjo(u16 id, s32 emotion);
void St_SetEtcCharKanjo(u16 id, s32 emotion, s32 value);
s32 St_KanjoLevel(s32 value);
s32 St_GetEtcCharAisho(u16 a, u16 b);
const char* St_GetEtcCharAishoMsg(u16 a, u16 b);
void Set_AdvRayout();
void St_GetAdvPosChar(s32 place, u8* out);
void St_GetAdvPosMsg(s32 place, u8* out);

// ---- Combat rules ----
s16 GetDmgEnemytoPC(s8 dir, u16 attack, u32 attackerStatus, s16 enemyType, u32 targetStatus);
s16 GetDmgPCtoEnemy(s8 dir, u16 weaponKind, u16 record, u16 enemyKind, u32 targetStatus, u32 attackerStatus,
                    s32* attr);
s32 ChkBadStatusPCtoEnemy(s8 dir, u16 weaponKind, u16 record, u16 enemyKind);
s32 ChkBadStatusEnemytoPC(s8 dir, u16 enemyKind, u16 attackNo);
s32 EnagyDrain();
s32 CheckEquipItem_Action(s16 code);
s32 GetEquipItemIndex_CureHpItem0();
s32 CheckEquipWare();
u16 GetWareDefenceRate();
u16 GetWareDefencePoint();
void SubWareDefencePoint(u16 amount);
s32 St_GetJumpLength();

// ---- Home deliveries, money, get-item buffers ----
ReciveData* St_GetReciveBuffPtr();
s32 St_SetZUDIReciveItem(u16 item, u16 num);
s32 St_SetGildReciveItem(u16 item, u16 num);
s32 St_SetMasterReciveItem(const u16* record);
s32 St_GetPcMony(u16 id);
void St_SetPcMony(u16 id, s32 value);
s32* St_GetPcMonyPtr(u16 id);
void SetGetItemBuff(u16 item, u16 num);
void SetGetItemBuff2(u16 item, u16 num);
void SetGetItemBuffQuest(u16 item, u16 num);
s32 GetItemBuff2toBuff();
GetItemEntry* GetPtrGetItemBuff(s32 entry);
GetItemEntry* GetPtrGetItemBuff2(s32 entry);
