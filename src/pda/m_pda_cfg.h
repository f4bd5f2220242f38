// The PDA's configuration page: nine settings changed with the directional buttons, stored and
// applied after every change.
#pragma once
#include "platform/types.h"
#include "state/vost_dat.h"

constexpr s32 PDA_CFG_ITEMS = 9;
constexpr s32 PDA_CFG_MELODY = 8;

extern const char* const m_pda_cfg_menu_str[PDA_CFG_ITEMS];
extern const s32 m_pda_cfg_menu_stepmax[PDA_CFG_ITEMS];
extern const char* const m_pda_cfg_mel_str[20];

// Steps setting `item` of the page's record by one place (dir -1 LEFT, +1 RIGHT), wrapping within
// its values; the ring melody walks the owned list. Returns 1 when the value changed.
s32 M_PDA_Cfg_ChgValue(PDAConfigWork* c, s32 item, s32 dir);
// Writes the page's record into the store and applies the sound and vibration settings at once.
void M_PDA_Cfg_SetConfig(const PDAConfigWork* c);
