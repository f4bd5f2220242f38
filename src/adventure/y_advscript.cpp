// The scenario work, the reading and checking of a scene's two files, the text dispatch and the
// phase interpreter.
#include "adventure/y_advscript.h"

#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "adventure/y_advmes.h"
#include "core/h_cdvd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/h_snd.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"

// Loads a scene's text file and branch file, checks them, and then plays the scene phase by phase.
// Y_AdvScenarioRead is called once per step: it brings in the text, lets QzfFileRead bring in the
// branch file, and from then on runs one step of QzfAnalyzeWork. That interpreter shows a phase's
// text, takes an emotion input or an answer, tests the conditions and moves to the next phase. All
// progress lives in Y_ASWork, which must exist first. The readers of the branch file do no bounds
// checks of their own and rely on Y_AdvCheckScenePair having passed.
Y_ASWORK* Y_ASWork;

// Indexed by the script kind. The last entry is a single script, so its file name gets no chapter
// and scene numbers.
const char* const SciptName[7] = {"ms/MS", "fd/FD", "fn/FN", "id/ID", "in/IN", "dg/DG", "VOSTSCR"};

namespace {

constexpr const char* kSrc = "y_advscript.c";

// Branch-file layout.
constexpr u32 QZF_FIXED = 2316;      // a phase record before its choice slots
// Includes the text's 0 byte. A byte of value 1 stands before each text that is present, so a
// filled slot takes 31 bytes.
constexpr u32 QZF_CHOICE_TEXT = 30;
// Five blocks of 30 bytes fill the record from 38 to 188, where the emotion-change blocks begin.
constexpr u32 QZF_COND = 38;         // condition blocks
constexpr u32 QZF_COND_SIZE = 30;
constexpr u32 QZF_EMO = 188;         // emotion-change blocks
// A count byte, ten character numbers from offset 2, then ten groups of five signed words from
// offset 12: 12 + 10 * 10 = 112.
constexpr u32 QZF_EMO_SIZE = 112;
// 188 + 19 * 112 = 2316, which is exactly where the choice slots start.
constexpr u32 QZF_EMO_BLOCKS = 19;
constexpr u32 QZF_CHOICES = 2316;

// Low byte first and read bytewise, so the address need not be aligned: bytes 34 12 (hex) give
// 0x1234.
u16 rd16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
s16 rds16(const u8* p) { return s16(rd16(p)); }

// Walks the file from its start on every call, because records differ in length. It follows
// curPhase, so that must be set before anything reads the new phase.
const u8* cur_record() { return ReQzfFileTop(Y_ASWork->qzfData, Y_ASWork->curPhase); }

// Setting sceneEnded is what makes the scene's processes stop; refused records that it ended
// because of its files.
void refuse(const char* why) {
  Y_ASWORK* w = Y_ASWork;
  std::fprintf(stderr, "vost: scene: %s and %s refused: %s\n", w->mtxName, w->qzfName, why);
  w->refused = 1;
  w->sceneEnded = 1;
}

// The top two bits say what to do and the low 14 give the flag number. Words below 0x4000 do
// nothing, so their number is not tested.
bool flag_word_ok(u16 word) { return word < 0x4000 || (word & 0x3FFF) < ST_GAME_FLAGS; }
// The end mark is no phase number but is a valid place to go.
bool phase_ok(u16 n, u16 count) { return n < count || n == ADV_PHASE_END; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scenario work

void Y_AdvRefreshIconCaches(Y_ASWORK* w) {
  w->mailCount = s32(St_GetPDAWork()->mailRecv);
  w->mailWaiting = w->mailCount > 0 ? 1 : 0;
  w->endIconKind = u8(GetPDAConfig_messageIcon());
  w->arrivalMelody = u8(GetPDAConfig_arrivalMelody());
  w->bonusPoints = St_GetBonus(0x8000);
  w->bonusWaiting = w->bonusPoints > 0 ? 1 : 0;
}

void Y_AdvScenarioAnalyze_Init() {
  Y_ASWork = static_cast<Y_ASWORK*>(custom_calloc(1, sizeof(Y_ASWORK), MEM_CATEGORY_GAME, kSrc, __LINE__));
  Y_ASWORK* w = Y_ASWork;
  if (!w) return;
  w->portraitFade[0] = 255;
  w->mesFadeSpeed = 20;
  w->mesDelaySpeed = 2;
  w->backdropFrames = 40;
  Y_AdvRefreshIconCaches(w);
  w->autoSpeed = 3;
  w->vrYaw = 149.0f;
  w->vrZoom = w->vrScale = 100;
  w->speakerId = -1;
  w->logState = 1;
  w->logAllowed = 1;
  Y_MLIconDepth(210.0f);
  // Flags 0 to 99 are cleared for each scene, so it never sees what an earlier one left in them.
  for (u16 f = 0; f < 100; ++f) ClrGameFlag(f, kSrc, __LINE__);
}

void Y_AdvScenarioAnalyze_Free() {
  custom_free(Y_ASWork);
  Y_ASWork = nullptr;
}

// Both buffers must hold 68 bytes. Kind 1, chapter 3, scene 12 gives adv/fd/FD03_12.MTX, and only
// the last two digits of larger numbers are used.
void Y_AdvScenarioFileNames(s32 kind, s32 chapter, s32 scene, char* mtx, char* qzf) {
  if (kind < 0 || kind > 6) kind = 0;
  if (kind == 6) {
    std::snprintf(mtx, 68, "adv/%s.MTX", SciptName[6]);
    std::snprintf(qzf, 68, "adv/%s.QZF", SciptName[6]);
  } else {
    std::snprintf(mtx, 68, "adv/%s%02d_%02d.MTX", SciptName[kind], chapter % 100, scene % 100);
    std::snprintf(qzf, 68, "adv/%s%02d_%02d.QZF", SciptName[kind], chapter % 100, scene % 100);
  }
}

const char* GetMtxTopPtr(s32 phase) {
  Y_ASWORK* w = Y_ASWork;
  // The file opens with one 16-bit offset per phase, counted in units of 4 bytes: an entry of 5
  // means byte 20.
  return reinterpret_cast<const char*>(w->mtxData + 4u * rd16(w->mtxData + 2 * phase));
}

// A phase's text starts at its 4-aligned offset and runs to its 0 byte; what fills the gap after that
// byte up to the next text is never read, so any filler is taken. Each text must reach its 0 byte
// inside the file, so that every walk over it stops there.
const char* Y_AdvCheckPhaseText(const u8* mtx, u32 mtxSize, u32 phase) {
  if (!mtx || mtxSize < 2u * phase + 2) return "the message text is too short";
  const u32 off = 4u * rd16(mtx + 2 * phase);
  // Must come before the search below, whose length mtxSize - off would wrap if the offset lay
  // past the end.
  if (off >= mtxSize) return "a phase's text lies outside the message text";
  if (!std::memchr(mtx + off, 0, mtxSize - off)) return "a phase's text does not reach its 0 byte inside the file";
  return nullptr;
}

// The pair is outside data: every offset, phase number, flag number and count that the interpreter
// later trusts is checked here.
const char* Y_AdvCheckScenePair(const u8* mtx, u32 mtxSize, const u8* qzf, u32 qzfSize) {
  if (!qzf || qzfSize < 2) return "the branch file is too short";
  u16 count = rd16(qzf);
  if (count == 0) return "the branch file has no phase";
  u32 pos = 2;
  for (u32 p = 0; p < count; ++p) {
    // The 4 extra bytes are the least that four empty choice slots take. pos never passes qzfSize,
    // so the subtraction cannot wrap.
    if (qzfSize - pos < QZF_FIXED + 4) return "a phase record runs past the branch file";
    const u8* r = qzf + pos;
    if (!phase_ok(rd16(r + 2), count)) return "a next phase is out of range";
    // The nine jump targets are followed only when bit 0 is set, so otherwise their contents do
    // not matter.
    if (r[0] & 1)
      for (u32 j = 0; j < 9; ++j)
        if (!phase_ok(rd16(r + 4 + 2 * j), count)) return "a jump target is out of range";
    for (u32 f = 0; f < 8; ++f)
      if (!flag_word_ok(rd16(r + 22 + 2 * f))) return "a flag number is out of range";
    for (u32 c = 0; c < 5; ++c) {
      const u8* b = r + QZF_COND + c * QZF_COND_SIZE;
      // Characters run from 0 to 29 and emotions from 0 to 4.
      if ((b[0] & 1) && (b[2] >= 30 || b[3] > 4)) return "an emotion test names no character or emotion";
      // The ten words are the five flags to test, then the five flags to change on a match.
      for (u32 f = 0; f < 10; ++f)
        if (!flag_word_ok(rd16(b + 8 + 2 * f))) return "a flag number is out of range";
      u16 n = rd16(b + 28);
      // 0 is allowed because it stands for the phase's default way on, not for phase 0.
      if (n != 0 && !phase_ok(n, count)) return "a condition's next phase is out of range";
    }
    for (u32 e = 0; e < QZF_EMO_BLOCKS; ++e) {
      u8 n = r[QZF_EMO + e * QZF_EMO_SIZE];
      // 255 marks a block that is not used.
      if (n > 10 && n != 255) return "an emotion-change block has more than 10 entries";
    }
    u32 at = pos + QZF_CHOICES;
    // A question shows its choices and waits for one to be taken: without a first choice nothing
    // could ever be taken, and the scene would stand still.
    if (r[0] == 2 && (at >= qzfSize || qzf[at] != 1)) return "a question has no choice";
    bool present = true;
    for (u32 s = 0; s < 4; ++s) {
      if (at >= qzfSize) return "the choice slots run past the branch file";
      // After the first slot that does not hold 1, the rest count as empty and take one byte each,
      // whatever they contain. ReQzfFileTop steps by the same rule, and the two must stay alike.
      present = present && qzf[at] == 1;
      ++at;
      if (present) {
        if (qzfSize - at < QZF_CHOICE_TEXT) return "a choice text runs past the branch file";
        if (!std::memchr(qzf + at, 0, QZF_CHOICE_TEXT)) return "a choice text has no end";
        at += QZF_CHOICE_TEXT;
      }
    }
    pos = at;
  }
  if (!mtx || mtxSize < 2u * count + 1) return "the message text is too short";
  for (u32 p = 0; p < count; ++p)
    if (const char* why = Y_AdvCheckPhaseText(mtx, mtxSize, p)) return why;
  return nullptr;
}

// One step per call, returning the read state: 0 requests the text file, 1 waits for it, 2 waits
// for the branch file and 3 plays the scene.
s32 Y_AdvScenarioRead(ProcessRecord* process, s32 kind, s32 chapter, s32 scene) {
  Y_ASWORK* w = Y_ASWork;
  switch (w->readState) {
    case 0:
      Y_AdvScenarioFileNames(kind, chapter, scene, w->mtxName, w->qzfName);
      w->mtxReq = H_ReqCDvdRead(w->mtxName, 0);
      w->readState = 1;
      break;
    case 1:
      if (!w->mtxReq) {
        refuse("the message text cannot be requested");
        break;
      }
      if (H_ReqCdvdReadSync(w->mtxReq)) {
        w->mtxData = H_NameToPtrCDvd(w->mtxName, &w->mtxSize);
        if (!w->mtxData) {
          refuse("the message text is missing");
          break;
        }
        // Only the current phase's text can be checked yet, as the number of phases is in the
        // branch file. It has to be done before the text is printed below.
        if (const char* why = Y_AdvCheckPhaseText(w->mtxData, w->mtxSize, u32(w->curPhase))) {
          refuse(why);
          break;
        }
        w->text = GetMtxTopPtr(w->curPhase);
        std::printf("%s\n", w->text);
        w->readState = 2;
      }
      break;
    case 2: {
      s32 st = QzfFileRead();
      // QzfFileRead has already refused the scene; readState stays at 2 so the interpreter never
      // starts.
      if (st < 0) break;
      if (st == 2) {
        std::printf("MTX READ END!\n");
        w->readState = 3;
      }
      break;
    }
    case 3: QzfAnalyzeWork(process); break;
    default: break;
  }
  return w->readState;
}

void Y_AdvScenarioFree() {
  // The request is released in every read state: a scene torn down while its files load keeps none.
  Y_ASWORK* w = Y_ASWork;
  if (!w) return;
  if (w->mtxReq) H_CDvdFree(w->mtxReq);
  w->mtxReq = nullptr;
  w->mtxData = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text dispatch

const char* OriginalMtxCommandChecker(ProcessRecord* process, const char* text) {
  // Chooses a handler by the first byte and returns where to go on. Getting the same pointer back
  // means the same bytes are looked at again next step.
  Y_ASWORK* w = Y_ASWork;
  const u8 c = u8(*text);
  const char* out = text;
  if (c == 0) {
    std::printf("しゅーりょー : %d : %d\n"_sj, w->curPhase, w->phaseCount);
    w->sceneEnded = 1;
    if (ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
  } else if (c < 0x80 && c != 'p' && c != 'l' && c != '{') {
    out = Y_AdvCommandCheckMain(text);
  } else if (c == '{') {
    out = Y_AdvPlaceNameDispProc(text);
  } else if (w->cmdState != 1) {
    // Shift-JIS 0x8179 is the opening bracket 【, which introduces a speaker's name.
    if (c == 0x81 && u8(text[1]) == 0x79) {
      if (w->backdropState != 3) {
        // The name has to wait for backdropState 3. The text pointer is not moved, so the bracket
        // comes round again.
        w->backdropState = 2;
      } else {
        w->pageLine = 0;
        if (ChName && ChName->loopState == 1) ChName->loopState = 2;
        out = ChName ? Y_AdvCharaNameMainLoop(ChName->plate, text) : text;
      }
    } else {
      out = Y_AdvFontProc(process, text);
    }
  }
  // Runs on every pass, also while the text is held up.
  AutoSkipKeyCommand();
  return out;
}

void AdvQuestionKeyCommand() {
  Y_ASWORK* w = Y_ASWork;
  u16 p = padinfo[0].pressed;
  if (p & PAD_LEFT) {
    // Left goes up the list and right goes down, within 0 to choiceCount - 1. The sound plays even
    // when the cursor cannot move.
    if (w->choiceCursor + 1 < w->choiceCount) ++w->choiceCursor;
    ReqSe(0);
  } else if (p & PAD_RIGHT) {
    if (w->choiceCursor > 0) --w->choiceCursor;
    ReqSe(0);
  }
}

// ---------------------------------------------------------------------------------------------
// Branch file

s32 QzfFileRead() {
  Y_ASWORK* w = Y_ASWork;
  switch (w->qzfReadState) {
    case 0:
      w->qzfReq = H_ReqCDvdRead(w->qzfName, 0);
      w->qzfReadState = 1;
      break;
    case 1:
      if (!w->qzfReq) {
        refuse("the branch file cannot be requested");
        return -1;
      }
      if (H_ReqCdvdReadSync(w->qzfReq)) {
        w->qzfData = H_NameToPtrCDvd(w->qzfName, &w->qzfSize);
        if (!w->qzfData) {
          refuse("the branch file is missing");
          return -1;
        }
        // This is the first moment both files are in memory, and the check needs the phase count
        // from one and the texts of the other.
        if (const char* why = Y_AdvCheckScenePair(w->mtxData, w->mtxSize, w->qzfData, w->qzfSize)) {
          w->qzfData = nullptr;
          refuse(why);
          return -1;
        }
        w->qzfReadState = 2;
        // Applies the first phase's flag changes; for later phases the interpreter does this when
        // it enters them.
        Y_AdvFlagChange();
        Y_AdvPrecedeAnalyze(w->curPhase);
        w->phaseCount = rd16(w->qzfData);
      }
      break;
    default: break;
  }
  return w->qzfReadState;
}

void QzfFileFree() {
  Y_ASWORK* w = Y_ASWork;
  if (!w) return;
  if (w->qzfReq) H_CDvdFree(w->qzfReq);
  w->qzfReq = nullptr;
  w->qzfData = nullptr;
  // Back to 0, so the next read makes a fresh request.
  w->qzfReadState = 0;
}

// Steps over n records, each 2316 bytes plus its slots: with two choices that is 2316 + 31 + 31 +
// 1 + 1 = 2380. n must be below the file's phase count, as nothing here stops at the end of the
// file.
const u8* ReQzfFileTop(const u8* file, s32 n) {
  const u8* p = file + 2;
  for (s32 i = 0; i < n; ++i) {
    const u8* s = p + QZF_CHOICES;
    bool present = true;
    for (s32 k = 0; k < 4; ++k) {
      present = present && *s == 1;
      s += present ? 1 + QZF_CHOICE_TEXT : 1;
    }
    p = s;
  }
  return p;
}

s16 Y_ReAdvJumpPhase(s32 code) {
  // The table has nine entries, and a code outside it takes the first.
  if (code < 0 || code > 8) code = 0;
  return rds16(cur_record() + 4 + 2 * code);
}

// 0x8005 sets flag 5 and 0x4005 clears it; a word with both top bits set changes nothing.
void Y_ConditionCompleteFlag(u16 word) {
  if (word <= 0x3FFF) return;
  u16 flag = word & 0x3FFF;
  if ((word >> 14) == 2)
    SetGameFlag(flag, kSrc, __LINE__);
  else if ((word >> 14) == 1)
    ClrGameFlag(flag, kSrc, __LINE__);
}

void Y_AdvFlagChange() {
  const u8* r = cur_record();
  // Eight words from offset 22 end at 38, where the condition blocks start.
  for (s32 i = 0; i < 8; ++i) Y_ConditionCompleteFlag(rd16(r + 22 + 2 * i));
}

// Returns 0 for a word that tests nothing, 1 when the test holds and -1 when it fails. 0x8005
// wants flag 5 set and 0x4005 wants it clear.
s32 FlagClearChecker(u16 word) {
  if (word < 0x4000) return 0;
  s32 want = s32(word >> 14) - 1;
  return want == ChkGameFlag(word & 0x3FFF, kSrc, __LINE__) ? 1 : -1;
}

s32 Y_AdvPrecedeAnalyze(s32 phase) { return ReQzfFileTop(Y_ASWork->qzfData, phase)[0] & 1; }

// Adds the block's changes to the stored emotions and returns 0, or -1 for a block that is unused
// or out of range.
s32 Y_CharaEmotionChanger(s32 block) {
  Y_ASWORK* w = Y_ASWork;
  if (block < 0 || block >= s32(QZF_EMO_BLOCKS)) return -1;
  const u8* b = cur_record() + QZF_EMO + u32(block) * QZF_EMO_SIZE;
  if (b[0] == 255) return -1;
  s32 n = b[0] > 10 ? 10 : b[0];
  s32 sum = 0;
  for (s32 i = 0; i < n; ++i) {
    u8 id = b[2 + i];
    const u8* d = b + 12 + 10 * i;
    if (id < 30) {
      for (s32 e = 0; e < 5; ++e) {
        // Summed in full width and clamped before it is stored: a large delta must not wrap.
        s32 v = s32(St_GetEtcCharKanjo(id, e)) + s32(rds16(d + 2 * e));
        // The stored value stays within 0 to 9999: 9990 with a change of 50 becomes 9999.
        if (v > 9999) v = 9999;
        if (v < 0) v = 0;
        St_SetEtcCharKanjo(id, e, v);
      }
    }
    if (s32(id) == s32(w->speakerId)) {
      // Only gains in the first three emotions count towards the good-feeling record: changes of
      // 5, -2, 3, 9 and 0 add up to 8.
      for (s32 e = 0; e < 3; ++e)
        if (rds16(d + 2 * e) > 0) sum += rds16(d + 2 * e);
      if (sum >= 1) {
        Y_AdvGoodFeelRecord(sum);
        ReqSe(12);
        std::printf("%s\n", "好感度ＵＰ : ＳＥも鳴ります"_sj.c_str());
      } else {
        std::printf("%s\n", "好感度上がらず"_sj.c_str());
      }
    }
  }
  return 0;
}

namespace {

// Required and held counts of a condition block.
bool condition_matches(const u8* b) {
  // Counts what the block asks for and what holds; it matches when all of it holds. A block that
  // asks for nothing never matches.
  Y_ASWORK* w = Y_ASWork;
  s32 req = 0, held = 0;
  // The first byte can ask for two tests at once: 5 wants both the answer and, through bit 0, the
  // emotion range.
  if (b[0] >= 4) {
    ++req;
    if (b[1] == w->answerCode) ++held;
  }
  if (b[0] & 1) {
    ++req;
    s32 v = St_GetEtcCharKanjo(b[2], b[3]);
    // Both ends are included, and the upper limit is stored before the lower one.
    if (v >= rd16(b + 6) && v <= rd16(b + 4)) ++held;
  }
  for (s32 i = 0; i < 5; ++i) {
    u16 word = rd16(b + 8 + 2 * i);
    if (word >= 0x4000) {
      ++req;
      if (FlagClearChecker(word) == 1) ++held;
    }
  }
  return req > 0 && held == req;
}

}  // namespace

// Runs one step of the current phase. The usual path is 0 text, 1 text finished, 4 question or
// not, 9 conditions, 10 next phase. States 3 and 7 have no case, so the interpreter rests there
// until other code changes phaseState.
void QzfAnalyzeWork(ProcessRecord* process) {
  Y_ASWORK* w = Y_ASWork;
  const u8* r = cur_record();
  switch (w->phaseState) {
    case 0: w->text = OriginalMtxCommandChecker(process, w->text); break;
    case 1:
      // The default way on, which holds unless a condition block replaces it in state 9.
      w->nextPhase = rd16(r + 2);
      if (r[0] & 1) {
        w->phaseState = 3;
        w->emotionActive = 1;
        ++w->emotionInputs;
        w->inputPending = 1;
        Y_AdvInputEmotionStart(AdvEmo ? AdvEmo->task : nullptr);
      } else {
        w->phaseState = 4;
      }
      break;
    case 4:
      w->choiceMaxLen = 0;
      // A question needs exactly 2 here, so a phase that takes an emotion input, with bit 0 set,
      // is never one.
      if (r[0] == 2) {
        w->phaseState = 7;
        w->questionActive = 1;
        const u8* s = r + QZF_CHOICES;
        for (s32 i = 0; i < ADV_CHOICES && *s == 1; ++i) {
          char buf[ADV_LINE_BYTES + 1] = {};
          std::memcpy(buf, s + 1, QZF_CHOICE_TEXT);
          buf[QZF_CHOICE_TEXT] = 0;
          // Counts up from the 0 that state 10 leaves behind when a phase begins.
          ++w->choiceCount;
          std::snprintf(w->choiceText[i], sizeof w->choiceText[i], "%s", Y_AdvOriginalNameChangeProc(buf));
          s32 len = s32(std::strlen(w->choiceText[i]));
          if (len > w->choiceMaxLen) w->choiceMaxLen = s8(len);
          s += 1 + QZF_CHOICE_TEXT;
        }
        ReqSe(47);
        if (ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
      } else {
        w->phaseState = 9;
      }
      break;
    case 8:
      AdvQuestionKeyCommand();
      w->inputPending = 1;
      if (padinfo[0].pressed & PAD_CIRCLE) {
        w->phaseState = 9;
        // The third choice, cursor 2, gives answer code 11 and emotion block 16; condition blocks
        // compare their second byte with this code.
        w->answerCode = u8(w->choiceCursor + 9);
        w->emotionBlock = u8(w->answerCode + 5);
        Y_AdvQuestionSelectLogRecord(w->choiceCursor + 10, w->choiceText[w->choiceCursor]);
        w->questionActive = 0;
        Y_QuestionTaskFree();
        ReqSe(1);
        w->inputPending = 0;
        Y_CharaEmotionChanger(w->emotionBlock);
      } else if (padinfo[0].pressed & PAD_SELECT) {
        w->logReturn = 1;
        ReqSe(1);
        // Opens the log and parks in state 6. The question stays active, and play returns to state
        // 8 once logState is back at 1.
        w->logState = 5;
        w->phaseState = 6;
      }
      break;
    case 6:
      if (w->logState == 1) w->phaseState = 8;
      break;
    case 9: {
      bool matched = false;
      // The blocks are tried in file order and the first match wins, so a narrow condition has to
      // stand before a broad one.
      for (s32 c = 0; c < 5; ++c) {
        const u8* b = r + QZF_COND + u32(c) * QZF_COND_SIZE;
        if (!condition_matches(b)) continue;
        u16 n = rd16(b + 28);
        // 0 means no target of its own, so a block cannot name phase 0 directly. With bit 0 set
        // the jump table decides: entry 0 without an answer, otherwise 1 + cursor, so cursor 2
        // takes entry 3.
        if (n == 0) {
          if (!(r[0] & 1))
            n = rd16(r + 2);
          else
            n = u16(w->answerCode == 0 ? Y_ReAdvJumpPhase(0) : Y_ReAdvJumpPhase(1 + w->choiceCursor));
        }
        w->nextPhase = n;
        for (s32 i = 0; i < 5; ++i) Y_ConditionCompleteFlag(rd16(b + 18 + 2 * i));
        // Condition blocks 0 to 4 are paired with the emotion-change blocks of the same number.
        w->emotionBlock = u8(c);
        matched = true;
        break;
      }
      if (matched) Y_CharaEmotionChanger(w->emotionBlock);
      w->phaseState = 10;
      break;
    }
    case 10:
      if (w->nextPhase == ADV_PHASE_END) {
        w->sceneEnded = 1;
        if (ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
        std::printf("%s\n", "スクリプト終了"_sj.c_str());
      } else {
        // curPhase changes first because Y_AdvFlagChange finds its record through it and would
        // otherwise apply the old phase's flags again.
        w->curPhase = w->nextPhase;
        w->text = GetMtxTopPtr(w->curPhase);
        Y_AdvFlagChange();
        w->phaseState = 0;
        std::printf("PHASE : %d\n", w->curPhase);
        // Cleared so the next phase starts without an open question or emotion input and with an
        // empty choice list.
        w->questionActive = w->emotionActive = 0;
        w->choiceCount = 0;
        w->choiceCursor = 0;
      }
      break;
    case 11:
      // Waits for the circle button and then goes back to the text; presses are ignored while
      // autoKeyState is 2.
      if (w->autoKeyState != 2 && (padinfo[0].pressed & PAD_CIRCLE)) w->phaseState = 0;
      break;
    default: break;
  }
}
