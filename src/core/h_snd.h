// Music and streamed sound effects: the music table, the sound table, the sixteen voice records
// (record 0 the music, 1-15 sounds) and the bank-set requests, with the per-frame step that fades,
// restarts and releases streams.
#pragma once
#include <array>

#include "platform/adx/adxt.h"
#include "platform/types.h"

constexpr s32 BGM_TBL_ROWS = 71;
constexpr s32 SE_TBL_ROWS = 3191;
constexpr s32 SE_VOICES = 16;
constexpr s32 SE_READ_SLOTS = 7;
constexpr s32 SND_ADX_WORK_STEREO = 197092;
constexpr s32 SND_ADX_WORK_MONO = 98596;
constexpr s32 SND_STOP_FADE_FRAMES = 60;
constexpr s32 SND_LEVEL_SILENT = -999;

struct BgmEntry {
  const char* path;
};
extern const BgmEntry BgmTbl[BGM_TBL_ROWS];

enum : u8 { SE_KIND_ADX = 0, SE_KIND_BANK = 1 };
struct SeEntry {
  u8 kind;     // 1 a bank sound, any other value an ADX file
  u16 file;    // ADX: the file number
  u8 slot;     // bank: the bank slot 0-6
  u8 voice;    // the voice record
  s8 sound;    // bank: the sound's number in its bank
};
extern const std::array<SeEntry, SE_TBL_ROWS> SeTbl;
// The path of an ADX sound's file ("sound\adx\se1\04013.adx"); `out` holds at least 32 characters.
void H_SeFileName(u16 file, char* out);

enum : s16 { SND_ST_STOP = 0, SND_ST_PLAY = 1, SND_ST_FADEOUT = 2, SND_ST_FADEIN = 3 };
struct SeVoice {
  u32 active;
  u16 number;
  s16 fade_cnt;
  s16 state;     // record 0: SND_ST_*; records 1-15: 0 playing, 2 fading out, 3 fading in
  s16 fade_len;
  ADXT stream;
  void* amp_work;
};
extern SeVoice H_SeVoice[SE_VOICES];

enum : u16 { SE_READ_INIT = 0, SE_READ_LOADED = 1, SE_READ_REQUEST = 2, SE_READ_LOADING = 3 };
struct SeReadCb {
  u16 state;
  u16 set;
  u16 slot;
  u32 loaded;
};
extern SeReadCb H_SeReadCb[SE_READ_SLOTS];

extern u8 h_snd_adx_work[3][SND_ADX_WORK_STEREO];
extern u8 h_snd_adx_work_ch4[SND_ADX_WORK_MONO];

// Output levels for the configuration's volume settings 0-7.
s32 H_BgmLevel(s32 volume);
s32 H_SeLevel(s32 volume);
// L + (-999 - L) × (len - c) / len, truncating toward zero.
s32 H_SndFadeLevel(s32 target, s32 cnt, s32 len);

void H_InitSndDriver();
void H_SndDriver();

s32 ReqBgm(s32 n);
s32 StopBgm();
s32 FadeOutBgm(s32 frames);
s32 FadeInBgm(s32 n, s32 frames);
s32 _StopBgm();
void ChgBgmVol();
s32 PauseBgm();
s32 RePlayBgm();

s32 ReqSe(s32 n);
s32 StopSe(s32 n);
s32 FadeOutSe(s32 n, s32 frames);
s32 FadeInSe(s32 n, s32 frames);
s32 ChkSe(s32 n);
s32 ChkSe2(s32 n);
s32 ReqVoiceNaviSe(s32 v);
void ChgSeVol();
void ChgOutputMono();
s32 GetAdxVol();
void AllSoundStop();

s32 SetupSe(s32 slot, s32 set);
s32 SyncSetupSe(s32 slot);
