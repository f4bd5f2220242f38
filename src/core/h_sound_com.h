// Sound-bank effects: seven bank slots with fixed areas of SPU2 memory, the loader that reads a
// bank set into a slot and binds it to a synthesiser, and sixteen bank voices.
#pragma once
#include "platform/types.h"

struct CDvdReadReq;

constexpr s32 H_SND_COM_SLOTS = 7;
constexpr s32 H_SND_COM_VOICES = 16;
constexpr s32 HD_BD_FILE_SETS = 96;

enum : u16 {
  SND_COM_ST_INIT = 0,
  SND_COM_ST_IDLE = 1,
  SND_COM_ST_REQUEST = 2,
  SND_COM_ST_READ_HD = 3,
  SND_COM_ST_HD_MOVED = 4,
  SND_COM_ST_READ_BD = 5,
};

struct HdBdFile {
  const char* hd;
  const char* bd;
  const char* sq;  // not loaded
};
extern const HdBdFile HD_BD_FILE_LIST[HD_BD_FILE_SETS];

struct H_SND_COM_CB_T {
  u16 state;
  CDvdReadReq* req;
  u16 set;
  s32 synth;
  s32 port;
  s32 msin;
  u32 bound;
  u32 hd_buf;   // IOP address
  u32 hd_size;
  u32 spu2;     // SPU2 address of the slot's area
  u32 bd_size;
};
extern H_SND_COM_CB_T H_SND_COM_CB[H_SND_COM_SLOTS];
// The size of each slot's SPU2 area.
extern const u32 H_SND_COM_AREA[H_SND_COM_SLOTS];

struct H_SND_COM_VOICE_T {
  u32 active;
  u16 slot;
  u16 sound;
};
extern H_SND_COM_VOICE_T H_SND_COM_VOICE[H_SND_COM_VOICES];

void h_sound_com_init();
void h_sound_com_loop();
void H_ReqSetupSndComBank(s32 slot, s32 set);
s32 H_SyncSndComBank(s32 slot);
void H_ReleaseSndComBank(s32 slot);
void H_ReqSeSndCom(s32 slot, s32 voice, s32 sound);
void H_StopSeSndCom(s32 slot, s32 voice, s32 sound);
// The start velocity of bank sounds for an effect volume setting.
s32 H_SndComVelocity(s32 volume);
