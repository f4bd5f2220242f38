// Ring melodies, mail deletion, memo reading and the mail delivery queue with its arrival task.
#include "pda/m_pda_dat.h"

#include <cstdio>

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "battle/pending.h"
#include "pda/m_pda_dic.h"
#include "pda/m_pda_str.h"
#include "pda/m_qst.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"

// Moves mail from a delivery queue into the PDA's records, and turns stored flags into what the
// PDA pages show. CntMailWork counts the queued delays down and starts an arrival task, which
// rings, stores the mail and then adds whatever arrM_PDA_Append ties to it. Melodies, memos and
// the mail order share one PDAWork, whose lists and counts repeat what its flags and masks say, so
// the two must change together; M_PDA_ChkLoadData restores that agreement after a load. The enemy
// functions map a kind to a type and level, then read or set flag bits in that type's content
// entry.
const s32 m_pda_melody[PDA_MELODIES] = {526, 426, 429, 422, 409, 434, 367, 527, 528, 529,
                                        530, 343, 531, 532, 533, 534, 535, 536, 537, 538};

// Mails 51-58 each bring one of the melodies 12-19.
const M_PDA_AppendRec arrM_PDA_Append[] = {
    {51, -1, -1, 12}, {52, -1, -1, 13}, {53, -1, -1, 14}, {54, -1, -1, 15}, {55, -1, -1, 16},
    {56, -1, -1, 17}, {57, -1, -1, 18}, {58, -1, -1, 19}, {-1, -1, -1, -1},
};

namespace {

PDAWork& pda() { return *St_GetPDAWork(); }

constexpr s32 ARRIVAL_MIN_FRAMES = 10;

// The melody setting comes from the save record; one outside the table rings the first melody.
s32 arrival_se() {
  s32 melody = GetPDAConfig_arrivalMelody();
  if (melody < 0 || melody >= PDA_MELODIES) {
    VOST_ASSERT_FAIL();
    melody = 0;
  }
  return m_pda_melody[melody];
}

// One arrival from ring to storage, spread over frames by the counter. The mail is not in the PDA
// until the last of those frames.
ProcWord M_PDA_GetMailProc(ProcessRecord* p) {
  auto* w = static_cast<M_PDA_GetMailProcWork*>(getProcessData(p));
  if (!w) return PROC_END;
  s32 se = arrival_se();
  if (w->counter == 0) ReqSe(se);
  // Counters 0 to 9 wait whatever the pad does. From 10 on, a fresh press or the end of the sound
  // lets the code below run.
  if (w->counter < ARRIVAL_MIN_FRAMES || (padinfo[0].pressed == 0 && ChkSe(se) == 0)) {
    ++w->counter;
    return PROC_CONTINUE;
  }
  StopSe(se);
  // The mail is stored while announce still has its own value; only the things it brings are
  // stored with announce at 0.
  SetPDAContWork_Get(0, 0, w->mail);
  // What the mail brings along is stored quietly: the mail itself has spoken.
  u32 announce = pda().announce;
  pda().announce = 0;
  // The table ends at mail -1. A glossary word needs both row and slot, so mail 53, with -1 in
  // each, brings just melody 14.
  for (const M_PDA_AppendRec* a = arrM_PDA_Append; a->mail >= 0; ++a) {
    if (a->mail != w->mail) continue;
    if (a->row >= 0 && a->slot >= 0) SetPDAContWork_Get(1, a->row, a->slot);
    if (a->melody >= 0) M_PDA_Flag_GetMelody(a->melody);
  }
  // Without this the PDA would stay quiet for everything learnt after the mail.
  pda().announce = announce;
  return PROC_END;
}

void M_PDA_GetMailProcDel(ProcessRecord* p) { custom_free(getProcessData(p)); }

}  // namespace

// The mask is the record of what is owned; the list is rebuilt from it in ascending order and
// padded with ST_NONE. Owning 0, 1 and 5 and gaining 3 gives 0, 1, 3, 5. A melody already owned
// returns before the count is touched.
void M_PDA_Flag_GetMelody(s32 melody) {
  PDAConfigWork& c = pda().config;
  if (melody < 0 || melody >= PDA_MELODIES || (c.melodyMask & (1u << melody))) return;
  c.melodyMask |= 1u << melody;
  ++c.melodyNum;
  s32 n = 0;
  for (s32 m = 0; m < PDA_MELODIES; ++m) {
    c.melodyList[m] = ST_NONE;
    if (c.melodyMask & (1u << m)) c.melodyList[n++] = u16(m);
  }
  // The list was rebuilt in place, so a slot already written is never overwritten again.
  if (n != c.melodyNum) VOST_ASSERT_FAIL();
}

s32 GetPDAMelodySe(s32 melody) {
  if (melody < 0 || melody >= PDA_MELODIES) {
    VOST_ASSERT_FAIL();
    return m_pda_melody[0];
  }
  return m_pda_melody[melody];
}

// Flag 0x1 means stored, 0x4 unread and 0x8 deleted. A deleted mail keeps 0x1, so a test for a
// mail that is still there has to look at both 0x1 and 0x8.
void M_PDA_Flag_DelMail(s32 mail) {
  PDAWork& p = pda();
  if (mail < 0 || mail >= ST_MAIL_ENTRIES || p.mailNum < 1) return;
  PDAContWork& e = p.mail[mail];
  if (!(e.flags & 0x1u) || (e.flags & 0x8u)) return;
  e.flags |= 0x8u;
  // An unread mail leaves the unread count too; the test keeps that count from passing below zero.
  if ((e.flags & 0x4u) && p.mailRecv > 0) --p.mailRecv;
  // The count comes from the save record, so it is capped before it bounds a walk through
  // mailOrder.
  u32 held = p.mailNum > u32(ST_MAIL_ENTRIES) ? u32(ST_MAIL_ENTRIES) : p.mailNum;
  s32 at = -1;
  for (u32 i = 0; i < held && at < 0; ++i)
    if (p.mailOrder[i] == u32(mail)) at = s32(i);
  // A mail that the order list does not hold (a damaged save) is only marked deleted: the list and
  // its count stay as they are.
  if (at < 0) return;
  // Closes the gap and keeps the order: deleting 4 from 7, 4, 9 leaves 7, 9, and whatever remains
  // in the tail lies beyond the lowered count.
  for (s32 i = at; i < ST_MAIL_ENTRIES - 1; ++i) p.mailOrder[i] = p.mailOrder[i + 1];
  --p.mailNum;
}

// The first and last memo have one page and the others two: memo 3 covers pages 5 and 6. Pages not
// held yet are not marked read, so one found later still counts as unread.
void M_PDA_Flag_ReadMemo(s32 memo) {
  if (memo < 0 || memo >= PDA_MEMO_ENTRIES) return;
  PDAWork& p = pda();
  s32 pages[2], n = 0;
  if (memo == 0)
    pages[n++] = 0;
  else if (memo == PDA_MEMO_ENTRIES - 1)
    pages[n++] = PDA_MEMOS - 1;
  else
    pages[n++] = 2 * memo - 1, pages[n++] = 2 * memo;
  for (s32 i = 0; i < n; ++i)
    if (p.memoStat[pages[i]] > 0) p.memoWord[pages[i]] = 1;
  p.memo[memo].flags |= 0x2u;
  // Both counts are taken afresh from the pages, so reading the same memo twice cannot count it
  // twice.
  u32 held = 0, unread = 0;
  for (s32 page = 0; page < PDA_MEMOS; ++page)
    if (p.memoStat[page] > 0) {
      ++held;
      if (p.memoWord[page] == 0) ++unread;
    }
  p.memoNum = held;
  p.memoNum0 = unread;
}

// A slot whose number is negative is free, and the first free one is taken.
s32 SetMailWork(s32 mail, s32 frames) {
  for (s32 i = 0; i < ST_MAIL_QUEUE; ++i) {
    MailDatWork* m = AddrMailDatWork(i);
    if (m->no >= 0) continue;
    *m = {mail, frames};
    return i;
  }
  // On equal delays the lowest slot wins: 300, 40, 40 picks slot 1.
  s32 soonest = 0;
  for (s32 i = 1; i < ST_MAIL_QUEUE; ++i)
    if (AddrMailDatWork(i)->frames < AddrMailDatWork(soonest)->frames) soonest = i;
  // The waiting mail has to be handed over before its slot is overwritten below.
  MailDatWork* m = AddrMailDatWork(soonest);
  // Without a task to ring it, the mail is stored without its ring rather than lost.
  if (!startM_PDA_GetMailProc(nullptr, m->no)) SetPDAContWork_Get(0, 0, m->no);
  *m = {mail, frames};
  return soonest;
}

// A negative number asks for a random mail from 1 to 99; mail 0 is never drawn.
void SetRandMailWork(s16 mail) {
  s32 no = mail;
  if (no < 0) no = s32(1 + RpRandom() % 99u);
  SetMailWork(no, 1800);
}

// A delay of 1 or less is due now: a save record gives back any delay, and the smallest integer has
// no one less.
void CntMailWork() {
  for (s32 i = 0; i < ST_MAIL_QUEUE; ++i) {
    MailDatWork* m = AddrMailDatWork(i);
    if (m->no < 0) continue;
    // A delay of 3 goes to 2, then 1, and the third count starts the arrival.
    if (m->frames > 1) {
      --m->frames;
      continue;
    }
    // A task that cannot start now leaves the mail queued for the next count.
    if (startM_PDA_GetMailProc(nullptr, m->no)) *m = {-1, -1};
  }
}

// The work record belongs to the process once it is registered, and M_PDA_GetMailProcDel frees it.
// Returns null when either the memory or the process is refused, and both callers here rely on
// that to keep or store the mail.
ProcessRecord* startM_PDA_GetMailProc(ProcessRecord* parent, s32 mail) {
  auto* w = static_cast<M_PDA_GetMailProcWork*>(
      custom_calloc(1, sizeof(M_PDA_GetMailProcWork), MEM_CATEGORY_GAME, "m_pda_dat", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  w->mail = mail;
  w->counter = 0;
  ProcessRecord* p = regProcess__(parent, 2113, "M_PDA_GetMailProc", M_PDA_GetMailProc, M_PDA_GetMailProcDel, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    // No process exists to run the delete function, so the record is freed here.
    custom_free(w);
  }
  return p;
}

namespace {

// Messages may use two, one or none of the numbers; printf ignores arguments its format does not
// ask for.
void load_fault(const char* what, s32 a, s32 b) {
  std::fprintf(stderr, "vost: pda: save record: ");
  std::fprintf(stderr, what, a, b);
  std::fprintf(stderr, "\n");
}

// Both bounds are inclusive. Each fallback passed in by check_config lies inside its own range, so
// a corrected setting passes the next check.
void check_setting(s16* v, s16 lo, s16 hi, s16 none, const char* name) {
  if (*v >= lo && *v <= hi) return;
  std::fprintf(stderr, "vost: pda: save record: %s %d: %d\n", name, *v, none);
  *v = none;
}

void check_config() {
  PDAConfigWork& c = pda().config;
  check_setting(&c.volumeEffect, 0, 7, 7, "effect volume");
  check_setting(&c.volumeBGM, 0, 7, 7, "music volume");
  check_setting(&c.kanjyoSpeed, 1, 7, 4, "feeling speed");
  check_setting(&c.cameraEffect2walk, 0, 1, 1, "walking camera");
  check_setting(&c.vibration, 0, 1, 1, "vibration");
  check_setting(&c.soundSystem, 0, 1, 0, "sound output");
  check_setting(&c.messageIcon, 0, 2, 0, "message icon");
  check_setting(&c.voiceNavi, 0, 1, 0, "navigation voice");
  check_setting(&c.arrivalMelody, 0, PDA_MELODIES - 1, 0, "arrival melody");
  // The owned list is rebuilt from the owned set whenever the two disagree; an empty set (which the
  // game never makes: it starts with twelve) becomes a new game's.
  u32 mask = c.melodyMask & ((1u << PDA_MELODIES) - 1);
  if (mask == 0) {
    load_fault("no ring melody owned: the first twelve", 0, 0);
    mask = 0xFFFu;
  }
  // Built aside, so the saved list can still be compared before it is replaced.
  u16 list[PDA_MELODIES];
  s32 n = 0;
  for (s32 m = 0; m < PDA_MELODIES; ++m) {
    list[m] = ST_NONE;
    if (mask & (1u << m)) list[n++] = u16(m);
  }
  // Bits above melody 19 were cut from mask, so a saved mask that has them also counts as a
  // disagreement.
  bool same = mask == c.melodyMask && n == c.melodyNum;
  for (s32 m = 0; m < PDA_MELODIES && same; ++m) same = list[m] == c.melodyList[m];
  if (!same) load_fault("owned ring melodies rebuilt from their set (%d owned)", n, 0);
  c.melodyMask = mask;
  c.melodyNum = u16(n);
  for (s32 m = 0; m < PDA_MELODIES; ++m) c.melodyList[m] = list[m];
}

// The order list holds each stored mail once, newest first: entries that name no stored mail go,
// stored mails it lost join at its end (as the oldest), and the counts follow the list.
void check_mail() {
  PDAWork& p = pda();
  u32 held = p.mailNum > u32(ST_MAIL_ENTRIES) ? u32(ST_MAIL_ENTRIES) : p.mailNum;
  bool listed[ST_MAIL_ENTRIES] = {};
  u32 order[ST_MAIL_ENTRIES];
  u32 n = 0;
  bool changed = held != p.mailNum;
  // Stored and not deleted: of the bits 0x1 and 0x8, just 0x1 is set.
  auto stored = [&](u32 m) { return m < u32(ST_MAIL_ENTRIES) && (p.mail[m].flags & 0x9u) == 0x1u; };
  for (u32 i = 0; i < held; ++i) {
    u32 m = p.mailOrder[i];
    // The first mention of a mail keeps its place and later ones are dropped. With 9 deleted and 7
    // missing from the list, 5, 5, 9 becomes 5, and the loop below makes it 5, 7.
    if (!stored(m) || listed[m]) {
      changed = true;
      continue;
    }
    listed[m] = true;
    order[n++] = m;
  }
  for (u32 m = 0; m < u32(ST_MAIL_ENTRIES); ++m)
    if (stored(m) && !listed[m]) {
      changed = true;
      order[n++] = m;
    }
  // Unread mails are counted from the flags of the rebuilt list, so this must follow both loops
  // above.
  u32 unread = 0;
  for (u32 i = 0; i < n; ++i)
    if (p.mail[order[i]].flags & 0x4u) ++unread;
  if (changed) load_fault("mail order list rebuilt (%d stored mails)", s32(n), 0);
  if (unread != p.mailRecv) load_fault("unread mail count %d, %d mails are new", s32(p.mailRecv), s32(unread));
  for (u32 i = 0; i < n; ++i) p.mailOrder[i] = order[i];
  for (u32 i = n; i < u32(ST_MAIL_ENTRIES); ++i) p.mailOrder[i] = 0;
  p.mailNum = n;
  p.mailRecv = unread;
}

void check_queue() {
  for (s32 i = 0; i < ST_MAIL_QUEUE; ++i) {
    MailDatWork* m = AddrMailDatWork(i);
    // A free slot is -1 in both fields. One with number -1 but another delay falls through and is
    // reset as well.
    if (m->no == -1 && m->frames == -1) continue;
    if (m->no >= 0 && m->no < ST_MAIL_ENTRIES) continue;
    load_fault("mail queue slot %d holds mail %d: free", i, m->no);
    *m = {-1, -1};
  }
}

}  // namespace

void M_PDA_ChkLoadData() {
  check_config();
  check_mail();
  check_queue();
  M_Qst_ChkLoadData();
}

// ---- Enemy knowledge ----

namespace {

// Every type has its base kind at level 0; most have a stronger kind at level 1 and the first few a
// third; every fourth has only its base. Rows 50 and on are unused.
struct LvTable {
  s16 row[PDA_ENEMY_TYPES][3];
};
// Row 5 gives kinds 5, 55 and 105, row 9 gives 9, 59 and -1, and row 3 gives 3, -1 and -1. Rows
// from 50 on keep zeros, not -1, so they cannot be told from kind 0 by their values.
constexpr LvTable make_lv() {
  LvTable t{};
  for (s32 r = 0; r < 50; ++r) {
    t.row[r][0] = s16(r);
    t.row[r][1] = r % 4 == 3 ? s16(-1) : s16(50 + r);
    t.row[r][2] = r % 4 == 3 || r >= 8 ? s16(-1) : s16(100 + r);
  }
  return t;
}
constexpr LvTable kLv = make_lv();

// A type's position in its list is the number of its content entry, so reordering a list would
// move what the player has learnt to other enemies. Types 0 to 49 each stand in exactly one list.
const s16 m_pda_enm_nml_typeno[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, -1};
const s16 m_pda_enm_bos_typeno[] = {46, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, -1};
const s16 m_pda_enm_hum_typeno[] = {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 47, 48, 49, -1};
const s16* const kTypeLists[3] = {m_pda_enm_nml_typeno, m_pda_enm_bos_typeno, m_pda_enm_hum_typeno};
// Lengths without the closing -1; they have to follow the lists above.
const s32 kTypeListLen[3] = {19, 15, 16};

// Hit point and weak point bits are indexed by level, item bits by position in the drop table. All
// of them share one flags word with the stored, unread and deleted bits.
const u32 m_pda_hpflags[3] = {0x10000, 0x20000, 0x40000};
const u32 m_pda_whpflags[3] = {0x100000, 0x200000, 0x400000};
const u32 m_pda_itemflags[5] = {0x1000000, 0x2000000, 0x4000000, 0x8000000, 0x10000000};

const char* const kIndent = "　"_sj;
const char* const kUnknown = "　？？？"_sj;
const char* const kNoDrop = "　なし"_sj;

constexpr s32 VOICE_LEARNT = 37;
constexpr s32 VOICE_KNOWN = 8;

// Null for types 50 to 87, which are in no list; this is what keeps those unused rows out of the
// strings below.
PDAContWork* type_entry(s32 type_no) {
  if (type_no < 0 || type_no >= PDA_ENEMY_TYPES) return nullptr;
  for (s32 c = 0; c < 3; ++c)
    for (s32 n = 0; kTypeLists[c][n] >= 0; ++n)
      if (kTypeLists[c][n] == type_no) return AddrPDAContWork(2, c, n);
  return nullptr;
}

const EnemyTblRow* kind_row(s32 kind) { return kind >= 0 && kind < ENEMY_TBL_ROWS ? &EnemyTbl[kind] : nullptr; }

}  // namespace

// A C array cannot be initialised from another array, so the macros spell out each row: eight
// blocks of ten and eight single rows make the 88.
const s16 EnemyLvTbl[PDA_ENEMY_TYPES][3] = {
#define ROW(r) {kLv.row[r][0], kLv.row[r][1], kLv.row[r][2]}
#define ROW10(r) ROW(r), ROW(r + 1), ROW(r + 2), ROW(r + 3), ROW(r + 4), ROW(r + 5), ROW(r + 6), ROW(r + 7), ROW(r + 8), ROW(r + 9)
    ROW10(0), ROW10(10), ROW10(20), ROW10(30), ROW10(40), ROW10(50), ROW10(60), ROW10(70), ROW(80), ROW(81), ROW(82),
    ROW(83), ROW(84), ROW(85), ROW(86), ROW(87),
#undef ROW10
#undef ROW
};

// Searches level by level, so kind 55 gives type 5 at level 1. Without a match both outputs become
// -1 and the result is 0; with a null output nothing is written.
s32 GetPDAEnmCnvId(s32 kind, s32* type_no, s32* level) {
  if (!type_no || !level) return 0;
  if (kind == 0) {
    *type_no = 0;
    *level = 0;
    return 1;
  }
  for (s32 l = 0; l < 3; ++l)
    for (s32 t = 0; t < PDA_ENEMY_TYPES; ++t)
      if (EnemyLvTbl[t][l] == kind) {
        *type_no = t;
        *level = l;
        return 1;
      }
  *type_no = *level = -1;
  return 0;
}

// Either output may be null. A type in no list leaves both as they were, which is why callers
// preset them.
void GetPDAEnm_No(s32 type_no, s32* category, s32* number) {
  for (s32 c = 0; c < 3; ++c)
    for (s32 n = 0; kTypeLists[c][n] >= 0; ++n)
      if (kTypeLists[c][n] == type_no) {
        if (category) *category = c;
        if (number) *number = n;
        return;
      }
  VOST_ASSERT_FAIL();
}

s32 GetPDAEnm_TypeNo(s32 category, s32 number) {
  if (category < 0 || category > 2 || number < 0 || number >= kTypeListLen[category]) return -1;
  return kTypeLists[category][number];
}

// 2 when hit points and weak point are both known at this kind's level, 1 for hit points alone,
// otherwise 0; -1 when the kind has no type or entry.
s32 GetPDAEnmHpDispId(s32 kind) {
  s32 t, l;
  if (!GetPDAEnmCnvId(kind, &t, &l)) return -1;
  const PDAContWork* e = type_entry(t);
  if (!e) return -1;
  bool hp = e->flags & m_pda_hpflags[l], weak = e->flags & m_pda_whpflags[l];
  return hp && weak ? 2 : hp ? 1 : 0;
}

// Counts up to the first ST_NONE of the base kind, so a drop placed after a gap is not counted.
s32 GetPDAEnmDropItemMax(s32 type_no) {
  if (type_no < 0 || type_no >= PDA_ENEMY_TYPES) return -1;
  const EnemyTblRow* r = kind_row(EnemyLvTbl[type_no][0]);
  if (!r) return 0;
  s32 n = 0;
  while (n < 5 && r->drop[n] != ST_NONE) ++n;
  return n;
}

// The text lives in a static buffer that the next call overwrites, so it must be used or copied
// before then. Null means the type has no kind at that level.
const char* StrPDAEnmHitPoint(s32 type_no, s32 level) {
  static char buf[32];
  if (type_no < 0 || type_no >= PDA_ENEMY_TYPES || level < 0 || level > 2) return nullptr;
  const PDAContWork* e = type_entry(type_no);
  const EnemyTblRow* r = kind_row(EnemyLvTbl[type_no][level]);
  if (!e || EnemyLvTbl[type_no][level] < 0 || !r) return nullptr;
  // The question marks are escaped because two of them followed by a slash form a trigraph for a
  // backslash in older C++.
  if ((e->flags & m_pda_hpflags[level]) && (e->flags & m_pda_whpflags[level]))
    std::snprintf(buf, sizeof buf, "%s%d/%d", kIndent, r->maxHp, r->whpMax);
  else if (e->flags & m_pda_hpflags[level])
    std::snprintf(buf, sizeof buf, "%s%d/\?\?\?", kIndent, r->maxHp);
  else
    std::snprintf(buf, sizeof buf, "%s\?\?\?/\?\?\?", kIndent);
  return buf;
}

const char* StrPDAEnmWeakPoint(s32 type_no) {
  static char buf[32];
  if (type_no < 0 || type_no >= PDA_ENEMY_TYPES) return nullptr;
  const PDAContWork* e = type_entry(type_no);
  if (!e) return nullptr;
  bool known = false;
  // One level's weak point is enough to reveal the text, and the row ends at its first -1.
  for (s32 l = 0; l < 3 && EnemyLvTbl[type_no][l] >= 0; ++l) known = known || (e->flags & m_pda_whpflags[l]);
  if (!known) {
    std::snprintf(buf, sizeof buf, "%s", kUnknown);
    return buf;
  }
  s32 c = 0, n = 0;
  GetPDAEnm_No(type_no, &c, &n);
  std::snprintf(buf, sizeof buf, "%s", AddrM_PDA_ContString(2, c, n)[7]);
  return buf;
}

const char* StrPDAEnmDropItem(s32 type_no, s32 index) {
  static char buf[32];
  if (type_no < 0 || type_no >= PDA_ENEMY_TYPES || index < 0 || index > 4) return nullptr;
  const PDAContWork* e = type_entry(type_no);
  const EnemyTblRow* r = kind_row(EnemyLvTbl[type_no][0]);
  if (!e || !r) return nullptr;
  u16 item = r->drop[index];
  if (item == ST_NONE) {
    // The text for no drops appears once, on index 0, and only if all five places are empty; other
    // empty places give null.
    bool none = true;
    for (u16 d : r->drop) none = none && d == ST_NONE;
    if (index != 0 || !none) return nullptr;
    std::snprintf(buf, sizeof buf, "%s", kNoDrop);
  } else if (e->flags & m_pda_itemflags[index]) {
    std::snprintf(buf, sizeof buf, "%s%s", kIndent, GetItemName(item));
  } else {
    std::snprintf(buf, sizeof buf, "%s", kUnknown);
  }
  return buf;
}

const char* StrPDAEnm_Detail(s32 category, s32 number, s32 line) {
  return AddrM_PDA_ContString(2, category, number)[11 + line];
}

// Records what a defeated enemy taught. At most one voice plays: VOICE_LEARNT for the first new
// weak point or drop, VOICE_KNOWN if neither is new, and none when the entry call returns nonzero
// or announce is 0.
void M_PDA_Flag_KillEnemy(s32 kind, s32 weak, u32 drops) {
  s32 t, l;
  if (!GetPDAEnmCnvId(kind, &t, &l)) return;
  PDAContWork* e = type_entry(t);
  if (!e) return;
  s32 c = 0, n = 0;
  GetPDAEnm_No(t, &c, &n);
  // The entry call stands first because || would skip it if announce were tested before it.
  bool announced = SetPDAContWork_Get(2, c, n) != 0 || pda().announce == 0;
  e->flags |= m_pda_hpflags[l];
  if (weak) {
    if (!announced && !(e->flags & m_pda_whpflags[l])) {
      ReqVoiceNaviSe(VOICE_LEARNT);
      announced = true;
    }
    e->flags |= m_pda_whpflags[l];
  }
  if (drops) {
    s32 max = GetPDAEnmDropItemMax(t);
    for (s32 i = 0; i < max; ++i) {
      // Bit i of drops stands for place i of the drop table; bits past the last drop are ignored.
      if (!(drops & (1u << i))) continue;
      if (!announced && !(e->flags & m_pda_itemflags[i])) {
        ReqVoiceNaviSe(VOICE_LEARNT);
        announced = true;
      }
      e->flags |= m_pda_itemflags[i];
    }
  }
  if (!announced) ReqVoiceNaviSe(VOICE_KNOWN);
}

// ---- Glossary icons ----

namespace {

// SAMPLE CONTENT: each word's kind icon (0, 1, 2 or 4) by a rule over its slot; placeholder slots
// carry 0.
struct IconRow {
  u8 icon[64];
};
// Slot plus row, modulo 5, picks the icon: 0, 1 and 2 stay, 3 becomes 4 and 4 becomes 0. Row 2,
// slot 1 gives 3 and so icon 4.
constexpr IconRow make_icons(s32 row) {
  IconRow t{};
  for (s32 s = 0; s < 64; ++s) t.icon[s] = u8((s + row) % 5 == 3 ? 4 : (s + row) % 5 == 4 ? 0 : (s + row) % 5);
  return t;
}
constexpr IconRow kIcons[PDA_DIC_ROWS] = {make_icons(0), make_icons(1), make_icons(2), make_icons(3), make_icons(4),
                                          make_icons(5), make_icons(6), make_icons(7), make_icons(8), make_icons(9)};

}  // namespace

const u8* const m_pda_cont_icn_dic[PDA_DIC_ROWS] = {kIcons[0].icon, kIcons[1].icon, kIcons[2].icon, kIcons[3].icon,
                                                    kIcons[4].icon, kIcons[5].icon, kIcons[6].icon, kIcons[7].icon,
                                                    kIcons[8].icon, kIcons[9].icon};

// The rule fills all 64 places of a row, so the placeholder slots after the named words are set to
// 0 here.
s32 M_PDA_Cont_GetDicIcnNum(s32 row, s32 slot) {
  if (row < 0 || row >= PDA_DIC_ROWS || slot < 0 || slot >= m_pda_dic_size[row]) return -1;
  return slot < m_pda_dic_named[row] ? m_pda_cont_icn_dic[row][slot] : 0;
}
