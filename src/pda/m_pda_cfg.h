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

struct ProcessRecord;
struct BlbrdSprite;

extern const char* const m_pda_cfg_bool_str[2];
extern const f32 m_pda_cfg_bool_centering[2];
extern const char* const m_pda_cfg_snd_str[2];
extern const char* const m_pda_cfg_lan_str[2];
extern const f32 m_pda_cfg_lan_centering[2];

struct PDACfgPageWork {
  PDAConfigWork settings;
  ProcessRecord* title;
  void* keyLink;
  BlbrdSprite* cursor[3];
  BlbrdSprite* gauge[3];
  BlbrdSprite* pip[3][7];
  BlbrdSprite* icon[3];
  BlbrdSprite* header;
  ProcessRecord* name[PDA_CFG_ITEMS];
  ProcessRecord* value[6];  // camera, vibration, sound, voice navigation, melody number, melody name
  s16 state;                // 0 create, 1 title, 2 opening, 3 input, 4 end
  s16 item;
  f32 base[3][2];
  s32 frame;
  s32 melodies;  // the ring melody's value count: the owned melodies
};

// The configuration page (page 5): its item keys come from the process's own controller state.
ProcessRecord* startM_PDA_ConfigProc(ProcessRecord* pda, void* keyLink);
