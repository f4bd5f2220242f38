// The staff's quest acceptance table: the six quest slots, and a quest composed from any three words
// put straight into a chosen slot, each word triple checked against the placement table.
#pragma once
#include "platform/types.h"
#include "state/vost_dat.h"

struct ProcessRecord;

extern const char* const strM_QstSet_ErrMsg[4];

struct QstChkWork {
  ProcessRecord* word[3];
  ProcessRecord* message;
  QstWork qst;
  s16 state;  // 0-4
  s16 slot;
  s16 row;
  s16 check;
  f32 x, y;
};

// The placement record of a word triple (0 or more), or why it cannot be a quest: -1 another
// occupied slot already uses the place word, -2 no placement for (place, enemy), -3 the enemy and
// the kill word lie in different word groups.
s32 M_QstChk_Word(const QstWork* q);
// Fills the record's reward, requested item, kind and placement from its words; 0 when the triple
// does not check.
s32 M_QstChk_Accept(QstWork* q);
ProcessRecord* startM_QstChkProc(ProcessRecord* parent);
