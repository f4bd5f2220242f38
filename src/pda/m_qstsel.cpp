// The accepted-quest screen: reporting a quest done with its requested item, or refusing it.
#include "pda/m_qstsel.h"

#include "adventure/y_advmes.h"
#include "core/h_snd.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "pda/m_qst.h"
#include "state/vost_dat.h"

namespace {

constexpr s32 QST_REFUSE_TRUST = 4;
constexpr u16 QST_ALL_TRUST_ITEM = 6;
constexpr u16 QST_ALL_TRUST_FLAG = 3330;
constexpr s32 QST_DONE_TRAIT = 25;
constexpr s64 QST_MONEY_MAX = 999999999;

QstSelWork* sel(ProcessRecord* p) { return static_cast<QstSelWork*>(getProcessData(p)); }

void take_item(u16 item, s32 source) {
  bool taken = false;
  switch (source) {
    case 0: {
      u16 n = St_GetRoomItemNum(item);
      if (n > 0) {
        St_SetRoomItemNum(item, n - 1);
        taken = true;
      }
      break;
    }
    case 1:
      taken = St_DecCarryItem(item) || St_DecEquipItem(item);
      break;
    case 2:
      taken = St_DecEquipItem(item) != 0;
      break;
    default:
      break;
  }
  if (!taken) VOST_ASSERT_FAIL();
}

// One tier at most per completion; the tier advances even when the six deliveries are full.
void pay_gift(s32 client) {
  GldWork* g = GetGldWork();
  s16 tier = g->gift[client];
  if (tier < 0 || tier >= QST_GIFT_TIERS) return;
  const QstGiftRec& t = m_qst_gift[client][tier];
  if (g->trust[client] < t.trust) return;
  u16 rec[20] = {};
  bool items = false;
  for (s32 k = 0; k < QST_GIFT_ITEMS; ++k) {
    rec[1 + k] = t.item[k] < 0 ? ST_NONE : u16(t.item[k]);
    if (t.item[k] >= 0) items = true;
  }
  rec[0] = u16((items ? 1 : 0) | (t.gift >= 0 ? 4 : 0));
  rec[17] = u16(client);
  rec[18] = 0;
  rec[19] = u16(t.gift);
  St_SetMasterReciveItem(rec);
  g->gift[client] = s16(tier + 1);
}

void leave_slot(QstSelWork* w) {
  if (!DelQstWork(w->select)) VOST_ASSERT_FAIL();
  w->select = 0;
}

}  // namespace

void M_QstSel_ItemMl(ProcessRecord* p) {
  QstSelWork* w = sel(p);
  QstWork* q = w ? GetQstWork(w->select) : nullptr;
  if (!q || !ChkSetQstWork(w->select) || q->client >= QST_CLIENTS) {
    VOST_ASSERT_FAIL();
    return;
  }
  take_item(q->item, w->source);
  GldWork* g = GetGldWork();
  s32 c = q->client;
  if (q->type == 0)
    g->trust[c] = s16(g->trust[c] + 2);
  else if (q->type == 1)
    g->trust[c] = s16(g->trust[c] + 1);
  else
    VOST_ASSERT_FAIL();
  if (g->trust[c] > QST_TRUST_MAX) g->trust[c] = QST_TRUST_MAX;
  pay_gift(c);
  // Summed in 64 bits: a reward from a damaged save must not wrap the purse round.
  s64 money = s64(St_GetPcMony(ST_PC_ID)) + q->reward;
  St_SetPcMony(ST_PC_ID, s32(money < 0 ? 0 : money > QST_MONEY_MAX ? QST_MONEY_MAX : money));
  leave_slot(w);
  ReqSe(34);
  SetPlayerSpMatter(QST_DONE_TRAIT);
  if (!ChkGameFlag(QST_ALL_TRUST_FLAG, "m_qstsel", __LINE__)) {
    bool all = true;
    for (s32 k = 0; k < QST_CLIENTS; ++k) all = all && g->trust[k] >= QST_TRUST_MAX;
    if (all) {
      St_SetGildReciveItem(QST_ALL_TRUST_ITEM, 1);
      SetGameFlag(QST_ALL_TRUST_FLAG, "m_qstsel", __LINE__);
    }
  }
}

void M_QstSel_QstRfs_Done(ProcessRecord* p) {
  QstSelWork* w = sel(p);
  QstWork* q = w ? GetQstWork(w->select) : nullptr;
  if (!q || !ChkSetQstWork(w->select)) {
    VOST_ASSERT_FAIL();
    return;
  }
  GldWork* g = GetGldWork();
  if (q->client < QST_CLIENTS) {
    s32 t = g->trust[q->client] - QST_REFUSE_TRUST;
    g->trust[q->client] = s16(t < 0 ? 0 : t);
  }
  leave_slot(w);
}
