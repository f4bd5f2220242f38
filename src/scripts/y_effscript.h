// Effect scripts: the staged events of scenes and the dungeon. A script is a text of statements read in
// place from "adv/eff%04d.QZE" with its label index "adv/eff%04d.ESF"; the work holds the interpreter's
// state, the label cache, the armed jumps and every object the script shows (ID objects, link objects,
// text objects, character pictures, the flash and the veil).
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct CDvdReadReq;
struct BlbrdSprite;
struct EffectScriptWork;

constexpr s32 EFF_OBJS = 120;
constexpr s32 EFF_MES = 256;
constexpr s32 EFF_CHOBJ = 11;
constexpr s32 EFF_TRAILS = 10;
constexpr s32 EFF_GROUPS = 110;       // billboard groups
constexpr s32 EFF_LABELS = 256;
constexpr s32 EFF_LABEL_MAX = 14;      // characters of a label name
constexpr s32 EFF_ESF_ENTRY = 31;      // bytes of one label-index entry
constexpr s32 EFF_KEYWORDS = 27;
constexpr s32 EFF_SECOND_TABLE = 30;
constexpr u16 EFF_FREE = 0xFFFF;       // group of a free object slot
constexpr s32 EFF_DUNGEON_BASE = 1000; // numbers from here on are dungeon scripts
// Statements run back to back inside one frame until one waits; a script that jumps back without a
// wait would never give the frame back, so a frame runs at most this many statements.
constexpr s32 EFF_STATEMENTS_PER_FRAME = 512;
constexpr s32 EFF_TRACES = 64;

using EffFirstFunc = void (*)(EffectScriptWork* w, u8 step);
using EffSecondFunc = void (*)(EffectScriptWork* w, u8 step);

struct EffTrail {
  BlbrdSprite* sprite;
  f32 x, y, sa, sb, angle;
};

struct EffIdObj {
  ProcessRecord* spriteProc;
  u16 group;
  u16 anim;
  u8 playCode;
  s8 trailCount;
  EffTrail trail[EFF_TRAILS];
  f32 prevAngle;
  u8 moveActive;
  s16 moveFrame, moveTotal;
  f32 targetX, startX, targetY, startY;
  u8 moveMode;
  s32 targetDepth, startDepth;
  u8 depthMode, depthActive;
  s16 depthFrame, depthTotal, depthLoopCount, depthLoopCounter;
  u8 depthLoop;
  f32 sweep;
  s16 moveLoopCount, moveLoopCounter;
  u8 pingPong, restart;
  s16 rnd[8];
  u8 random;
  u8 revolution;
  s16 revLoopCount;
  u8 scaleActive;
  s16 scaleFrame, scaleTotal;
  f32 targetSX, startSX, targetSY, startSY;
  u8 scaleMode;
  s16 scaleLoopCount, scaleLoopCounter;
  u8 scalePingPong, scaleRestart;
  u8 rollActive;
  s16 rollFrame, rollTotal;
  f32 targetAngle, startAngle;
  s16 rollLoopCount, rollLoopCounter;
  u8 fadeActive;
  s16 fadeFrame, fadeTotal;
  u8 tA[4], sA[4], tR[4], sR[4], tG[4], sG[4], tB[4], sB[4];
  u8 fadeMode;
  s16 fadeLoopCount, fadeLoopCounter;
  u8 fadePingPong, fadeRestart;
  u8 loopMove;
  f32 zoomSX, zoomSY;
  f32 zoomTX, zoomTY;
  s16 zoomFrames;
  u8 trailsActive;
  f32 prevX, prevY;
  f32 prevSX, prevSY;
  u8 sePending;
  s16 seCounter, seDelay;
  s32 seNumber;
  u8 seStop;
  u8 waveAmp;
  s8 waveKind;
  u8 wavyActive;
  s8 waveSide, waveAxis;
  s16 waveLoopCount, waveLoopCounter;
  s16 swingFrame, swingPeriod;
  s16 phantomActive, phantomDelay;
  u8 phantomSource;
  f32 chOffX, chOffY;
  u8 chFollow, chSlot;
  s16 shakeWX, shakeWY;
  u8 shakeActive;
  f32 shakeOffX, shakeOffY;
  u8 shakePhase;
  u8 followSource;
  u8 followActive;
  f32 followX, followY;
  s32 moveLength;
};

struct EffLkObj {
  ProcessRecord* spriteProc;
  u16 group, anim;
  u8 playCode;
  u8 followFade, followMove, followScale, followRoll;
  s8 parent;
  f32 offX, moveStartX, offY, moveStartY;
  f32 depth;
  u8 moveMode, moveActive;
  s16 moveFrame, moveTotal, moveLoopCount, moveLoopCounter;
  u8 pingPong;
  s16 rnd[8];
  u8 random;
  s8 trailCount;
  EffTrail trail[EFF_TRAILS];
  u8 trailsActive;
  f32 prevX, prevY, prevSX, prevSY;
  f32 angle;
  u8 rollFollowStarted;
  s8 rollFollowDir;
  f32 rollFollowX, rollFollowY;
  f32 rollFollowRate;
  u8 orbitActive;
  f32 orbitSweep;
  s16 orbitFrame;
  f32 orbitFrames;
  s8 orbitDir;
  f32 orbitX, orbitY;
  u8 spiralActive;
  s16 spiralLoopCounter;
  f32 spiralX, spiralY;
  u8 spiralSpare;
  s16 spiralLoopCount;
  u8 rollActive;
  s16 rollFrame, rollTotal;
  s32 rollTarget, rollStart;
  u8 scaleActive;
  s16 scaleFrame, scaleTotal;
  f32 targetSX, startSX, targetSY, startSY;
  u8 scaleMode;
  s16 scaleLoopCount, scaleLoopCounter;
  u8 scalePingPong, scaleRestart;
  u8 fadeActive;
  s16 fadeFrame, fadeTotal;
  u8 tA[4], sA[4], tR[4], sR[4], tG[4], sG[4], tB[4], sB[4];
  u8 fadeMode;
  s16 fadeLoopCount, fadeLoopCounter;
  u8 fadePingPong, fadeRestart;
  u8 sePending;
  s16 seCounter, seDelay;
  s32 seNumber;
  u8 seStop;
};

struct EffMesCopy {
  ProcessRecord* canvas;
  s32 x, y;
};

struct EffMesObj {
  ProcessRecord* canvas;
  char text[29];
  f32 targetX, x, targetY, y;
  u8 font, style, depth, shadow;
  u16 moveRepeatCount, moveRepeats;
  u8 moveRepeat;
  s8 copyCount;
  EffMesCopy copy[EFF_TRAILS];
  u8 fadeActive;
  u16 fadeCounter, fadeFrames;
  u8 tA, cA, tR, cR, tG, cG, tB, cB;  // target and current byte per channel
  u8 fadeEase, fadeRepeat;
  u16 fadeRepeatCount, fadeRepeats;
  u8 moveActive;
  u16 moveCounter, moveFrames;
  u8 moveEase, moveDelete;
  u8 scaleActive;
  u16 scaleCounter, scaleFrames;
  f32 targetSX, sx, targetSY, sy;
  u8 scaleEase;
  u16 scaleRepeatCount, scaleRepeats;
  u8 scaleRepeat;
  u8 sePending;
  u16 seCounter, seDelay;
  u32 seNumber;
  u8 seStop;
  u8 trailOn;
  f32 readX, readY;
  f32 appliedSX, appliedSY;
  u16 image;
};

struct EffChObj {
  u8 slot;
  u8 character, pose;
  // A NUM or POSE past the byte was refused and none chosen since: READ reads nothing.
  u8 noCharacter, noPose;
  u8 r, g, b;
  s16 depth;
  u8 disp;
  u8 state;  // 0 free, 1 read requested, 2 loading, 3 show requested, 4 shown, 6 fading
  ProcessRecord* fadeProc;
  ProcessRecord* shakeProc;
  ProcessRecord* zoomProc;
  u8 shake;  // 1 started, 2 running, 0 off
  u16 showFrames;
  f32 moveX, moveY;
  u16 moveCounter, moveFrames;
  u8 moveActive;
};

struct EffFlash {
  u8 r, g, b;
  s16 outFrames, holdFrames, inFrames;
  s16 holdCounter;
  u8 state;
  u8 active;
};

struct EffVeil {
  ProcessRecord* proc;
  u8 r, g, b;
  s16 inFrames, holdFrames, outFrames;
  u8 state;  // 0 idle, 1 start requested, 2 running
  s32 depth;
};

struct EffLabelCache {
  u32 pos;  // offset in the text
  u8 passed;
  u8 absent;  // the text was searched and has no such label statement
};

struct EffectScriptWork {
  u8 procState;
  s32 number;
  const char* textBase;
  u8 slot;
  const char* stmtStart;
  u8 readStep;
  CDvdReadReq* qzeReq;
  CDvdReadReq* esfReq;
  const u8* esf;
  const u8* esfFirst;
  const EffFirstFunc* firstTbl;
  const EffSecondFunc* secondTbl;
  u8 firstStep;
  u8 state;
  s8 keyword;
  u8 secondStep;
  s8 secondKeyword;
  u8 dngSubStep;
  u16 dngDone;
  u8 runState;
  u16 status;
  BlbrdSprite* idSprite[EFF_OBJS];
  BlbrdSprite* lkSprite[EFF_OBJS];
  EffLabelCache labels[EFF_LABELS];
  u8 ifJump;
  const char* keyTarget;
  u8 keyArmed;
  u8 keyCode;
  const char* compTarget;
  s16 compFlag;
  const char* cmd;
  const char* arg;
  const char* dngCursor;
  const char* dngEnd;
  s16 grpNumber;
  s16 waitFrames, waited;
  u16 bgmNumber;
  EffIdObj id[EFF_OBJS];
  EffLkObj lk[EFF_OBJS];
  EffMesObj mes[EFF_MES];
  EffChObj ch[EFF_CHOBJ];
  EffFlash flash;
  EffVeil veil;
  char labelBuf[15];
  // The checked extent of the loaded files: the text ends at its first zero byte, the index holds
  // `labelCount` entries.
  u32 textSize;
  u32 labelCount;
  u8 endDone;       // the END actions have run
  u8 loopTraced;    // the per-frame statement bound was reported
  u8 dispatching;   // a dispatcher call is running (the statement count belongs to it)
  s32 frameStatements;
  u8 skipTraced;    // an unknown statement was reported, the furthest at lastSkip
  // The billboard groups this script holds a reference to (taken by B_GRP_READ): a script run again
  // reads its groups again without taking more, and gives back exactly what it took.
  u8 grpHeld[EFF_GROUPS];
  s32 traces;       // lines said
  u32 lastSkip;
  // The dungeon words said once each (a word that does nothing here, bit per word).
  u8 dngTraced[24];
};

// ---- files and runs ----
extern EffectScriptWork* EffType;
ProcessRecord* start_Y_AdvEffectScriptProc(ProcessRecord* parent, s32 number);
void Y_AdvScriptInit(ProcessRecord* process);
s32 ScriptCommandStat(ProcessRecord* process);
void Y_ScriptReadCommand(ProcessRecord* process);
s32 Y_ReScriptReadStat(ProcessRecord* process);
s32 Y_ReScriptStartStat(ProcessRecord* process);
void Y_ScriptStartCommand(ProcessRecord* process);
void Y_ScriptFileFree(ProcessRecord* process);
void Y_ScriptTaskKill(ProcessRecord* process);
void Y_ScriptCompulsoryEnd(ProcessRecord* process);
void Y_EffectScriptFileCheck();
void Y_EffectScriptFileFree();
s32 ReEffectNumForBankNumSearch(s32 number);
const u8* ReEsfHeaderTop(const u8* first, s32 label);
s32 Y_AdvReadEffectScrNum(EffectScriptWork* w);
s32 Y_AdvEffectScriptReadProc();
void Y_AdvEffectScriptInit(s32 number);
void Y_AdvEffectScriptReadCom();
u8 Y_AdvEffectScriptMainLoop();
void Y_AdvEffectScriptStartCom();
u8 Y_AdvEffectScriptStat();
s32 Y_ReExistenceStat();
void Y_AdvEffectScriptFree();
// Releases both files of a work (either may be missing) and forgets them.
void Y_EffFilesRelease(EffectScriptWork* w);
// Tears the objects of a work down (billboards, text canvases, group references, picture shakes).
void Y_EffObjectsTeardown(EffectScriptWork* w);
// Validates the loaded text and index; on a refusal prints the "vost: script:" line and returns false.
bool Y_EffCheckFiles(EffectScriptWork* w, const u8* qze, u32 qzeSize, const u8* esf, u32 esfSize);
// Prints "vost: script: effNNNN: " and the message.
// A script says at most EFF_TRACES things; a looping script would otherwise fill the terminal.
void Y_EffTrace(EffectScriptWork* w, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- interpreter ----
struct EffKeyword {
  const char* word;
  s32 length;
};
extern const EffKeyword ScriptEffectCommand[EFF_KEYWORDS];
extern const EffKeyword EffectRegistCommand[EFF_KEYWORDS];
extern const EffFirstFunc Y_EFFECT_RegistCommandFuncTbl[EFF_KEYWORDS];
extern const EffSecondFunc Y_ADV_EffCommandFuncTbl[EFF_SECOND_TABLE];
const char* Y_AdvEffectScriptCommandAnalyze(ProcessRecord* process, const char* start);
const char* Y_AdvEffectScriptAction(const char* start);
s32 GetEffectScrCommandNum(ProcessRecord* process, const char* text, const char** arg, char* copy);
s32 Y_ScriptGetScrCommandNum(const char* text, const char** arg, char* copy);
s32 GetRegistEffectCom(EffectScriptWork* w, const char* text, const char** arg, char* copy);
void Y_ADV_CMDFUNC_EFF_REGIST(EffectScriptWork* w, u8 step);
void Y_ScriptPhaseChange(EffectScriptWork* w, u8 sub);
void Y_ScriptEndPhase(EffectScriptWork* w);
char* ReLabelName(EffectScriptWork* w);
void Y_ADV_EFFCMDFUNC_GRP_READ(EffectScriptWork* w, u8 step);
void Y_ADV_EFFCMDFUNC_GRP_FREE(EffectScriptWork* w, u8 step);
void Y_ADV_EFFCMDFUNC_MDL_READ(EffectScriptWork* w, u8 step);
// The position where the next statement after `from` begins: the first later position at which a
// keyword starts, or the text's end (its zero byte).
const char* Y_EffNextStatement(const char* from);
// The object passes of one step.
void Y_EffSceneObjectPass(EffectScriptWork* w);
void Y_EffGlobalObjectPass(EffectScriptWork* w);
// The END actions (shared by the interpreter's END and the dispatcher's finish).
void Y_EffEndActions(EffectScriptWork* w, bool global);
// Reads a number at the command cursor; the cursor goes past it when one was read (0 otherwise).
s32 Y_EffNum(EffectScriptWork* w);
// Steps over one separator character (never past the text's end).
void Y_EffSep(EffectScriptWork* w);
// Reads n numbers separated by one character each.
void Y_EffNums(EffectScriptWork* w, s32* out, s32 n);
// A frame count, loop count or delay of a statement (any integer) as the 16-bit field that keeps it:
// held to -32768 to 32767 rather than wrapped (a WAIT of 40000 frames would wait none, a loop count of
// 65535 become the endless -1).
inline s16 Y_EffCount16(s32 n) { return s16(n < -0x8000 ? -0x8000 : n > 0x7FFF ? 0x7FFF : n); }
// A script's value kept in a byte and meant as 0-255 (a colour, a depth, an amplitude, a delay), held
// to 0-255 rather than wrapped (ALPHA 256 would hide the object, DEPTH 300 be 44).
inline u8 Y_EffByte(s32 n) { return u8(n < 0 ? 0 : n > 0xFF ? 0xFF : n); }
// A frame count or delay (any integer) as the unsigned 16-bit field that keeps it: what fits in 16
// bits (-65536 to 65535, a negative one as its 16-bit pattern) is kept as given; a longer one is held
// to 65535, the most the counter reaches, and one below -65536 to 0, rather than wrapped (a move over
// 65540 frames would take four).
inline u16 Y_EffFramesU16(s32 n) { return u16(n > 0xFFFF ? 0xFFFF : n < -0x10000 ? 0 : n); }
// A mode of a statement as the byte that keeps it: a transition's or easing's (0 to 2 ease; any other
// holds the start until the end), a picture's display mode (1 to 3 blur) or a text's shadow (on for 1
// alone). What fits in a byte either way (-128 to 255) is kept as given; one past it is kept as 0xFF,
// no mode, rather than wrapped to another (257 would ease as mode 1).
inline u8 Y_EffMode(s32 n) { return u8(n >= -0x80 && n <= 0xFF ? n : 0xFF); }
// Finishes a statement at the command cursor: the statement start follows it and both steps and the
// interpreter state go back to 0.
void Y_EffFinish(EffectScriptWork* w);

// ---- labels, jumps and conditions ----
extern u8 RandomJumpPick;
char* ReJumpName(EffectScriptWork* w, u8 ifFlag);
s32 Y_EffLabelNumber(const EffectScriptWork* w, const char* name);
const char* Y_EffFindLabelText(const EffectScriptWork* w, const char* name);
s32 Y_IF_MATTER_CHECK(EffectScriptWork* w, const char* text, const char** arg, char* copy);
void Y_ADV_CMDFUNC_EFFECT_JUMPOS(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_EFFECT_JUMP(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_EFFECT_IF(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_EFFECT_FLAG_ON(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_EFFECT_FLAG_OFF(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_EFFECT_KEY_SET(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_RANDOM_LJUMP(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_COMPULSION_JUMP(EffectScriptWork* w, u8 step);
void KeySetJumpAction(EffectScriptWork* w);
void Y_EffCompulsionJumpAction(EffectScriptWork* w);

// ---- screen flash and veil ----
void Y_ADV_CMDFUNC_EFFECT_FLASH(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_SCREEN_FADE(EffectScriptWork* w, u8 step);
void Y_ADV_CMDFUNC_SET_SCREEN_FADE(EffectScriptWork* w, u8 step);
ProcessRecord* Y_ScreenFadeProc(ProcessRecord* parent, u8 r, u8 g, u8 b, s16 in, s16 hold, s16 out, f32 depth);
s32 Y_StartScreenFade(ProcessRecord* veil);
void Y_EffFlashStep(EffectScriptWork* w);
void Y_EffVeilStep(EffectScriptWork* w);
// The alpha a veil shows now (tests).
s16 Y_ScreenFadeAlpha(ProcessRecord* veil);
// At a teardown: a flash broken off fades back in, a running veil goes.
void Y_EffFadeTeardown(EffectScriptWork* w);

// ---- falling rocks and typewriter ----
ProcessRecord* Y_FallingRockEffect(ProcessRecord* parent);
s32 Y_FallingRockSync(ProcessRecord* process);
void Y_FallingRockEndCom(ProcessRecord* process);
// The rocks' state, or -1 when the process is not the falling rocks'.
s32 Y_FallingRockStat(ProcessRecord* process);
ProcessRecord* Y_TypeWriterEffect(ProcessRecord* parent);

// ---- test process ----
ProcessRecord* start_Y_AdvEffectTestProc();

// ---- ID objects ----
void Y_ADV_EFFCMDFUNC_IDOBJ_EFFECT(EffectScriptWork* w, u8 step);
void Y_ADV_EFFCMDFUNC_IDOBJ_FREE(EffectScriptWork* w, u8 step);
s32 GetIDObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* name);
void Y_EffIdObjSceneStep(EffectScriptWork* w, s32 n);
void Y_IDOBJ_MoveCom(EffectScriptWork* w, s32 n);
void Y_IDOBJ_FadeCom(EffectScriptWork* w, s32 n);
void Y_IDOBJ_ScaleCom(EffectScriptWork* w, s32 n);
void Y_IDOBJ_RotCom(EffectScriptWork* w, s32 n);
void Y_IDOBJ_ImageCom(EffectScriptWork* w, s32 n);
void Y_EffIdObjSound(EffectScriptWork* w, s32 n);
// Destroys an ID object's sprite and trail sprites and frees its slot.
void Y_EffIdObjDestroy(EffectScriptWork* w, s32 n);

// ---- link objects ----
void Y_ADV_EFFCMDFUNC_LINK_EFFECT(EffectScriptWork* w, u8 step);
void Y_ADV_EFFCMDFUNC_LKOBJ_FREE(EffectScriptWork* w, u8 step);
s32 GetLkObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* name);
void Y_AdvEffectLinkCommand(EffectScriptWork* w, s32 n);
void Y_LKOBJ_FadeCom(EffectScriptWork* w, s32 n, s32 parent);
void Y_LKOBJ_MoveCom(EffectScriptWork* w, s32 n, s32 parent);
void Y_LKOBJ_ScaleCom(EffectScriptWork* w, s32 n, s32 parent);
void Y_LKOBJ_RotCom(EffectScriptWork* w, s32 n, s32 parent);
void Y_LKOBJ_NRollCom(EffectScriptWork* w, s32 n, s32 parent);
void Y_LKOBJ_ImageCom(EffectScriptWork* w, s32 n);
void Y_EffLkObjSound(EffectScriptWork* w, s32 n);
void Y_EffLkObjDestroy(EffectScriptWork* w, s32 n);

// ---- paths and easing ----
struct EffPoint {
  f32 x, y;
};
f32 Y_ReTransModeAnalyze(s8 mode, s32 total, s32 frame, f32 start, f32 end);
// Whole degrees of an angle in radians, rounded at the first decimal (held to the integers, 0 for
// not-a-number).
s32 Y_EffDegrees(f32 rad);
void Y_ReRevolutionCoord(EffPoint* out, s8 dir, s32 frame, f32 px, f32 py, f32 cx, f32 cy, f32 a, f32 b, f32 wv);
void Y_ReAppointPosWaveMove(EffPoint* out, s8 kind, s8 mode, s8 side, s8 axis, u8 amp, s32 cycles, s32 frame,
                            f32 sx, f32 sy, f32 tx, f32 ty, f32 total);
void Y_ReWavyMovePos(EffPoint* out, s8 kind, s8 mode, s8 side, s8 axis, u8 amp, s32 cycles, s32 swingFrame, f32 sx,
                     f32 sy, f32 tx, f32 ty, f32 period, f32 total, s32 frame);

// ---- text objects ----
void Y_ADV_EFFCMDFUNC_MES_EFFECT(EffectScriptWork* w, u8 step);
void Y_ADV_EFFCMDFUNC_MESSAGE_FREE(EffectScriptWork* w, u8 step);
void Y_ADV_EFFCMDFUNC_ALL_MESSAGE_FREE(EffectScriptWork* w, u8 step);
s32 GetAdvMesEffectCommad(EffectScriptWork* w, const char* text, const char** end, char* copy);
void Y_MESOBJ_FadeCom(EffectScriptWork* w, s32 n);
void Y_MESOBJ_MoveCom(EffectScriptWork* w, s32 n, bool scene);
void Y_MESOBJ_ScaleCom(EffectScriptWork* w, s32 n);
void Y_MESOBJ_ImageCom(EffectScriptWork* w, s32 n);
void Y_EffMesSound(EffectScriptWork* w, s32 n);
void Y_EffMesDestroy(EffectScriptWork* w, s32 n);

// ---- character-picture objects ----
void Y_ADV_EFFCMDFUNC_CHOBJ_EFFECT(EffectScriptWork* w, u8 step);
void Y_ADV_EFFCMDFUNC_CHOBJ_FREE(EffectScriptWork* w, u8 step);
s32 GetChObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* copy);
void Y_EffChObjStep(EffectScriptWork* w);

// ---- the dungeon's words (built with the dungeon) ----
void DUNGEON_COMMAND(EffectScriptWork* w, u8 step);

// ---- the standard library's random numbers ----
// The scripts draw from the C library's generator on the console; here it is a generator of our own,
// seeded by the caller, so that runs repeat (values 0 to 0x7FFFFFFF).
s32 EffRand();
void EffSrand(u32 seed);
