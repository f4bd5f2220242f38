// What the PDA knows and how it gets there: ring melodies, mail deletion, memo reading, and the mail
// delivery queue with its arrival task.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 PDA_MELODIES = 20;

struct M_PDA_AppendRec {
  s16 mail;
  s16 row;    // glossary row, -1 none
  s16 slot;   // glossary slot, -1 none
  s16 melody; // -1 none
};

extern const s32 m_pda_melody[PDA_MELODIES];
extern const M_PDA_AppendRec arrM_PDA_Append[];

struct M_PDA_GetMailProcWork {
  s32 mail;
  s32 counter;
};

void M_PDA_Flag_GetMelody(s32 melody);
s32 GetPDAMelodySe(s32 melody);
void M_PDA_Flag_DelMail(s32 mail);
void M_PDA_Flag_ReadMemo(s32 memo);

// Queues a mail to arrive after `frames` counted frames and returns its queue slot; a full queue
// delivers its soonest-due mail at once to make room.
s32 SetMailWork(s32 mail, s32 frames);
void SetRandMailWork(s16 mail);
// Counts the delivery queue down by one frame; a mail whose delay runs out gets its arrival task.
void CntMailWork();
// The arrival: rings the chosen melody and stores the mail when the ring ends or a button cuts it
// short (not before its eleventh frame).
ProcessRecord* startM_PDA_GetMailProc(ProcessRecord* parent, s32 mail);

// Checks the PDA's and the guild's values of a save record just loaded: a value outside its table
// becomes its "none" (or the new game's value), with a line saying so.
void M_PDA_ChkLoadData();

// ---- Enemy knowledge ----
constexpr s32 PDA_ENEMY_TYPES = 88;
extern const s16 EnemyLvTbl[PDA_ENEMY_TYPES][3];

s32 GetPDAEnmCnvId(s32 kind, s32* type_no, s32* level);
void GetPDAEnm_No(s32 type_no, s32* category, s32* number);
s32 GetPDAEnm_TypeNo(s32 category, s32 number);
s32 GetPDAEnmHpDispId(s32 kind);
s32 GetPDAEnmDropItemMax(s32 type_no);
const char* StrPDAEnmHitPoint(s32 type_no, s32 level);
const char* StrPDAEnmWeakPoint(s32 type_no);
const char* StrPDAEnmDropItem(s32 type_no, s32 index);
const char* StrPDAEnm_Detail(s32 category, s32 number, s32 line);
void M_PDA_Flag_KillEnemy(s32 kind, s32 weak, u32 drops);

// ---- Glossary icons ----
extern const u8* const m_pda_cont_icn_dic[10];
// The glossary word's kind icon (0, 1, 2 or 4), or -1 outside the rows.
s32 M_PDA_Cont_GetDicIcnNum(s32 row, s32 slot);
