// The guild's quest list.
#include "pda/m_gldlst.h"

#include "core/vosttask.h"
#include "pda/m_qst.h"
#include "state/vost_dat.h"

s32 M_GldLst_Fee(s32 reward) { return s32(f32(reward) * 0.05f); }

s32 M_GldLst_Charge(s32 reward) {
  if (GetGldWork()->qstNum >= ST_QST_SLOTS) return -1;
  s32 fee = M_GldLst_Fee(reward), money = St_GetPcMony(ST_PC_ID);
  if (money < fee) return 0;
  St_SetPcMony(ST_PC_ID, money - fee);
  return 1;
}

void M_GldLst_Refill(ProcessRecord* p) {
  QstGenWork* w = static_cast<QstGenWork*>(getProcessData(p));
  if (!w) return;
  s32 before = w->qstNum;
  M_QuestGeneration_sort(p);
  M_QuestGeneration_init(p);
  if (w->qstNum == before && before > 0) M_QuestGeneration_main(p, before - 1);
}
