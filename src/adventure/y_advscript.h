// The scenario engine: the work of the running scene, the reading of its message-text (.MTX) and
// branch (.QZF) files, the text dispatch, the command table and its argument parse, the phase
// interpreter and the scene's two processes.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct CDvdReadReq;

constexpr s32 ADV_PAGE_LINES = 3;
constexpr s32 ADV_LINE_BYTES = 100;
constexpr s32 ADV_RUBY_MAX = 10;      // the printer's limit
constexpr s32 ADV_RUBY_TABLE = 20;    // room in the table
constexpr s32 ADV_NAME_RUBY_MAX = 14;
constexpr s32 ADV_CHOICES = 4;
constexpr s32 ADV_COMMANDS = 105;
constexpr u16 ADV_PHASE_END = 999;

struct AdvRuby {
  char reading[29];
  u8 line;
  u8 baseLen;    // characters
  u8 baseOffset; // bytes within the line
  u8 readLen;    // characters
};

// One line of the message log: a text line, a plate line or an answer (the log keeps positions in
// the loaded text, not copies, except for answers).
constexpr s32 ADV_LOG_RECORDS = 255;
struct LogRecord {
  s8 answerCode;    // 0 a text line, 1-9 an emotion answer, 10 and more a chosen answer
  s16 gain;         // relationship gain the answer earned
  u8 kind;          // 0 a message line, 1 a plate line or an answer
  char answer[29];  // 28 Shift-JIS bytes and a terminator
  s8 speaker;       // 1-30, else 1
  s8 rank;          // how the speaker addresses the player
  const char* text; // where the line starts in the loaded message text
};

struct Y_ASWORK {
  // reading
  s8 readState;       // 0 names, 1 MTX loading, 2 QZF loading, 3 analysing
  s8 qzfReadState;    // 0 not requested, 1 loading, 2 loaded
  CDvdReadReq* mtxReq;
  CDvdReadReq* qzfReq;
  u8* mtxData;
  u32 mtxSize;
  u8* qzfData;
  u32 qzfSize;
  char mtxName[68];
  char qzfName[68];
  const char* text;   // text cursor
  u8 refused;         // the pair failed its checks: the scene ends without running

  // command dispatch
  const void* cmdTable;
  s16 cmdNumber;
  const char* cmdText;
  const char* argEnd;
  const char* wordEnd;   // kept apart from argEnd, which a missing number clears
  s8 cmdStep;
  s8 cmdState;           // 0 look up, 2 analyse, 1 run
  const char* argCursor;
  const char* argScan;
  void* cmdTask;         // a screen opened by a running command (ProcessRecord*)

  // argument fields
  u8 giftKey;
  u16 giftItem;
  u16 portraitNumber;
  s16 portraitToggle;
  u8 portraitFade[2];
  s16 mesFadeSpeed;
  s16 mesDelaySpeed;
  s16 effX, effY, effW, effH, effS;
  u8 flashR, flashG, flashB;
  u16 flashFrames;
  u16 vibArg[4];
  u8 wordArg[2];
  u8 dialogArg;
  u16 autoMailArg;
  u16 flagWait;
  u8 imageValue;
  u8 weatherKind;

  // music, sounds, voices, movies and the screens that commands open
  s8 bgmNumber;
  s8 bgmFadeIn;
  s8 bgmFadeOut;
  u8 bgmTempo;
  u8 bgmPlaying;
  s32 seBank[6];          // scene sound numbers of the six scene sound slots
  s32 sysSeNumber;
  u8 sysSePlaySlot;
  u8 sysSeStopSlot;
  s32 voiceNumber;
  void* movieTask;        // ProcessRecord*
  s16 movieWait;
  s16 movieFrame;
  s16 movieStop;
  void* dialogTask;       // ProcessRecord*
  void* itemGetTask;      // ProcessRecord*
  void* buddyTask;        // ProcessRecord*
  void* moneyHolder;      // the dialog holder of "gmny"
  s32 moneyDelta;
  u16 tradeItem;
  u8 tradeSelect;
  u8 buddyNumber;
  s16 mailTimer;
  s16 wordCounter;

  // phases
  s16 phaseState;
  u16 curPhase;
  u16 nextPhase;
  u16 phaseCount;
  u8 answerCode;
  u8 emotionBlock;
  s8 choiceCount;
  u8 choiceCursor;
  s8 choiceMaxLen;
  char choiceText[ADV_CHOICES][ADV_LINE_BYTES + 1];
  u8 questionActive;
  u8 emotionActive;
  u32 emotionInputs;
  u8 inputPending;
  u8 sceneEnded;
  u8 questionCancel;

  // page and plates
  s8 pageState;
  const char* pageEnd;
  char pageText[ADV_PAGE_LINES][ADV_LINE_BYTES + 1];
  u8 pageLine;
  u8 lineGlyphs[ADV_PAGE_LINES];
  s8 rubyCount;
  AdvRuby rubyTable[ADV_RUBY_TABLE];
  char speakerName[ADV_LINE_BYTES + 1];
  s8 nameRubyCount;
  AdvRuby nameRubyTable[ADV_NAME_RUBY_MAX];
  s8 speakerId;
  u8 speakerKind;
  s8 speakerSex;
  const char* afterName;
  char placeName[ADV_LINE_BYTES + 1];
  s8 placeState;
  const char* placeEnd;
  u8 askState;

  // printing
  u8 msgColour;
  s8 autoMode;
  s8 autoSpeed;
  s8 autoKeyState;
  u8 fastSkip;
  u8 skipLatch;
  u8 endIconOn;
  u8 endIconKind;
  s16 forcedText;
  u8 forcedTextOn;
  u8 nameHideRequest;
  u8 screenClean;
  u8 mailIconHold;
  s16 waitFrames;

  // message backdrop
  u8 backdropState;
  s16 backdropLevel;
  s16 backdropTarget;
  s16 backdropFrames;
  u8 bgEffectFlag;
  u8 effectStartFlag;

  // icons and log
  u8 mailWaiting;
  s32 mailCount;
  u8 arrivalMelody;
  u8 bonusWaiting;
  s16 bonusPoints;
  u8 logState;
  u8 logReturn;
  u8 logAllowed;
  LogRecord logRing[ADV_LOG_RECORDS];
  u16 sceneLogCount;   // records written in this scene; the next is this modulo 255
  s32 sceneLogTotal;
  void* logTask;       // the log display or the hub wrapper (ProcessRecord*)
  void* logDim;        // the dimming box behind the log (ProcessRecord*)
  s16 logLineMode;     // rotates the log's font descriptors
  s8 hubState;

  // looped vibration
  u8 vibLoop;
  s32 vibCounter;  // counts to a pulse (vibArg[1], up to 65535) and 5: 32 bits

  // panorama view
  f32 vrYawTurn, vrPitchTurn;   // the turn amounts
  f32 vrYaw, vrPitch;           // the base view
  f32 vrYawMove, vrPitchMove;   // progress of a turn
  f32 vrDestAngle, vrDestPitch;
  s16 vrMoveFrames;
  s32 vrMoveFrame;              // passes vrMoveFrames at the end: 32 bits, as that may be 32767
  s16 vrZoomTarget, vrZoom, vrZoomStep;
  s16 vrScaleTarget, vrScale, vrScaleStep;
  u16 vrBgNumber;
  void* bgShakeTask;
  void* bgEffectTask;   // the handle beside the shake, which nothing writes
  void* chShakeTask;

  // weather
  void* weatherTask;
  void* cherryTask;
  u8 cherryActive;
  void* snowTask;
  u8 snowActive;

  // effect-script slots
  void* effSlotProc[2];
  u8 effSlotActive[2];
  s32 effSlotNumber[2];  // the script numbers of "esc", whole: "escstop" compares them with its own
  s16 effSlot;

  // the scene
  u8 kind;
  u8 chapter;
  u8 scene;
  void* emotionScreen;
  u8 selectorReady;
};

extern Y_ASWORK* Y_ASWork;

// A command handler: (scenario work, handler step).
using AdvCmdFunc = void (*)(Y_ASWORK* work, s8 step);
struct AdvCommandRow {
  u16 kind;   // always 0x42, not read
  s16 argMode;
  AdvCmdFunc func;
};
extern const char* const AdvScrCommand[ADV_COMMANDS + 1];
extern const AdvCommandRow Y_ADV_CommandFuncTbl[ADV_COMMANDS];
extern const char* const EfCommand_Id[18];
extern const char* const SciptName[7];

// ---- scenario work and files ----
void Y_AdvScenarioAnalyze_Init();
void Y_AdvScenarioAnalyze_Free();
// The scene icons' copies of the mail count, the message-icon setting, the arrival melody and the
// bonus points, with their waiting bytes, taken again from the status store.
void Y_AdvRefreshIconCaches(Y_ASWORK* w);
s32 Y_AdvScenarioRead(ProcessRecord* process, s32 kind, s32 chapter, s32 scene);
void Y_AdvScenarioFree();
const char* GetMtxTopPtr(s32 phase);
const char* OriginalMtxCommandChecker(ProcessRecord* process, const char* text);
void AdvQuestionKeyCommand();
// The two file names of a scene (68 bytes each).
void Y_AdvScenarioFileNames(s32 kind, s32 chapter, s32 scene, char* mtx, char* qzf);
// Checks a message-text and branch-file pair against their formats. Returns null when they may run,
// else the reason.
const char* Y_AdvCheckScenePair(const u8* mtx, u32 mtxSize, const u8* qzf, u32 qzfSize);
const char* Y_AdvCheckPhaseText(const u8* mtx, u32 mtxSize, u32 phase);

// ---- commands ----
s32 GetAdvCommandNumber(const char* text, const char** next, char* name);
s32 GetEffectCommand(const char* text, const char** next, char* name);
const char* Y_AdvScenarioAnalyzeCommand(const char* text);
const char* Y_AdvCommandCheckMain(const char* text);
// Reads the arguments of the command in the work; false when one was refused (a line says which),
// and then the work is as it was.
bool Y_AdvComFuncAnalyze();
// The keys of "ds" and "ef": returns where they end. A value that its field cannot keep refuses the
// whole command: nothing is written and `ok`, when given, is cleared.
const char* Y_AdvScenarioEffectAnalyzeCommand(const char* cursor, bool* ok = nullptr);
s32 StrWordCpy(char* dst, const char* text);
s32 StrGet10Int(const char* text, const char** next);
// Finishes the running command: the text continues at `to` (the word end when `to` is null).
void Y_AdvCmdFinish(Y_ASWORK* w, const char* to);
// The number right after the command word (argEnd is left after it, or null when there is none).
s32 Y_AdvCmdNumber(Y_ASWORK* w);
// Finishes after the number that Y_AdvCmdNumber read; without one, after the word, with a trace.
void Y_AdvCmdFinishNumber(Y_ASWORK* w);
// Whether a command's value `v` lies in `lo` to `hi`, the range of the field that keeps it; one outside
// is refused with a line naming the command and `what` (may be empty), not wrapped to another value.
bool Y_AdvCmdFits(const char* what, s32 v, s32 lo, s32 hi);
// Reads the number after the command word and then, for each key of `keys` in turn that follows at
// once, the number after it: values[0] the first number, values[1 + i] the number of key i (0 when
// absent). Returns how many keys were found; *end is left after the last number read.
s32 Y_AdvCmdKeyedArgs(Y_ASWORK* w, const char* const* keys, s32 nkeys, s32* values, const char** end);

// ---- branch file and phase interpreter ----
s32 QzfFileRead();
void QzfFileFree();
const u8* ReQzfFileTop(const u8* file, s32 n);
void QzfAnalyzeWork(ProcessRecord* process);
s16 Y_ReAdvJumpPhase(s32 code);
void Y_AdvFlagChange();
void Y_ConditionCompleteFlag(u16 word);
s32 FlagClearChecker(u16 word);
s32 Y_CharaEmotionChanger(s32 block);
s32 Y_AdvPrecedeAnalyze(s32 phase);

// ---- scene processes ----
ProcessRecord* start_Y_ScenarioScriptProc(ProcessRecord* parent, s32 kind, s32 chapter, s32 scene);
void Y_KeepScriptNum(ProcessRecord* process, s32 kind, s32 chapter, s32 scene);
s32 Y_ScenarioScriptEndCheck(ProcessRecord* process);
s32 Y_ScenarioScriptDellProc(ProcessRecord* process);
// Presentation duties shared with the debug selector.
void Y_AdvScenarioCreateTasks(ProcessRecord* draw);
void Y_AdvScenarioDrawDuties(ProcessRecord* draw, u32* logValue);
void Y_AdvScenarioTeardown(bool effectFilesFirst);
