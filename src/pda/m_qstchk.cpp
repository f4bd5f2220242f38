// The staff's quest acceptance table.
#include "pda/m_qstchk.h"

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "pda/m_qst.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/s_chrfnt.h"

// Runs a screen on which a quest is composed from three words and written straight into a quest
// slot. The work record carries everything between frames: state 0 makes the canvases, 1 draws up
// a fresh record, 2 edits it from the pad, 3 stores it and returns to 1, and 4 ends the process.
// M_QstChk_Word judges a triple, and its negative results, negated, index the messages here.
// M_QstChk_Accept repeats that check and fills in the rest of the record, so it has to succeed
// before the record is stored.
const char* const strM_QstSet_ErrMsg[4] = {
    "エラーなし（○ボタンで登録）"_sj,
    "Ａの値が同じクエストがすでに登録されています"_sj,
    "ＡとＢの組み合わせが不正です"_sj,
    "ＢとＣの組み合わせが不正です"_sj,
};

namespace {

constexpr u32 WHITE = 0xFFFFFFFFu, RED = 0xFF0000FFu;

QstChkWork* work(ProcessRecord* p) { return static_cast<QstChkWork*>(getProcessData(p)); }

// The search stops at the first negative place or after QST_CHK_RECORDS entries. The first
// matching pair wins, and -1 means there is none.
s32 find_chk(s32 place, s32 word) {
  for (s32 n = 0; n < QST_CHK_RECORDS && AddrQstChkWork(n)->place >= 0; ++n)
    if (AddrQstChkWork(n)->place == place && AddrQstChkWork(n)->word == word) return n;
  return -1;
}

const char* word_text(s32 cls, s32 no) {
  const char* t = GetQstWord_word(cls, no);
  return t ? t : "";
}

// Picks the lowest free slot, or slot 0 when all are occupied, in which case storing replaces that
// quest. A nonzero number is what marks a slot as occupied, so the record needs one before it is
// stored.
void new_record(QstChkWork* w) {
  w->slot = 0;
  for (s16 s = 0; s < ST_QST_SLOTS; ++s)
    if (GetQstWork(s)->no == 0) {
      w->slot = s;
      break;
    }
  w->qst = QstWork{};
  w->qst.no = 999;
  w->qst.client = u16(RpRandom() % u32(QST_CLIENTS));
  for (u16& s : w->qst.sentence) s = u16(RpRandom() & 15);
}

void M_QstChk_DrawAccept(const QstChkWork* w) {
  H_DbgPrint(2, 2, "Quest Accept Table");
  for (s32 s = 0; s < ST_QST_SLOTS; ++s) {
    const QstWork* q = GetQstWork(s);
    H_DbgPrint(2, f32(4 + s), "%sNo.%d %02d %02d %02d ItemId=%03d %s", s == w->slot ? ">" : " ", s, q->word[0], q->word[1],
               q->word[2], q->item == QST_ITEM_NONE ? 0 : q->item, q->no != 0 ? "o" : "x");
  }
}

void edit(QstChkWork* w) {
  const PadInfo& pad = padinfo[0];
  // A circle press on a triple that fails the check does not return, so the frame goes on and
  // shows the reason.
  if (pad.pressed & PAD_CIRCLE) {
    if (M_QstChk_Word(&w->qst) >= 0) {
      w->state = 3;
      return;
    }
  } else if (pad.pressed & PAD_CROSS) {
    w->state = 4;
    return;
  }
  if (pad.repeat & PAD_UP) w->row = s16(w->row == 0 ? 2 : w->row - 1);
  else if (pad.repeat & PAD_DOWN) w->row = s16(w->row == 2 ? 0 : w->row + 1);
  u16& cur = w->qst.word[w->row];
  if (pad.repeat & PAD_LEFT) cur = u16(cur == 0 ? QST_WORDS - 1 : cur - 1);
  else if (pad.repeat & PAD_RIGHT) cur = u16(cur + 1 >= QST_WORDS ? 0 : cur + 1);
  // Left and right wrap around, but these jumps of 16 stop at the ends: from 20, R1 gives 31, and
  // from 9, L1 gives 0.
  if (pad.pressed & PAD_L1) cur = u16(cur < 16 ? 0 : cur - 16);
  else if (pad.pressed & PAD_R1) cur = u16(cur + 16 > QST_WORDS - 1 ? QST_WORDS - 1 : cur + 16);
  if (pad.pressed & PAD_L2) w->slot = s16(w->slot == 0 ? ST_QST_SLOTS - 1 : w->slot - 1);
  else if (pad.pressed & PAD_R2) w->slot = s16(w->slot + 1 >= ST_QST_SLOTS ? 0 : w->slot + 1);

  // Checked after the pad has been read, so that the red word and the message fit the words now
  // shown. Result -2, for example, reddens the second word and picks message 2.
  w->check = s16(M_QstChk_Word(&w->qst));
  const s32 bad = w->check == -1 ? 0 : w->check == -2 ? 1 : w->check == -3 ? 2 : -1;
  static const char* const kLabel[3] = {"Ａ "_sj, "Ｂ "_sj, "Ｃ "_sj};
  for (s32 i = 0; i < 3; ++i) {
    if (!w->word[i]) continue;
    M_CHRFNT_SetRgba(w->word[i], i == bad ? RED : WHITE);
    S_CHRFNT_SjisPrintf(w->word[i], "%s%s", kLabel[i], word_text(i, w->qst.word[i]));
  }
  if (w->message) S_CHRFNT_SjisPrintf(w->message, "%s", strM_QstSet_ErrMsg[w->check >= 0 ? 0 : -w->check]);
  M_QstChk_DrawAccept(w);
  H_DbgPrint(2, 14, "AcceptNo.%d\n\n   %02d%s\n   %02d%s\n   %02d%s\n", w->slot, w->qst.word[0], w->row == 0 ? " >" : "",
             w->qst.word[1], w->row == 1 ? " >" : "", w->qst.word[2], w->row == 2 ? " >" : "");
}

ProcWord M_QstChkProc(ProcessRecord* p) {
  QstChkWork* w = work(p);
  switch (w->state) {
    case 0: {
      static const f32 kAt[4][2] = {{100, 190}, {100, 210}, {100, 230}, {50, 280}};
      for (s32 i = 0; i < 4; ++i) {
        ProcessRecord* c =
            S_CHRFNT_CreateCanvas(p, 0, 0, WHITE, kAt[i][0], kAt[i][1], 512.0f, 448.0f, 0.0f, 0.0f, 110.0f, 1, 1, 1, 1);
        if (i < 3) w->word[i] = c;
        else w->message = c;
      }
      w->state = 1;
      break;
    }
    case 1:
      new_record(w);
      w->state = 2;
      break;
    case 2:
      edit(w);
      break;
    case 3:
      if (M_QstChk_Accept(&w->qst)) {
        SetQstWork(w->slot, &w->qst);
        ClrGameFlag(u16(1159 + w->slot), "m_qstchk", __LINE__);
      }
      // A refused record is dropped as well: state 1 draws up a new one either way.
      w->state = 1;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_QstChkProcDel(ProcessRecord* p) { custom_free(getProcessData(p)); }

}  // namespace

s32 M_QstChk_Word(const QstWork* q) {
  if (!q) return -2;
  // The slot chosen for storing counts too, so a quest cannot be replaced by one with the same
  // place word.
  for (s32 s = 0; s < ST_QST_SLOTS; ++s) {
    const QstWork* o = GetQstWork(s);
    if (o->no != 0 && o->word[0] == q->word[0]) return -1;
  }
  const s32 rec = find_chk(q->word[0], q->word[1]);
  if (rec < 0) return -2;
  // Words 0-15 and 16-31 form two groups, and both words must come from the same one: 5 with 20 is
  // refused, 20 with 25 passes.
  if ((q->word[1] < 16) != (q->word[2] < 16)) return -3;
  return rec;
}

s32 M_QstChk_Accept(QstWork* q) {
  const s32 rec = M_QstChk_Word(q);
  if (rec < 0) return 0;
  s32 share = 0, low = 0, range = 0;
  for (s32 cls = 0; cls < QST_WORD_CLASSES; ++cls) {
    const QstWordRec* r = GetQstWord(cls, q->word[cls]);
    if (!r) return 0;
    share += r->reward;
    low += r->levelLow;
    range += r->levelRange;
  }
  const QstClnt* c = GetQstClnt(q->client);
  // The division comes first and drops the remainder: a share of 250 at rate 10 gives 2 * 10 + 250
  // = 270. An unknown client adds nothing.
  q->reward = (share / 100) * (c ? c->rate : 0) + share;
  u16 cand[QST_ITEM_LAST + 1];
  s32 n = 0;
  for (s32 id = 0; id <= QST_ITEM_LAST; ++id) {
    // The three words' sums are the bounds themselves, both inclusive: sums of 5 and 12 admit
    // levels 5 to 12.
    const s32 level = GetItemTblPtr(u16(id))->level;
    if (level >= low && level <= range) cand[n++] = u16(id);
  }
  // With no item in the bounds the quest is still accepted, only without a requested item.
  q->item = n > 0 ? cand[RpRandom() % u32(n)] : QST_ITEM_NONE;
  if (q->word[1] >= 16) {
    if (q->word[2] < 16) vostAssertFunc_("m_qstchk", __LINE__);
    q->type = 1;
  } else {
    q->type = 0;
  }
  CopyQstDataWork(q, rec);
  return 1;
}

ProcessRecord* startM_QstChkProc(ProcessRecord* parent) {
  auto* w = static_cast<QstChkWork*>(custom_calloc(1, sizeof(QstChkWork), MEM_CATEGORY_GAME, "m_qstchk", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, 2113, "M_QstChkProc", M_QstChkProc, M_QstChkProcDel, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}
