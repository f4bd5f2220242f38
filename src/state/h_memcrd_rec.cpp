// The save record: "VOSTSAVE", u32 version, u32 body size, u32 game mode, the body (the status store,
// field by field, little-endian), u32 CRC-32 of everything before it.
#include <cstring>
#include <type_traits>

#include "pda/m_pda_dat.h"
#include "state/h_gmseq.h"
#include "state/h_memcrd_draw.h"
#include "state/vost_dat.h"

namespace {

// Turns the status store StBuff into a fixed-size byte record and back. One set of walk overloads
// names the fields of each structure in order, and three visitors run over it: Sizer counts the
// bytes, Writer emits them and Reader takes them back, so size and layout agree. H_MakeSaveRecord
// fills the header, the body and then the checksum. H_ReadSaveRecord and H_SaveRecordDate pass the
// input through check before decoding it, the first into StBuff, the second into a scratch copy.
constexpr char kMagic[8] = {'V', 'O', 'S', 'T', 'S', 'A', 'V', 'E'};
constexpr u32 kHeader = 20;

// Writes or reads values in order, little-endian; the reader never reads past its end.
struct Writer {
  // Writer checks no bounds: the caller's buffer must have room for H_SaveRecordSize() bytes.
  u8* p;
  u32 at = 0;
  template <class T>
  void num(const T& x) {
    // The bit pattern is copied, so floats and negative numbers survive. The value lands in the
    // low bytes of u on a little-endian machine, which the shifts rely on: s16 -2 gives 0xFFFE and
    // the bytes FE, FF.
    u64 u = 0;
    std::memcpy(&u, &x, sizeof(T));
    for (u32 i = 0; i < sizeof(T); ++i) p[at++] = u8(u >> (8 * i));
  }
};
struct Sizer {
  u32 at = 0;
  template <class T>
  void num(const T&) {
    at += sizeof(T);
  }
};
struct Reader {
  const u8* p;
  u32 size;
  u32 at = 0;
  bool ok = true;
  template <class T>
  void num(T& x) {
    // A value that does not fit leaves x and at as they were and clears ok, which nothing sets
    // again, so one test of ok after the walk is enough.
    if (at + sizeof(T) > size) {
      ok = false;
      return;
    }
    u64 u = 0;
    for (u32 i = 0; i < sizeof(T); ++i) u |= u64(p[at++]) << (8 * i);
    std::memcpy(&x, &u, sizeof(T));
  }
};

// End of the recursion: one number. A pointer, an enum or a structure without its own walk matches
// nothing and stops the build, so it cannot slip into the record unnoticed.
template <class V, class T>
  requires std::is_arithmetic_v<T>
void walk(V& v, T& x) {
  v.num(x);
}
template <class V, class T, size_t N>
void walk(V& v, T (&a)[N]);
template <class V, class... T>
void fields(V& v, T&... x);

// From here on the field order is the file format. A field added or removed changes the body size
// and check refuses old records; two swapped fields of equal size would go unnoticed unless
// SAVE_RECORD_VERSION changes too.
template <class V>
void walk(V& v, GetItemEntry& s) { fields(v, s.used, s.item, s.num); }
template <class V>
void walk(V& v, ReciveEntry& s) { fields(v, s.used, s.item, s.num, s.pack); }
template <class V>
void walk(V& v, ReciveData& s) { fields(v, s.zudi, s.list2, s.gild, s.master); }
template <class V>
void walk(V& v, EtcCharRow& s) { fields(v, s.kanjo); }
template <class V>
void walk(V& v, RayoutPlace& s) { fields(v, s.chr, s.msg); }
template <class V>
void walk(V& v, MapStatusSlot& s) {
  fields(v, s.echar, s.maxhp, s.hp, s.dir, s.pos, s.lmap, s.gmap, s.x2d, s.y2d, s.radar, s.objid, s.lock, s.info,
         s.info2, s.infskill, s.infskillval, s.sw, s.exist);
}
template <class V>
void walk(V& v, BattleStatusSlot& s) {
  fields(v, s.echar, s.maxhp, s.hp, s.bad, s.badcnt, s.badcnt2, s.ap, s.dir, s.pos, s.lmap, s.gmap, s.x2d, s.y2d,
         s.flags);
}
template <class V>
void walk(V& v, ItemSlot& s) { fields(v, s.id, s.num); }
template <class V>
void walk(V& v, ItemData& s) { fields(v, s.raw); }
template <class V>
void walk(V& v, PcStatus& s) {
  fields(v, s.firstName, s.name, s.rubiFirstName, s.rubiName, s.barthMonth, s.barthDay, s.sex, s.dominics, s.height,
         s.weight, s.blood, s.eye, s.exp, s.power, s.inteli, s.hp, s.mp, s.insight, s.intuition, s.quick, s.skill,
         s.item, s.itemData, s.roomItem, s.bonus, s.skillBonus, s.batteryMax, s.battery, s.buddy, s.buddySkillCount,
         s.mony, s.tokui, s.bukatu, s.hpStep, s.wareStep, s.addStep);
}
template <class V>
void walk(V& v, QstWork& s) {
  fields(v, s.type, s.no, s.client, s.sentence, s.item, s.value, s.word, s.reward, s.bits, s.gmap, s.lmap, s.x, s.y, s.dir,
         s.enemy, s.target);
}
template <class V>
void walk(V& v, RankEntry& s) { fields(v, s.id, s.buddy, s.point); }
template <class V>
void walk(V& v, GldWork& s) {
  fields(v, s.now, s.team, s.total, s.runPoint, s.teamNum, s.bestPlace, s.runCount, s.qstNum, s.qstCounter, s.gift,
         s.trust);
}
template <class V>
void walk(V& v, PDAContWork& s) { fields(v, s.flags, s.page, s.month, s.day); }
template <class V>
void walk(V& v, PDAConfigWork& s) {
  fields(v, s.volumeEffect, s.volumeBGM, s.kanjyoSpeed, s.cameraEffect2walk, s.vibration, s.soundSystem,
         s.messageIcon, s.voiceNavi, s.arrivalMelody, s.melodyNum, s.melodyMask, s.melodyList);
}
template <class V>
void walk(V& v, PDAWork& s) {
  fields(v, s.mail, s.mailOrder, s.mailNum, s.mailRecv, s.dic, s.dicCnt, s.enemy, s.enemyCnt, s.memo, s.memoStat,
         s.memoWord, s.memoNum, s.memoNum0, s.help, s.helpCnt, s.config, s.announce);
}
template <class V>
void walk(V& v, MailDatWork& s) { fields(v, s.no, s.frames); }
template <class V>
void walk(V& v, GeneralGameData& s) {
  fields(v, s.day, s.daypart, s.layoutDay, s.layoutPart, s.month, s.mday, s.scnHi, s.scnLo, s.qst, s.gld, s.tradeNum,
         s.storeNum, s.pda, s.mail, s.spMatter, s.spCount, s.playTime);
}
template <class V>
void walk(V& v, StBuffFmt& s) {
  fields(v, s._rf_to_vost, s._GetItemBuff2, s._GetItemBuff, s._ReciveData, s._EtcChar, s._RayoutTbl, s._GameCounter,
         s._GameFlag, s.TmpCBuff, s.CBuff, s.pc_status, s.general_game_data);
}

// No length is stored, since N is part of the type. An array of arrays comes back here for each
// row.
template <class V, class T, size_t N>
void walk(V& v, T (&a)[N]) {
  for (T& e : a) walk(v, e);
}
template <class V, class... T>
void fields(V& v, T&... x) {
  (walk(v, x), ...);
}

u32 body_size() {
  // Counted once; Sizer looks at types and not at values, so the contents of StBuff do not matter.
  static const u32 size = [] {
    Sizer s;
    walk(s, StBuff);
    return s.at;
  }();
  return size;
}

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
void put32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

u32 crc32(const u8* p, u32 n) {
  u32 c = 0xFFFFFFFFu;
  for (u32 i = 0; i < n; ++i) {
    c ^= p[i];
    // 0 - (c & 1) is all ones when the bit shifted out is 1 and 0 otherwise, so the constant is
    // mixed in without a branch: c = 2 becomes 1, c = 1 becomes 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

SaveRecordError check(const u8* in, u32 size) {
  // The size comes first because the later tests read at fixed offsets and at size - 4.
  if (!in || size != H_SaveRecordSize()) return SAVE_RECORD_DAMAGED;
  bool zero = true;
  for (u32 i = 0; i < size && zero; ++i) zero = in[i] == 0;
  // An all-zero record is told apart from a damaged one before the magic test, which it would
  // fail.
  if (zero) return SAVE_RECORD_EMPTY;
  if (std::memcmp(in, kMagic, 8) != 0) return SAVE_RECORD_DAMAGED;
  if (le32(in + 12) != body_size()) return SAVE_RECORD_DAMAGED;
  if (crc32(in, size - 4) != le32(in + size - 4)) return SAVE_RECORD_DAMAGED;
  // Tested after the checksum, so this answer means an intact record of the same size with another
  // version number.
  if (le32(in + 8) != SAVE_RECORD_VERSION) return SAVE_RECORD_VERSION_BAD;
  if (le32(in + 16) > GM_FOURTH) return SAVE_RECORD_DAMAGED;
  return SAVE_RECORD_OK;
}

}  // namespace

u32 H_SaveRecordSize() { return kHeader + body_size() + 4; }

void H_MakeSaveRecord(u8* out) {
  std::memcpy(out, kMagic, 8);
  put32(out + 8, SAVE_RECORD_VERSION);
  put32(out + 12, body_size());
  put32(out + 16, H_EXEC_GAME_MODE);
  Writer w{out + kHeader};
  walk(w, StBuff);
  const u32 size = H_SaveRecordSize();
  put32(out + size - 4, crc32(out, size - 4));
}

SaveRecordError H_ReadSaveRecord(const u8* in, u32 size, bool apply) {
  SaveRecordError e = check(in, size);
  // With apply false the record is only checked and StBuff stays as it is.
  if (e != SAVE_RECORD_OK || !apply) return e;
  Reader r{in + kHeader, body_size()};
  walk(r, StBuff);
  // The game keeps each name at most 31 bytes and a zero; one that fills its field (a crafted or
  // damaged record) would read on into the next.
  PcStatus& pc = StBuff.pc_status;
  pc.firstName[31] = pc.name[31] = pc.rubiFirstName[31] = pc.rubiName[31] = 0;
  // PDA, quest and guild values index the PDA's and the guild's tables.
  M_PDA_ChkLoadData();
  H_EXEC_GAME_MODE = u16(le32(in + 16));
  return r.ok ? SAVE_RECORD_OK : SAVE_RECORD_DAMAGED;
}

bool H_SaveRecordDate(const u8* in, u32 size, s16* day, s16* daypart, u8* month, u8* mday) {
  if (check(in, size) != SAVE_RECORD_OK) return false;
  // Read into a copy, so the store is left alone.
  static StBuffFmt scratch;
  // scratch is static and shared by all calls; the four outputs are written only when the function
  // returns true.
  Reader r{in + kHeader, body_size()};
  walk(r, scratch);
  if (!r.ok) return false;
  *day = scratch.general_game_data.day;
  *daypart = scratch.general_game_data.daypart;
  *month = scratch.general_game_data.month;
  *mday = scratch.general_game_data.mday;
  return true;
}
