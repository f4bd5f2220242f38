// The movie kit of the virtual console: players that play movie files of the disc volume (MPEG program
// streams with MPEG-1 or MPEG-2 video and an audio track) on the virtual clock.
//
// A player is created on a work area the game provides and started on a file of the current
// directory of a volume. Its frames are due by their time stamps as the vertical blanks pass from the
// start; each frame is handed out once, when it is due, as a frame object whose picture is the player's frame size
// (the creation parameters) in 32-bit pixels (R, G, B and 0x80 as alpha, byte by byte), held as
// 16 x 16 macroblocks of 256 pixels each, the macroblocks column by column. The audio track plays
// into the console's mixer from the start. A file that is not on the disc or cannot be decoded is
// reported once on stderr ("vost: movie: ...") and the player ends with its error status, so whoever
// polls it goes on as at a movie's end.
#pragma once
#include "platform/types.h"

struct MwsfdInitPrm {
  f32 vhz;        // refresh rate
  s32 disp_cycle;
  s32 disp_latency;
  s32 dec_svr;
  s32 rsv[4];
};

// Creation parameters: twelve words.
struct MwsfdCrePrm {
  s32 ftype;         // 1: movie files
  s32 max_bps;       // most bits a second of the files
  s32 max_width;     // the frame size the player hands out
  s32 max_height;
  s32 nfrm_pool_wk;  // frames decoded ahead
  s32 max_stm;       // streams
  void* work;        // the work area (mwPlyCalcWorkCprmSfd bytes)
  s32 wksize;
  s32 compo_mode;    // 0: frames come converted; 0x21: mwPlyFxCnvFrmMbARGB8888 converts each frame
  s32 buffmt;
  s32 rsv[2];
};

// The frame handed out by mwPlyGetCurFrm; bufadr is null when there is none.
struct MwsfdFrmObj {
  u32* bufadr;  // width x height pixels in macroblocks, column by column
  s32 fno;      // frame number, from 0
  s32 width;
  s32 height;
  s32 time;     // display time of the frame, in units of tunit a second
  s32 tunit;
};

enum : s32 {
  MWSFD_STAT_STOP = 0,
  MWSFD_STAT_PREP = 1,
  MWSFD_STAT_PLAYING = 2,
  MWSFD_STAT_PLAYEND = 3,
  MWSFD_STAT_ERROR = 4,
};

enum : s32 { MWSFD_COMPO_DIRECT = 0, MWSFD_COMPO_CONVERT = 0x21 };

struct MwPlyObj;
using MWPLY = MwPlyObj*;

constexpr s32 MWPLY_MAX_PLAYERS = 4;
constexpr s32 MWPLY_MAX_SIDE = 1024;

void mwPlyInitSfdFx(const MwsfdInitPrm* param);
// Waits for the next vertical sync; lower-priority threads run while the caller waits.
void mwPlySwitchToIdle();

// Bytes of work area a player with these parameters needs; 0 for a frame size it cannot make.
s32 mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* cprm);
// A player, or 0 when the parameters or the work area do not serve or every player is in use.
MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* cprm);
void mwPlyDestroy(MWPLY ply);
// Starts the file "VOL:NAME.EXT" (or "NAME.EXT" on "VOL") of the volume's current directory, once
// or looping until mwPlyReleaseLp.
void mwPlyStartFname(MWPLY ply, const char* fname);
void mwPlyStartFnameLp(MWPLY ply, const char* fname);
// Ends the looping: the movie ends at its next end.
void mwPlyReleaseLp(MWPLY ply);
void mwPlyStop(MWPLY ply);
s32 mwPlyGetStat(MWPLY ply);
// The frame due now on the virtual clock, handed out once: until the next is due there is none.
void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmObj* frm);
void mwPlyRelCurFrm(MWPLY ply);
// Converts the frame handed out into its macroblocks of 32-bit pixels (players of mode 0x21).
void mwPlyFxCnvFrmMbARGB8888(MWPLY ply, MwsfdFrmObj* frm);

// ---- the virtual console's own interface ----
// Destroys every player (start-up and tests).
void mwply_reset();
s32 mwply_player_count();
// Whether this build can decode movies.
bool mwply_available();
