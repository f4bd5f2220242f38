// Feeds arbitrary bytes to the save-record loader as a slot file would hand them over: once as they
// are, and once sized to a record with the version and checksum made right, so the field-by-field
// reader and the store's accessors after it are reached too. The record sits in a buffer of exactly
// its size, so a read past its end is caught. The player's and the calendar's areas lie past the
// first 15 KB of the body: give -max_len a record's size and a saved record as a seed to reach them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "adventure/y_advmes.h"
#include "battle/pending.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "engine/plugins/pending.h"
#include "items/h_item.h"
#include "items/pending.h"
#include "pda/m_pda.h"
#include "pda/m_qst.h"
#include "pda/m_qstdtl.h"
#include "pda/pda_calls.h"
#include "state/h_gmseq.h"
#include "state/h_memcrd_draw.h"
#include "state/h_recive.h"
#include "state/vost_dat.h"

namespace {

u32 crc32(const u8* p, size_t n) {
  u32 c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}
void put32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

// The store's functions of the loaded values that the screens, scenes and rules call, none of them
// needing a console: derived values, the names in text, the step and turn rules, the ranking, the
// layout of the grounds, the quest and mail lists and the deliveries.
volatile s64 g_sink;

void reach_the_store() {
  s64 sink = 0;
  sink += St_GetLv(ST_PC_ID) + St_GetExp(ST_PC_ID) + St_GetMaxHp(0) + St_GetPcNowMaxAp() + St_GetJumpLength();
  for (s32 n = 1; n <= 7; ++n) sink += St_GetParam(ST_PC_ID, n) + St_GetRealParam(ST_PC_ID, n);
  for (s32 n = 1; n <= 16; ++n) sink += St_GetSkillParam(ST_PC_ID, n);
  for (s32 slot = 0; slot < ST_ITEM_SLOTS; ++slot) {
    sink += St_GetMaxTamaNumBag(slot) + St_GetNowTamaNumBag(slot) + St_GetAllTamaNumBag(slot);
    sink += s64(std::strlen(GetItemName(St_GetItemId(slot)))) + s64(std::strlen(GetItemSetumei(St_GetItemId(slot))));
  }
  sink += GetWareDefenceRate() + GetWareDefencePoint() + CheckEquipWare() + EnagyDrain();
  for (s32 k = 0; k < 2; ++k) {
    const u16 b = St_GetBuddy(ST_PC_ID, k);
    sink += St_GetBuddySkillLv(b, 1) + St_GetEtcCharAisho(b, ST_PC_ID | 1);
    if (const char* t = St_GetEtcCharAishoMsg(b, ST_PC_ID)) sink += s64(std::strlen(t));
  }
  for (u16 c = 1; c <= 30; ++c)
    for (s32 t = 0; t < 3; ++t)
      if (const char* name = St_GetCallPcName(u16(ST_PC_ID | c), t)) sink += s64(std::strlen(name));
  if (const char* note = St_GetNote(ST_PC_ID)) sink += s64(std::strlen(note));
  sink += s64(std::strlen(ReFontChangeCode(3, "pmyhpnyhpm1pn1pmpnpx")));
  sink += GetDmgEnemytoPC(2, 0, 0x8u, 5, St_GetBadStatus(0)) +
          GetDmgPCtoEnemy(1, 0, 0, 0, St_GetBadStatus(1), St_GetBadStatus(0), nullptr);
  for (u16 id = 0; id < ST_BATTLE_SLOTS; ++id) St_BadStatusLoop(id);
  St_dng_walk_skill(0);
  St_dng_walk_skill(1);
  sink += H_GetNumRevice() + GetItemBuff2toBuff();
  SetGetItemQstWork(0);
  sink += DelQstWork(0);
  UpdateRankWork();
  Set_AdvRayout();
  for (s32 place = 0; place < ST_LAYOUT_PLACES; ++place) {
    u8 c[3], m[9];
    St_GetAdvPosChar(place, c);
    St_GetAdvPosMsg(place, m);
    sink += c[0] + m[0];
  }
  // The arrival voice of a mail wants the sound system; the lists are reached without it.
  St_GetPDAWork()->announce = 0;
  for (s32 f = 0; f < 20; ++f) CntMailWork();
  // Quests offered on the loaded day, to the loaded ranking place and accepted quests, and deleting
  // whatever the loaded mail list holds.
  {
    ProcessRecord proc{};
    QstGenWork gen{};
    proc.data = &gen;
    gen.rankLimit = s16(GetGldWork()->bestPlace + 1);
    M_QuestGeneration_init(&proc);
    M_QuestGeneration(&proc);
    for (s32 i = 0; i < gen.qstNum; ++i) {
      const QstWork& q = gen.qst[i];
      for (s32 k = 0; k < 4; ++k)
        if (const char* t = GetQstSent(q.client, k, q.sentence[k])) sink += s64(std::strlen(t));
      for (s32 c = 0; c < 3; ++c)
        if (const char* t = GetQstWord_word(c, q.word[c])) sink += s64(std::strlen(t));
    }
    gen.sel = 0;
    M_QuestGeneration_sort(&proc);
    for (s32 s = 0; s < ST_QST_SLOTS; ++s) {
      const QstWork* q = GetQstWork(s);
      char text[QSTDTL_TEXT_BYTES];
      for (s32 row = 0; row < QSTDTL_TEXTS; ++row) {
        M_QstDtl_MakeText(q, row, text, sizeof text);
        sink += s64(M_QstDtl_TextX(row, s & 1, text));
      }
      M_QstDtl_RewardText(q, text, sizeof text);
      sink += s64(std::strlen(text));
      if (const QstClnt* c = GetQstClnt(q->client)) sink += c->rate;
      for (s32 c = 0; c < 3; ++c)
        if (const char* t = GetQstWord_word(c, q->word[c])) sink += s64(std::strlen(t));
    }
  }
  for (s32 p = 0; p < 10; ++p)
    if (const RankEntry* e = GetRankTotalWork(p)) sink += s64(std::strlen(M_GldRankerName(e->id)));
  // The main menu's counters and the hunter points.
  {
    char text[40];
    for (s32 page = 0; page < PDA_PAGES; ++page) {
      M_PDA_MenuNumStr(page, text, sizeof text);
      sink += s64(std::strlen(text));
    }
    M_PDA_HunterPointStr(text, sizeof text);
    sink += s64(std::strlen(text));
  }
  // The enemy page and the battle's gauge over the loaded knowledge.
  for (s32 t = -1; t <= PDA_ENEMY_TYPES; ++t) {
    for (s32 l = 0; l < 3; ++l)
      if (const char* s = StrPDAEnmHitPoint(t, l)) sink += s64(std::strlen(s));
    if (const char* s = StrPDAEnmWeakPoint(t)) sink += s64(std::strlen(s));
    for (s32 i = 0; i < 5; ++i)
      if (const char* s = StrPDAEnmDropItem(t, i)) sink += s64(std::strlen(s));
  }
  for (s32 k = -1; k <= ENEMY_TBL_ROWS; ++k) sink += GetPDAEnmHpDispId(k);
  for (s32 m = 0; m < ST_MAIL_ENTRIES; m += 17) M_PDA_Flag_DelMail(m);
  for (s32 m = 0; m < 15; ++m) M_PDA_Flag_ReadMemo(m);
  sink += SetPDAContWork_Get(0, 0, 7) + SetPDAContWork_Get(3, 0, 1);
  g_sink = sink;
}

// The item rules and widgets over the loaded slots and room: any id, count and record a save holds is
// used and shown without a read outside a table.
void reach_the_items() {
  s64 sink = 0;
  for (s32 a = 0; a < ST_ITEM_SLOTS; ++a) {
    const u16 item = St_GetItemId(a);
    sink += H_UseItem(item) + H_ChkSlotAccept(a, item);
    for (s32 b = 0; b < ST_ITEM_SLOTS; b += 3) {
      sink += H_CheckChgSlots(a, b) + H_CheckUseSlots(a, b);
      u32 hint = 0;
      sink += _H_AnsAlchemy(item, St_GetItemId(b), &hint) + hint;
    }
  }
  u16 list[ITEM_LIST_MAX];
  for (u8 c = 0; c <= 18; ++c) {
    const u64 mask = c == 18 ? u64(1) << (c % 28) : 0;
    H_SortItemScreenL(c, mask, list);
    sink += H_ItemListLength(list) + H_CatNumBagItem(c, mask);
  }
  // The rules that change the slots, on slots past the rule checks.
  if (H_CheckUseSlots(5, 6) == 3) H_ReloadSlots(5, 6);
  if (H_CheckUseSlots(7, 8) == 2) sink += H_AlchemySlots(7, 8);
  sink += H_ExecUseSlot(9);
  H_ExecChgSlots(10, 11);
  g_sink = sink;
}

void show_the_status_and_shops();

// One panel of every slot, and one frame of each item screen, on the engine with its fonts (the
// screens wait for their billboard groups, which this console has no disc for).
void show_the_items() {
  static const bool up = vostHarnessUp({.what = VOST_HARNESS_ENGINE, .fonts = true});
  if (!up) return;
  for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) {
    ItemPanel p;
    H_InitItemPanel(&p);
    p.emptyKind = s < 5 ? s16(s + 1) : 0;
    p.detail = St_GetItemData(s)->raw;
    p.depth = 190;
    H_ItemPanelCreate(&p, St_GetItemId(s), St_GetItemNum(s));
    H_ItemPanelDraw(&p);
    H_ItemPanelDraw(&p);
    H_ItemPanelDestroy(&p);
  }
  ProcessRecord* screens[] = {startH_HouseItemScreen(nullptr), startH_DmgItemScreen(nullptr),
                              startH_DngItemUseScreen(nullptr), _startH_ItemGetDraw(nullptr, 0),
                              startH_ItermDropDraw(nullptr, 11)};
  for (int i = 0; i < 3; ++i) processMain();
  for (ProcessRecord* p : screens)
    if (p && existProcess(p)) killProcess(p);
  for (int i = 0; i < 3; ++i) processMain();
  H_InitItemPanelTexture();
  show_the_status_and_shops();
}

// The status page of the player and of the two buddies painted from the loaded values (the page is
// put in its browsing mode by hand: the panel's billboard groups never load here), and the three
// shops' lists built from the loaded parameters, calendar, flags, room and trade count.
void show_the_status_and_shops() {
  ProcessRecord* pages[3] = {start_H_PcStuDraw(nullptr, ST_PC_ID), nullptr, nullptr};
  for (s32 k = 0; k < 2; ++k) {
    const u16 b = St_GetBuddy(ST_PC_ID, k);
    pages[k + 1] = start_H_PcStuDraw(nullptr, b == ST_NONE ? u16(0x8000 | (k + 1)) : b);
  }
  ProcessRecord* shops[3] = {startH_ZudiDraw(nullptr), startM_StoreDraw(nullptr), startM_TradeProc(nullptr)};
  processMain();  // the pages read their values; the shops build their lists
  for (ProcessRecord* p : pages)
    if (PcStuWork* w = H_PcStuWork(p)) w->mode = 8, w->fade = 30;
  processMain();
  processMain();
  s64 sink = 0;
  if (ZudiWork* z = H_ZudiWork(shops[0])) sink += z->count + z->list[0];
  if (StoreWork* st = M_StoreWork(shops[1])) sink += st->count + st->limit[0];
  if (TradeWork* t = M_TradeWork(shops[2])) sink += t->count;
  g_sink = sink;
  for (ProcessRecord* p : pages)
    if (p && existProcess(p)) killProcess(p);
  for (ProcessRecord* p : shops)
    if (p && existProcess(p)) killProcess(p);
  for (int i = 0; i < 3; ++i) processMain();
}

void load(const u8* bytes, size_t size) {
  std::unique_ptr<u8[]> buf(new u8[size ? size : 1]);
  if (size) std::memcpy(buf.get(), bytes, size);
  s16 day, part;
  u8 month, mday;
  H_SaveRecordDate(buf.get(), u32(size), &day, &part, &month, &mday);
  if (H_ReadSaveRecord(buf.get(), u32(size), true) == SAVE_RECORD_OK) {
    // What a loaded game reads first.
    GeneralGameData* g = GetGeneralGameDataPtr();
    (void)St_GetEtcCharKanjo(0x8001, 0);
    (void)ChkGameFlag(842, "fuzz", 0);
    (void)g->day;
    reach_the_store();
    reach_the_items();
    show_the_items();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size > (1u << 20)) return 0;
  RpRandomSeed(1);
  Init_StBuff();
  load(bytes, size);
  const u32 n = H_SaveRecordSize();
  std::unique_ptr<u8[]> rec(new u8[n]());
  std::memcpy(rec.get(), bytes, size < n ? size : n);
  std::memcpy(rec.get(), "VOSTSAVE", 8);
  put32(rec.get() + 8, SAVE_RECORD_VERSION);
  put32(rec.get() + 12, n - 24);
  put32(rec.get() + 16, rec[16] % 16u);
  put32(rec.get() + n - 4, crc32(rec.get(), n - 4));
  load(rec.get(), n);
  H_EXEC_GAME_MODE = 0;
  return 0;
}
