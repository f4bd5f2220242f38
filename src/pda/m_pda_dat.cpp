// Ring melodies, mail deletion, memo reading and the mail delivery queue with its arrival task.
#include "pda/m_pda_dat.h"

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "state/vost_dat.h"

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

ProcWord M_PDA_GetMailProc(ProcessRecord* p) {
  auto* w = static_cast<M_PDA_GetMailProcWork*>(getProcessData(p));
  if (!w) return PROC_END;
  s32 se = arrival_se();
  if (w->counter == 0) ReqSe(se);
  if (w->counter < ARRIVAL_MIN_FRAMES || (padinfo[0].pressed == 0 && ChkSe(se) == 0)) {
    ++w->counter;
    return PROC_CONTINUE;
  }
  StopSe(se);
  SetPDAContWork_Get(0, 0, w->mail);
  // What the mail brings along is stored quietly: the mail itself has spoken.
  u32 announce = pda().announce;
  pda().announce = 0;
  for (const M_PDA_AppendRec* a = arrM_PDA_Append; a->mail >= 0; ++a) {
    if (a->mail != w->mail) continue;
    if (a->row >= 0 && a->slot >= 0) SetPDAContWork_Get(1, a->row, a->slot);
    if (a->melody >= 0) M_PDA_Flag_GetMelody(a->melody);
  }
  pda().announce = announce;
  return PROC_END;
}

void M_PDA_GetMailProcDel(ProcessRecord* p) { custom_free(getProcessData(p)); }

}  // namespace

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

void M_PDA_Flag_DelMail(s32 mail) {
  PDAWork& p = pda();
  if (mail < 0 || mail >= ST_MAIL_ENTRIES || p.mailNum < 1) return;
  PDAContWork& e = p.mail[mail];
  if (!(e.flags & 0x1u) || (e.flags & 0x8u)) return;
  e.flags |= 0x8u;
  if ((e.flags & 0x4u) && p.mailRecv > 0) --p.mailRecv;
  u32 held = p.mailNum > u32(ST_MAIL_ENTRIES) ? u32(ST_MAIL_ENTRIES) : p.mailNum;
  s32 at = -1;
  for (u32 i = 0; i < held && at < 0; ++i)
    if (p.mailOrder[i] == u32(mail)) at = s32(i);
  // A mail that the order list does not hold (a damaged save) is only marked deleted: the list and
  // its count stay as they are.
  if (at < 0) return;
  for (s32 i = at; i < ST_MAIL_ENTRIES - 1; ++i) p.mailOrder[i] = p.mailOrder[i + 1];
  --p.mailNum;
}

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
  u32 held = 0, unread = 0;
  for (s32 page = 0; page < PDA_MEMOS; ++page)
    if (p.memoStat[page] > 0) {
      ++held;
      if (p.memoWord[page] == 0) ++unread;
    }
  p.memoNum = held;
  p.memoNum0 = unread;
}

s32 SetMailWork(s32 mail, s32 frames) {
  for (s32 i = 0; i < ST_MAIL_QUEUE; ++i) {
    MailDatWork* m = AddrMailDatWork(i);
    if (m->no >= 0) continue;
    *m = {mail, frames};
    return i;
  }
  s32 soonest = 0;
  for (s32 i = 1; i < ST_MAIL_QUEUE; ++i)
    if (AddrMailDatWork(i)->frames < AddrMailDatWork(soonest)->frames) soonest = i;
  MailDatWork* m = AddrMailDatWork(soonest);
  startM_PDA_GetMailProc(nullptr, m->no);
  *m = {mail, frames};
  return soonest;
}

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
    if (m->frames > 1) {
      --m->frames;
      continue;
    }
    s32 mail = m->no;
    *m = {-1, -1};
    startM_PDA_GetMailProc(nullptr, mail);
  }
}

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
    custom_free(w);
  }
  return p;
}
