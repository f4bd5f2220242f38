// The effect-script interpreter: the keyword table, the per-frame command stream of a scene script and
// of the global work, the dispatcher of the second-level handlers, the group statements and the object
// passes that follow every step.
#include <cstdio>
#include <cstring>

#include "adventure/y_advscript.h"
#include "adventure/y_advse.h"
#include "core/vosttask.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "scripts/y_effscript.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {
const char kSrc[] = "y_effcmd.c";

// The length leaves out the terminating zero, so a match stops at the keyword's own end; lookup_at
// copies length + 1 bytes to bring the zero along.
#define KW(s) {s, s32(sizeof(s) - 1)}
// An entry's position is its command number: both function tables are indexed by it, and stream
// and the dispatcher test it as a literal (0 B_GRP_READ, 6 WAIT, 7 END). The first entry that
// matches wins, so a word must stand before any shorter one it begins with, as D_CK_ (16) does
// before D_ (17).
constexpr EffKeyword kKeywords[EFF_KEYWORDS] = {
    KW("B_GRP_READ"), KW("B_GRP_FREE"), KW("M_READ"),  KW("ID_OBJ"),   KW("LK_OBJ"),    KW("OBJ_FREE"),
    KW("WAIT"),       KW("END"),        KW("MES"),     KW("FREE_MES"), KW("IF"),        KW("JMP#"),
    KW(":"),          KW("FLAG_ON"),    KW("FLAG_OFF"), KW("LK_FREE"), KW("D_CK_"),     KW("D_"),
    KW("KEY_SET#"),   KW("R_JUMP#"),    KW("CH_OBJ"),  KW("CH_FREE"),  KW("COMP_SET#"), KW("FLASH"),
    KW("SRNFADE"),    KW("FADESET"),    KW("ALL_MES_KILL"),
};
#undef KW

s32 lookup(const EffKeyword* table, s32 count, const char* text) {
  if (!text) return -1;
  for (s32 i = 0; i < count; ++i)
    if (std::strncmp(text, table[i].word, size_t(table[i].length)) == 0) return i;
  return -1;
}

// Finds the keyword at text, moves the work's cursor past it and points arg at the same place
// after it. The cursor moves by the keyword's length from where it stood, so text is expected to
// be w->cmd. When nothing matches, the cursor stays, arg becomes null and copy is not written.
s32 lookup_at(EffectScriptWork* w, const EffKeyword* table, const char* text, const char** arg, char* copy) {
  const s32 k = lookup(table, EFF_KEYWORDS, text);
  if (k < 0) {
    if (arg) *arg = nullptr;
    return -1;
  }
  if (w) w->cmd += table[k].length;
  if (arg) *arg = text + table[k].length;
  if (copy) std::memcpy(copy, table[k].word, size_t(table[k].length) + 1);
  return k;
}

bool is_global(const EffectScriptWork* w) { return w == EffType; }

// The scene process whose work this is, when it sits in a scene slot.
ProcessRecord* slot_process(EffectScriptWork* w) {
  Y_ASWORK* a = Y_ASWork;
  if (!a || w->slot > 1) return nullptr;
  auto* p = static_cast<ProcessRecord*>(a->effSlotProc[w->slot]);
  // The record may have been given to another process since the slot was filled, so it counts only
  // while its data is still this work.
  return existProcess(p) && p->data == w ? p : nullptr;
}

// A statement that cannot be read is stepped over: the text goes on at the next statement.
void skip_unknown(EffectScriptWork* w, const char* at) {
  // Said once for each place: a script that loops over it would say it every turn.
  const u32 off = u32(at - w->textBase);
  // lastSkip holds the last offset reported, and only a place beyond it is reported again: after
  // skips at 40 and 90, a loop back through both stays quiet.
  if (!w->skipTraced || off > w->lastSkip) {
    Y_EffTrace(w, "no statement at text offset %u, skipped\n", off);
    w->lastSkip = off;
    w->skipTraced = 1;
  }
  w->cmd = w->stmtStart = Y_EffNextStatement(at);
}

bool text_ended(EffectScriptWork* w, const char* at) {
  if (at && *at) return false;
  Y_EffTrace(w, "the text ends without END\n");
  return true;
}

// Advances the script by one state per call: 0 reads a keyword, 1 runs the first-level handler, 3
// reads a wait's count, 4 counts it down and 5 ends the script. Any statements run together in one
// frame are run by the dispatcher, inside a single state 1 call or the direct call in state 0.
void stream(EffectScriptWork* w, bool global) {
  const bool dungeon = global && w->number >= EFF_DUNGEON_BASE;
  switch (w->state) {
    case 0: {
      w->cmd = w->stmtStart;
      if (text_ended(w, w->cmd)) {
        w->state = 5;
        break;
      }
      const s32 k = lookup_at(w, kKeywords, w->cmd, &w->arg, nullptr);
      w->keyword = s8(k);
      if (k < 0) {
        skip_unknown(w, w->cmd);
      } else if (k == 7) {
        w->state = 5;
      } else if (k == 6) {
        w->state = 3;
      } else if (k == 0 && !dungeon) {
        w->state = 1;
        w->firstStep = 0;
      } else if (k == 16 || k == 17 || dungeon) {
        // A group read keeps its cursor after the keyword in dungeon scripts too, where the number is.
        if (k != 0) w->cmd = w->stmtStart;
        w->state = 1;
        w->firstStep = 0;
        w->firstTbl[k](w, w->firstStep);
      } else {
        w->cmd = w->stmtStart;
        w->state = 1;
        w->firstStep = 0;
      }
      break;
    }
    case 1: w->firstTbl[w->keyword](w, w->firstStep); break;
    case 3:
      // The cursor already stands behind the keyword here, whether state 0 or the dispatcher set
      // state 3.
      w->waitFrames = Y_EffCount16(StrGet10Int(w->cmd, &w->arg));
      w->waited = 0;
      w->state = 4;
      if (!w->arg) {
        // Without a number the wait could only end by a jump: it waits no frames.
        Y_EffTrace(w, "WAIT without a frame count at text offset %ld, no wait\n", long(w->cmd - w->textBase));
        w->arg = w->cmd;
      }
      break;
    case 4:
      // With WAIT 2 the count is read in one call, the next two raise waited to 1 and 2, a further
      // one returns to state 0, and the statement behind the wait is read in the call after that.
      if (w->waited < w->waitFrames) {
        ++w->waited;
      } else if (w->arg) {
        w->cmd = w->stmtStart = w->arg;
        w->state = 0;
      }
      break;
    case 5: Y_EffEndActions(w, global); break;
    default: break;
  }
}

}  // namespace

// Must keep the order of kKeywords, since a number found in this table is used as an index into
// the function tables.
const EffKeyword ScriptEffectCommand[EFF_KEYWORDS] = {
    kKeywords[0],  kKeywords[1],  kKeywords[2],  kKeywords[3],  kKeywords[4],  kKeywords[5],  kKeywords[6],
    kKeywords[7],  kKeywords[8],  kKeywords[9],  kKeywords[10], kKeywords[11], kKeywords[12], kKeywords[13],
    kKeywords[14], kKeywords[15], kKeywords[16], kKeywords[17], kKeywords[18], kKeywords[19], kKeywords[20],
    kKeywords[21], kKeywords[22], kKeywords[23], kKeywords[24], kKeywords[25], kKeywords[26],
};
const EffKeyword EffectRegistCommand[EFF_KEYWORDS] = {
    kKeywords[0],  kKeywords[1],  kKeywords[2],  kKeywords[3],  kKeywords[4],  kKeywords[5],  kKeywords[6],
    kKeywords[7],  kKeywords[8],  kKeywords[9],  kKeywords[10], kKeywords[11], kKeywords[12], kKeywords[13],
    kKeywords[14], kKeywords[15], kKeywords[16], kKeywords[17], kKeywords[18], kKeywords[19], kKeywords[20],
    kKeywords[21], kKeywords[22], kKeywords[23], kKeywords[24], kKeywords[25], kKeywords[26],
};

// Only the group read has a first-level handler of its own, because it spans several frames. The
// other keywords enter the dispatcher, which picks their handler from the second table.
const EffFirstFunc Y_EFFECT_RegistCommandFuncTbl[EFF_KEYWORDS] = {
    Y_ADV_EFFCMDFUNC_GRP_READ, Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST,
    Y_ADV_CMDFUNC_EFF_REGIST,  Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST,
    Y_ADV_CMDFUNC_EFF_REGIST,  Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST,
    Y_ADV_CMDFUNC_EFF_REGIST,  Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST,
    Y_ADV_CMDFUNC_EFF_REGIST,  Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST,
    Y_ADV_CMDFUNC_EFF_REGIST,  Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST,
    Y_ADV_CMDFUNC_EFF_REGIST,  Y_ADV_CMDFUNC_EFF_REGIST, Y_ADV_CMDFUNC_EFF_REGIST,
};

namespace {
void empty_handler(EffectScriptWork*, u8) {}
}  // namespace

// Indexed by keyword number. The dispatcher handles 0, 6 and 7 itself before it would call through
// this table, so its own name standing at 6 and 7 does not make it call itself.
const EffSecondFunc Y_ADV_EffCommandFuncTbl[EFF_SECOND_TABLE] = {
    Y_ADV_EFFCMDFUNC_GRP_READ,
    Y_ADV_EFFCMDFUNC_GRP_FREE,
    Y_ADV_EFFCMDFUNC_MDL_READ,
    Y_ADV_EFFCMDFUNC_IDOBJ_EFFECT,
    Y_ADV_EFFCMDFUNC_LINK_EFFECT,
    Y_ADV_EFFCMDFUNC_IDOBJ_FREE,
    Y_ADV_CMDFUNC_EFF_REGIST,
    Y_ADV_CMDFUNC_EFF_REGIST,
    Y_ADV_EFFCMDFUNC_MES_EFFECT,
    Y_ADV_EFFCMDFUNC_MESSAGE_FREE,
    Y_ADV_CMDFUNC_EFFECT_IF,
    Y_ADV_CMDFUNC_EFFECT_JUMP,
    Y_ADV_CMDFUNC_EFFECT_JUMPOS,
    Y_ADV_CMDFUNC_EFFECT_FLAG_ON,
    Y_ADV_CMDFUNC_EFFECT_FLAG_OFF,
    Y_ADV_EFFCMDFUNC_LKOBJ_FREE,
    DUNGEON_COMMAND,
    DUNGEON_COMMAND,
    Y_ADV_CMDFUNC_EFFECT_KEY_SET,
    Y_ADV_CMDFUNC_RANDOM_LJUMP,
    Y_ADV_EFFCMDFUNC_CHOBJ_EFFECT,
    Y_ADV_EFFCMDFUNC_CHOBJ_FREE,
    Y_ADV_CMDFUNC_COMPULSION_JUMP,
    Y_ADV_CMDFUNC_EFFECT_FLASH,
    Y_ADV_CMDFUNC_SCREEN_FADE,
    Y_ADV_CMDFUNC_SET_SCREEN_FADE,
    Y_ADV_EFFCMDFUNC_ALL_MESSAGE_FREE,
    empty_handler,
    empty_handler,
    empty_handler,
};

// ---------------------------------------------------------------------------------------------
// Random numbers

namespace {
u64 g_rand = 1;
}
s32 EffRand() {
  // The product wraps modulo 2 to the 64th, which is well defined for unsigned numbers. The result
  // takes the top 31 bits, as the low bits of such a generator repeat after short periods; it is
  // therefore 0 to 2147483647, never negative.
  g_rand = g_rand * 6364136223846793005ull + 1442695040888963407ull;
  return s32((g_rand >> 33) & 0x7FFFFFFFu);
}
// The state is shared by everything that calls EffRand, so the same seed gives the same numbers
// only if the draws come in the same order.
void EffSrand(u32 seed) { g_rand = seed; }

// ---------------------------------------------------------------------------------------------
// Cursor helpers

s32 Y_EffNum(EffectScriptWork* w) {
  // Reads a decimal number at the cursor and moves behind it. Without a number arg becomes null
  // and the cursor stays, which is how a caller can tell a missing operand from a value.
  const char* e = nullptr;
  const s32 v = StrGet10Int(w->cmd, &e);
  w->arg = e;
  if (e) w->cmd = e;
  return v;
}

void Y_EffSep(EffectScriptWork* w) {
  // Steps over one character, whatever it is, but not over the terminating zero, so a short
  // operand list cannot carry the cursor out of the text.
  if (w->cmd && *w->cmd) ++w->cmd;
}

void Y_EffNums(EffectScriptWork* w, s32* out, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    if (i) Y_EffSep(w);
    out[i] = Y_EffNum(w);
  }
}

// Ends a statement whose handler has already moved the cursor past its operands. Step 0 lets the
// dispatcher read the next statement in the same frame; state 0 does the same for stream on its
// next call when the handler was run from there.
void Y_EffFinish(EffectScriptWork* w) {
  w->stmtStart = w->cmd;
  w->firstStep = 0;
  w->secondStep = 0;
  w->state = 0;
}

const char* Y_EffNextStatement(const char* from) {
  if (!from || !*from) return from;
  // Starting one character on guarantees progress even when from is itself a keyword. The search
  // looks at every position, not just at word starts: from XXWAIT 3 it stops at WAIT 3. With no
  // keyword left it returns the terminating zero.
  const char* p = from + 1;
  while (*p && lookup(kKeywords, EFF_KEYWORDS, p) < 0) ++p;
  return p;
}

// ---------------------------------------------------------------------------------------------
// Lookups

s32 GetEffectScrCommandNum(ProcessRecord* process, const char* text, const char** arg, char* copy) {
  // For a process that has ended the keyword is still looked up, but no cursor is moved.
  auto* w = process && existProcess(process) ? static_cast<EffectScriptWork*>(process->data) : nullptr;
  return lookup_at(w, ScriptEffectCommand, text, arg, copy);
}

s32 Y_ScriptGetScrCommandNum(const char* text, const char** arg, char* copy) {
  return lookup_at(EffType, ScriptEffectCommand, text, arg, copy);
}

s32 GetRegistEffectCom(EffectScriptWork* w, const char* text, const char** arg, char* copy) {
  return lookup_at(w, EffectRegistCommand, text, arg, copy);
}

// ---------------------------------------------------------------------------------------------
// The two steppers

const char* Y_AdvEffectScriptCommandAnalyze(ProcessRecord* process, const char* start) {
  // One frame of a scene script. The caller keeps the returned pointer and passes it in as start
  // next time, so a handler that leaves stmtStart on its keyword is resumed there.
  auto* w = process && existProcess(process) ? static_cast<EffectScriptWork*>(process->data) : nullptr;
  if (!w) return start;
  w->firstTbl = Y_EFFECT_RegistCommandFuncTbl;
  w->stmtStart = start;
  w->frameStatements = 0;
  // Once the script's text has been released there is nothing to read, but the object pass goes
  // on.
  if (w->textBase) stream(w, false);
  Y_EffSceneObjectPass(w);
  return w->stmtStart;
}

const char* Y_AdvEffectScriptAction(const char* start) {
  EffectScriptWork* w = EffType;
  if (!w) return start;
  w->firstTbl = Y_EFFECT_RegistCommandFuncTbl;
  w->stmtStart = start;
  w->frameStatements = 0;
  if (w->textBase) stream(w, true);
  Y_EffGlobalObjectPass(w);
  return w->stmtStart;
}

void Y_EffEndActions(EffectScriptWork* w, bool global) {
  w->state = 5;
  // State 5 comes here on every later step, so the clean-up is guarded to happen once.
  if (w->endDone) return;
  w->endDone = 1;
  w->status = 2;
  w->procState = 5;
  if (global) w->runState = 5;
  // Only the running motions and pending sounds are stopped; the objects themselves are not
  // released here.
  for (EffIdObj& o : w->id) {
    o.moveActive = o.fadeActive = o.scaleActive = o.rollActive = 0;
    o.loopMove = o.sePending = o.trailsActive = 0;
  }
  for (EffMesObj& m : w->mes) m.fadeActive = m.moveActive = m.scaleActive = m.sePending = m.trailOn = 0;
  if (w->number >= EFF_DUNGEON_BASE) {
    if (ProcessRecord* nego = k_dngNegotiator()) k_negoClearActive(nego, 1);
  } else {
    Y_EffFilesRelease(w);
    // These all point into the text, so they are cleared together with the release of the files; a
    // null textBase also keeps the steppers from calling stream again.
    w->textBase = w->stmtStart = w->cmd = w->arg = nullptr;
    w->keyArmed = 0;
    w->compFlag = -1;
    if (ProcessRecord* p = slot_process(w)) Y_ScriptTaskKill(p);
  }
}

// ---------------------------------------------------------------------------------------------
// The dispatcher

void Y_ADV_CMDFUNC_EFF_REGIST(EffectScriptWork* w, u8 step) {
  w->secondTbl = Y_ADV_EffCommandFuncTbl;
  w->firstStep = step;
  for (;;) {
    if (w->firstStep == 0) {
      // A script that jumps in a circle without a wait would otherwise never return. Skipped text
      // counts too. The statement that exceeds the limit is not run; stmtStart is left on it and
      // the next frame begins there.
      if (++w->frameStatements > EFF_STATEMENTS_PER_FRAME) {
        if (!w->loopTraced) Y_EffTrace(w, "more than %d statements without a wait in one frame; the rest runs in the next\n",
                                       EFF_STATEMENTS_PER_FRAME);
        w->loopTraced = 1;
        w->stmtStart = w->cmd;
        w->state = 0;
        return;
      }
      if (!w->cmd) {
        std::printf("error \n");
        w->state = 5;
        return;
      }
      if (text_ended(w, w->cmd)) {
        w->state = 5;
        return;
      }
      const s32 k = GetRegistEffectCom(w, w->cmd, &w->arg, nullptr);
      w->secondKeyword = s8(k);
      w->firstStep = 1;
      if (k < 0) {
        skip_unknown(w, w->cmd);
        w->firstStep = 0;
        continue;
      }
      switch (k) {
        case 0:
          // A group read waits frames of its own: the interpreter runs it from the next frame.
          w->keyword = 0;
          w->firstStep = 0;
          // stmtStart goes back to the keyword while cmd stays on the number the handler reads:
          // for a B_GRP_READ at offset 20 they are 20 and 30. Keyword 0 with state 1 makes stream
          // call the group read directly.
          w->stmtStart = w->cmd - EffectRegistCommand[0].length;
          w->state = 1;
          return;
        case 13:
        case 14: w->secondTbl[k](w, w->secondStep); break;
        case 16:
        case 17:
          // Both places behind the keyword must be taken before the cursor goes back onto it.
          // ReLabelName reads on from dngCursor, and Y_ScriptEndPhase resumes the text at dngEnd.
          w->dngCursor = w->cmd;
          w->dngEnd = w->arg;
          w->cmd -= EffectRegistCommand[k].length;
          w->stmtStart = w->cmd;
          DUNGEON_COMMAND(w, w->secondStep);
          break;
        // These handlers match the statement's words against rows of their own, the keyword being
        // one of them as in the CH_OBJ rows, so they need the cursor on the keyword.
        case 3:
        case 4:
        case 8:
        case 20: w->cmd -= EffectRegistCommand[k].length; break;
        case 6:
        case 7:
          // Clears the negotiator even when endDone is already set, a case in which
          // Y_EffEndActions returns before its own clear.
          if (k == 7 && w->number >= EFF_DUNGEON_BASE)
            if (ProcessRecord* nego = k_dngNegotiator()) k_negoClearActive(nego, 1);
          w->firstStep = 11;
          break;
        default: break;
      }
    }
    if (w->firstStep == 1) {
      // A handler may ask to be called again at once by changing secondStep, as the group free
      // does from 0 to 11. If step, sub-step and cursor all stay as they were, the next call would
      // go the same way, so the statement is skipped.
      const u8 before = w->secondStep;
      const char* at = w->cmd;
      w->secondTbl[w->secondKeyword](w, w->secondStep);
      // A handler that neither finished nor asked for another call would be called for ever.
      if (w->firstStep == 1 && w->secondStep == before && w->cmd == at) {
        Y_EffTrace(w, "a statement at text offset %ld cannot finish, skipped\n", long(at - w->textBase));
        w->cmd = Y_EffNextStatement(at);
        Y_EffFinish(w);
      }
      continue;
    }
    // Step 11 always gives up the rest of the frame. WAIT goes to state 3 with the cursor on its
    // count, END is carried out at once, and anything else is followed next frame by the statement
    // at stmtStart.
    if (w->firstStep == 11) {
      w->state = 0;
      w->firstStep = 0;
      if (w->secondKeyword == 6) {
        w->state = 3;
        w->secondStep = 0;
      } else if (w->secondKeyword == 7) {
        w->secondStep = 0;
        Y_EffEndActions(w, is_global(w));
      }
      return;
    }
    if (w->firstStep != 0) {
      Y_EffTrace(w, "dispatcher step %u is not one of its steps\n", w->firstStep);
      w->firstStep = 0;
      w->state = 0;
      return;
    }
  }
}

void Y_ScriptPhaseChange(EffectScriptWork* w, u8 sub) {
  w->dngSubStep = sub;
  w->dngDone = 0;
}

// Finishes a dungeon statement: the text goes on at dngEnd, and step 11 rather than 0 puts the
// next statement off to the following frame.
void Y_ScriptEndPhase(EffectScriptWork* w) {
  w->dngSubStep = 0;
  w->arg = w->dngEnd;
  w->cmd = w->stmtStart = w->dngEnd;
  w->secondStep = 0;
  w->firstStep = 11;
  w->dngDone = 1;
}

// Takes the next label out of a comma-separated list, dropping the one character in front of it.
// From #abc,#def the first call gives abc and leaves the cursor on #def, the second gives def. A
// longer name is cut at EFF_LABEL_MAX but still read to its comma. The result is overwritten by
// the next call.
char* ReLabelName(EffectScriptWork* w) {
  std::memset(w->labelBuf, 0, sizeof w->labelBuf);
  if (w->dngCursor && *w->dngCursor) ++w->dngCursor;
  s32 n = 0;
  while (w->dngCursor && *w->dngCursor && *w->dngCursor != ',') {
    if (n < EFF_LABEL_MAX) w->labelBuf[n++] = *w->dngCursor;
    ++w->dngCursor;
  }
  if (w->dngCursor && *w->dngCursor == ',') ++w->dngCursor;
  return w->labelBuf;
}

// ---------------------------------------------------------------------------------------------
// Group statements

void Y_ADV_EFFCMDFUNC_GRP_READ(EffectScriptWork* w, u8 step) {
  // Stream makes one call per frame with firstStep as the step, so a read passes through number,
  // request, check and finish in four calls or more.
  switch (step) {
    case 0: {
      const char* e = nullptr;
      const s32 g = StrGet10Int(w->cmd, &e);
      if (!e || g < 0 || g >= BLBRD_GROUPS) {
        Y_EffTrace(w, "B_GRP_READ without a group of 0 to %d at text offset %ld, skipped\n", BLBRD_GROUPS - 1,
                   long(w->cmd - w->textBase));
        if (e) w->cmd = e;
        Y_EffFinish(w);
        return;
      }
      w->grpNumber = s16(g);
      w->arg = e;
      w->firstStep = 1;
      break;
    }
    case 1:
      // A group the script already holds is not requested again, so one B_GRP_FREE gives back
      // everything the script took.
      if (!w->grpHeld[w->grpNumber]) _H_SetupBlbrdFile(w->grpNumber, kSrc, __LINE__);
      w->grpHeld[w->grpNumber] = 1;
      w->firstStep = 2;
      break;
    // A status other than 1 or 0 leaves the step at 2, and the check is repeated next frame.
    case 2: {
      const s32 st = H_ChkSetupEndBlbrd(w->grpNumber);
      if (st == 1) {
        w->firstStep = 11;
      } else if (st == 0) {
        Y_EffTrace(w, "billboard group %d did not load; the script goes on without it\n", w->grpNumber);
        w->firstStep = 11;
      }
      break;
    }
    case 11:
      // The cursor stayed on the number during the load; only now does it move to the end saved in
      // arg.
      w->cmd = w->arg;
      Y_EffFinish(w);
      break;
    default: w->firstStep = 0; break;
  }
}

void Y_ADV_EFFCMDFUNC_GRP_FREE(EffectScriptWork* w, u8 step) {
  if (step == 0) {
    const char* e = nullptr;
    const s32 g = StrGet10Int(w->cmd, &e);
    if (e) w->cmd = e;
    if (!e || g < 0 || g >= BLBRD_GROUPS) {
      Y_EffTrace(w, "B_GRP_FREE without a group of 0 to %d, skipped\n", BLBRD_GROUPS - 1);
    } else if (!w->grpHeld[g]) {
      // A reference the script never took is somebody else's.
      Y_EffTrace(w, "B_GRP_FREE %d: the script did not read that group, nothing released\n", g);
    } else {
      _H_ReleaseBlbrdFile(g, kSrc, __LINE__);
      w->grpHeld[g] = 0;
    }
    // The dispatcher calls again in the same frame with step 11, which finishes the statement.
    w->secondStep = 11;
  } else {
    Y_EffFinish(w);
  }
}

// The model read has no work to do; the statement is stepped over with its number.
void Y_ADV_EFFCMDFUNC_MDL_READ(EffectScriptWork* w, u8) {
  Y_EffNum(w);
  Y_EffFinish(w);
}

// ---------------------------------------------------------------------------------------------
// Object passes

void Y_EffSceneObjectPass(EffectScriptWork* w) {
  KeySetJumpAction(w);
  Y_EffCompulsionJumpAction(w);
  // This follows the stream in the same call, so a picture slot that READ has just put in state 1
  // moves on to 2 before the frame ends.
  Y_EffChObjStep(w);
  for (s32 i = 0; i < EFF_OBJS; ++i) {
    Y_EffIdObjSceneStep(w, i);
    Y_AdvEffectLinkCommand(w, i);
  }
  for (s32 i = 0; i < EFF_MES; ++i) {
    Y_MESOBJ_FadeCom(w, i);
    Y_MESOBJ_MoveCom(w, i, true);
    Y_MESOBJ_ScaleCom(w, i);
    Y_EffMesSound(w, i);
    Y_MESOBJ_ImageCom(w, i);
  }
  Y_EffFlashStep(w);
  Y_EffVeilStep(w);
}

void Y_EffGlobalObjectPass(EffectScriptWork* w) {
  for (s32 i = 0; i < EFF_OBJS; ++i) {
    Y_IDOBJ_MoveCom(w, i);
    Y_IDOBJ_FadeCom(w, i);
    Y_IDOBJ_ScaleCom(w, i);
    Y_IDOBJ_RotCom(w, i);
    EffIdObj& o = w->id[i];
    // Taken after this frame's move and before the image step, so prevX and prevY hold the
    // sprite's position between the two. An object without a sprite has no position to keep.
    if (o.loopMove && w->idSprite[i]) {
      o.prevX = w->idSprite[i]->x;
      o.prevY = w->idSprite[i]->y;
    }
    Y_IDOBJ_ImageCom(w, i);
    Y_EffIdObjSound(w, i);
    const s32 parent = w->lk[i].parent;
    Y_LKOBJ_FadeCom(w, i, parent);
    Y_LKOBJ_MoveCom(w, i, parent);
    Y_LKOBJ_ScaleCom(w, i, parent);
    Y_LKOBJ_RotCom(w, i, parent);
    Y_LKOBJ_NRollCom(w, i, parent);
    Y_LKOBJ_ImageCom(w, i);
    Y_EffLkObjSound(w, i);
  }
  for (s32 i = 0; i < EFF_MES; ++i) {
    Y_MESOBJ_FadeCom(w, i);
    Y_MESOBJ_MoveCom(w, i, false);
    Y_MESOBJ_ScaleCom(w, i);
    Y_EffMesSound(w, i);
    Y_MESOBJ_ImageCom(w, i);
  }
}
