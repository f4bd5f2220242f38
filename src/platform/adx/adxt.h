// The streamed-audio kit's players. A player is created on a work area the game provides, started
// on a file of the current directory of a volume, and plays it into the console's mixer
// (platform/sound/mixer.h) as the vertical blanks pass.
//
// On the host a start reads the whole file and checks its header; the stream is then decoded a
// frame of 32 samples at a time as it plays. A file that is not on the disc, or that is damaged,
// is reported once on stderr ("vost: sound: ...") and the player ends at once without a sound, so
// whoever polls it sees the end and goes on.
#pragma once
#include "platform/types.h"

struct AdxtObj;
using ADXT = AdxtObj*;

enum : s32 {
  ADXT_STAT_STOP = 0,     // created or stopped
  ADXT_STAT_DECINFO = 1,  // reading the header
  ADXT_STAT_PREP = 2,     // preparing to play
  ADXT_STAT_PLAYING = 3,
  ADXT_STAT_DECEND = 4,   // all data decoded, still sounding
  ADXT_STAT_PLAYEND = 5,  // ended
  ADXT_STAT_ERROR = 6,
};

constexpr s32 ADXT_MAX_PLAYERS = 16;
constexpr s32 ADXT_VOL_MIN = -999;

// Work bytes the amplitude analysis of a player with maxnch channels needs.
s32 ADXT_CalcAmpWork(s32 maxnch);
// A player for streams of at most maxnch channels on the caller's work area; 0 when there is no
// work area, maxnch is not 1 or 2, or every player is in use.
ADXT ADXT_Create(s32 maxnch, void* work, s32 worksize);
void ADXT_Destroy(ADXT adxt);
// Starts the file "VOL:NAME.EXT" (or "NAME.EXT" on the volume "VOL") of the volume's current directory.
void ADXT_StartFname(ADXT adxt, const char* fname);
void ADXT_Stop(ADXT adxt);
s32 ADXT_GetStat(ADXT adxt);
// Output level -999 (silence) .. 0 (full), 0.1 dB a step.
void ADXT_SetOutVol(ADXT adxt, s32 vol);
s32 ADXT_GetOutVol(ADXT adxt);
// With the flag set a stream that has loop points plays its loop for ever; a stream without loop
// points ends either way.
void ADXT_SetLpFlg(ADXT adxt, s32 flg);
void ADXT_Pause(ADXT adxt, s32 sw);
// 1: every player's left and right are mixed into one channel.
void ADXT_SetOutputMono(s32 flag);
// Attaches the amplitude analysis work; without it GetAmplitude gives 0.
void ADXT_SetAmpWork(ADXT adxt, void* work, s32 size);
// The peak magnitude (0..32767) of a channel's samples in the last field played.
s32 ADXT_GetAmplitude(ADXT adxt, s32 ch);

// ---- the virtual console's own interface ----
// Destroys every player (start-up and tests).
void adxt_reset();
// Players in use.
s32 adxt_player_count();
// The mixer's source for the players (added by ADXT_Init).
void adxt_mix(s32* acc, u32 frames);
// Samples per channel a player has played since its start (for tests), 0 for no player.
u64 adxt_played(ADXT adxt);
