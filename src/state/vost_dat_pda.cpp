// PDA content entries, the player's configuration and the mail delivery queue.
#include <cstring>

#include "adventure/pending.h"
#include "core/h_snd.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "state/vost_dat.h"

namespace {

// Keeps the PDA record inside the general game data: entry areas, counters, mail order and
// settings. An entry is addressed by kind, list and index, which list_base turns into a slice of a
// flat array. SetPDAContWork_Get is the way in for new entries: mail goes to get_mail, which also
// keeps a newest-first order of limited length, and other kinds update their counts; all are then
// flagged and dated by register_entry. InitPDAWork must run before any of this is used, as it
// wipes the whole record.
PDAWork& pda() { return StBuff.general_game_data.pda; }

struct ListRange {
  s32 first;
  s32 count;
};

// Lists lie end to end in one array, so a changed size moves every later list. List 4 starts at 64
// + 32 + 32 + 32 = 160 and holds 16 entries.
const s32 kDicSizes[10] = {64, 32, 32, 32, 16, 32, 32, 32, 16, 8};
const s32 kEnemySizes[3] = {19, 15, 16};

// The entries of (kind, list) as a slice of their area, or none for a list outside the table.
PDAContWork* list_base(s32 kind, s32 list, s32* count) {
  s32 first = 0;
  switch (kind) {
    // Mail and memo are single lists and ignore the list argument; the other kinds return null for
    // a list out of range, leaving count unset.
    case 0:
      *count = ST_MAIL_ENTRIES;
      return pda().mail;
    case 1:
      if (list < 0 || list >= 10) return nullptr;
      for (s32 i = 0; i < list; ++i) first += kDicSizes[i];
      *count = kDicSizes[list];
      return pda().dic + first;
    case 2:
      if (list < 0 || list >= 3) return nullptr;
      for (s32 i = 0; i < list; ++i) first += kEnemySizes[i];
      *count = kEnemySizes[list];
      return pda().enemy + first;
    case 3:
      *count = PDA_MEMO_ENTRIES;
      return pda().memo;
    case 4:
      if (list < 0 || list >= 3) return nullptr;
      *count = 32;
      return pda().help + 32 * list;
    default:
      return nullptr;
  }
}

void register_entry(PDAContWork* e) {
  // Bit 0x1 marks the entry as held and is what refuses a second get; clearing 0x2 and 0x8 drops
  // marks left from earlier use.
  e->flags |= 0x1u | 0x4u;
  e->flags &= ~(0x2u | 0x8u);
  e->month = StBuff.general_game_data.month;
  e->day = StBuff.general_game_data.mday;
}

s32 get_mail(s32 index) {
  PDAWork& p = pda();
  if (index < 0 || index >= ST_MAIL_ENTRIES) return 0;
  PDAContWork* e = &p.mail[index];
  // A mail pushed out of the order keeps bit 0x1, so it isn't accepted again here.
  if (e->flags & 0x1u) return 0;
  if (p.announce) {
    ReqVoiceNaviSe(59);
    Y_MailIconAppearCom();
  }
  if (p.mailNum < u32(ST_MAIL_ENTRIES)) {
    register_entry(e);
    // The order runs newest first, so the rest shift by one. The last slot lost in the shift is
    // unused, because mailNum is still below the capacity.
    std::memmove(&p.mailOrder[1], &p.mailOrder[0], sizeof(u32) * (ST_MAIL_ENTRIES - 1));
    p.mailOrder[0] = u32(index);
    ++p.mailNum;
    ++p.mailRecv;
    return 1;
  }
  s32 found = -1;
  // With the order full, the search runs from the oldest end for a mail with bit 0x2, which may be
  // given up.
  for (s32 i = ST_MAIL_ENTRIES - 1; i >= 0; --i) {
    u32 m = p.mailOrder[i];
    if (m < u32(ST_MAIL_ENTRIES) && (p.mail[m].flags & 0x2u)) {
      found = i;
      break;
    }
  }
  if (found >= 0) {
    // Must come before the shift, which overwrites the found slot.
    p.mail[p.mailOrder[found]].flags |= 0x8u;
    register_entry(e);
    // Only the slots ahead of the found one move: for found = 5, slots 0..4 go to 1..5 and the
    // later ones stay. mailNum doesn't change.
    std::memmove(&p.mailOrder[1], &p.mailOrder[0], sizeof(u32) * u32(found));
    p.mailOrder[0] = u32(index);
  } else {
    u32 oldest = p.mailOrder[ST_MAIL_ENTRIES - 1];
    if (oldest < u32(ST_MAIL_ENTRIES)) p.mail[oldest].flags |= 0x8u;
    register_entry(e);
    p.mailOrder[ST_MAIL_ENTRIES - 1] = u32(index);
  }
  ++p.mailRecv;
  return 1;
}

}  // namespace

PDAContWork* AddrPDAWork() { return pda().mail; }
PDAContWork* AddrPDAMailWork() { return pda().mail; }
PDAContWork* AddrPDADicWork() { return pda().dic; }
PDAContWork* AddrPDAEnemyWork() { return pda().enemy; }
PDAContWork* AddrPDAMemoWork() { return pda().memo; }
PDAContWork* AddrPDAHelpWork() { return pda().help; }
PDAConfigWork* AddrPDAConfigWork() { return &pda().config; }
PDAWork* St_GetPDAWork() { return &pda(); }

// The index is checked against its own list, so it can't run into the next one: kind 1, list 4,
// index 3 is dic[163].
PDAContWork* AddrPDAContWork(s32 kind, s32 list, s32 index) {
  s32 count = 0;
  PDAContWork* base = list_base(kind, list, &count);
  if (!base || index < 0 || index >= count) return nullptr;
  return base + index;
}

s32 SetPDAContWork_Get(s32 kind, s32 list, s32 index) {
  PDAWork& p = pda();
  if (kind == 0) return get_mail(index);
  if (kind == 1 || kind == 2 || kind == 4) {
    PDAContWork* e = AddrPDAContWork(kind, list, index);
    // A held entry returns 0 before any sound or count, so each is counted once.
    if (!e || (e->flags & 0x1u)) return 0;
    if (p.announce) ReqVoiceNaviSe(37);
    u32* cnt = kind == 1 ? p.dicCnt : kind == 2 ? p.enemyCnt : p.helpCnt;
    ++cnt[0];
    ++cnt[1];
    register_entry(e);
    return 1;
  }
  if (kind == 3) {
    PDAContWork* e = AddrPDAContWork(3, 0, index);
    if (!e) return 0;
    // Memo counts are rebuilt from memoStat, not incremented, because one entry covers two memos
    // and may be registered again.
    u32 held = 0, held0 = 0;
    for (s32 m = 0; m < PDA_MEMOS; ++m) {
      if (p.memoStat[m] > 0) {
        ++held;
        if (p.memoWord[m] == 0) ++held0;
      }
    }
    p.memoNum = held;
    p.memoNum0 = held0;
    if (p.announce) ReqVoiceNaviSe(37);
    register_entry(e);
    return 1;
  }
  return 0;
}

s32 SetPDAContWork_GetMemo(s32 memo, s32 flag) {
  if (memo < 0 || memo >= PDA_MEMOS) return 0;
  // Flag 0 stores 2 and flag 1 stores 1; both count as held. It has to be set before the call
  // below, which does the counting.
  pda().memoStat[memo] = s16((flag ^ 1) + 1);
  pda().memoWord[memo] = 0;
  // Memos share entries in pairs after the first: memo 0 uses entry 0, memos 1 and 2 use entry 1,
  // and 3 and 4 use entry 2.
  SetPDAContWork_Get(3, 0, (memo + 1) / 2);
  return 1;
}

s32 SetPDAContWork_GetWord(s32 list, s32 index) { return SetPDAContWork_Get(1, list, index); }

void GetPDAConfigWork(PDAConfigWork* out) {
  if (!out) {
    VOST_ASSERT_FAIL();
    return;
  }
  *out = pda().config;
}

void SetPDAConfigWork(const PDAConfigWork* in) {
  if (!in) {
    VOST_ASSERT_FAIL();
    return;
  }
  pda().config = *in;
}

void SetPDAConfigWorkDefault(PDAConfigWork* c) {
  if (!c) {
    VOST_ASSERT_FAIL();
    return;
  }
  // The melody fields aren't touched, so restoring defaults on a live record keeps its melodies;
  // InitPDAWork sets those itself.
  c->volumeEffect = 7;
  c->volumeBGM = 7;
  c->kanjyoSpeed = 4;
  c->cameraEffect2walk = 1;
  c->vibration = 1;
  c->soundSystem = 0;
  c->messageIcon = 0;
  c->voiceNavi = 0;
  c->arrivalMelody = 0;
}

s16 GetPDAConfig_volumeEffect() { return pda().config.volumeEffect; }
s16 GetPDAConfig_volumeBGM() { return pda().config.volumeBGM; }
s16 GetPDAConfig_kanjyoSpeed() { return pda().config.kanjyoSpeed; }
s16 GetPDAConfig_cameraEffect2walk() { return pda().config.cameraEffect2walk; }
s16 GetPDAConfig_vibration() { return pda().config.vibration; }
s16 GetPDAConfig_soundSystem() { return pda().config.soundSystem; }
s16 GetPDAConfig_messageIcon() { return pda().config.messageIcon; }
s16 GetPDAConfig_voiceNavi() { return pda().config.voiceNavi; }
s16 GetPDAConfig_arrivalMelody() { return pda().config.arrivalMelody; }

void InitPDAWork() {
  PDAWork& p = pda();
  // Must come first, since it also clears the settings and the announce switch set below.
  std::memset(&p, 0, sizeof p);
  p.announce = 1;
  SetPDAConfigWorkDefault(&p.config);
  p.config.melodyNum = 12;
  // The twelve low bits match melodyNum and the first twelve list entries; the other eight are
  // marked ST_NONE.
  p.config.melodyMask = 0xFFF;
  for (s32 i = 0; i < 20; ++i) p.config.melodyList[i] = i < 12 ? u16(i) : ST_NONE;
}

MailDatWork* AddrMailDatWork(s32 slot) {
  return slot >= 0 && slot < ST_MAIL_QUEUE ? &StBuff.general_game_data.mail[slot] : nullptr;
}

void InitMailWork() {
  // Unused entries hold -1 in both members, so zeroing the queue wouldn't do the same.
  for (auto& m : StBuff.general_game_data.mail) m = {-1, -1};
}
