// The accepted-quest screen: reporting a quest done with its requested item, or refusing it.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 QST_TRUST_MAX = 20;

struct QstSelWork {
  s32 mode;    // 0 report, 1 refuse
  s16 select;  // the selected quest row
  s16 source;  // item source: 0 home storage, 1 held, 2 equipped
};

// Completes the selected quest: takes its item from the source, raises the client's trust, pays one
// gift tier when the trust reaches it, pays the reward and empties the slot.
void M_QstSel_ItemMl(ProcessRecord* p);
// What a refusal leaves behind once its row has faded: the client's trust falls by 4 (not below 0)
// and the quest leaves its slot.
void M_QstSel_QstRfs_Done(ProcessRecord* p);
