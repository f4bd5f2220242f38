// Effect-script files and runs: reading the text and its label index, the scene's effect processes in
// their two slots, the dungeon's one global work, the end of a script and the teardown of its objects.
#include "scripts/y_effscript.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "adventure/h_chardisp.h"
#include "adventure/y_advscript.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {
// Carries an effect script from its file reads to its end under two hosts that share one work
// layout and one reader. A scene script belongs to a process and steps on procState: 3 idle, 1
// reading, 2 read, 4 running, 5 ended. The dungeon's script hangs on EffType and is stepped by
// Y_AdvEffectScriptMainLoop on runState. Commands from the owner mostly just set these states, and
// the next step acts on them. For scene slots, Y_EffectScriptFileCheck starts a work with status 1
// and ends one with status 2. The interpreter reads the loaded text in place, so the files have to
// stay loaded while a script runs.
const char kSrc[] = "y_effscript.c";

// Gives null for a null or ended process and for one whose work is already freed, so every command
// below can ignore a stale handle.
EffectScriptWork* work_of(ProcessRecord* p) {
  return p && existProcess(p) ? static_cast<EffectScriptWork*>(p->data) : nullptr;
}

// Zeroed memory would read as group 0, a real group number, so the free mark has to be written
// into each slot. Nothing is destroyed here: slots with live sprites must be torn down first.
void mark_free(EffectScriptWork* w) {
  for (s32 i = 0; i < EFF_OBJS; ++i) {
    w->id[i].group = EFF_FREE;
    w->lk[i].group = EFF_FREE;
  }
}

// A refused or missing file ends the script as END would: the owner sees it ended and goes on.
void refuse(EffectScriptWork* w) {
  // Released first, since textBase and stmtStart point into the file that goes here.
  Y_EffFilesRelease(w);
  w->textBase = w->stmtStart = nullptr;
  w->status = 2;
  // Both hosts' states are set because either may own the work: the scene process returns PROC_END
  // on its next step, and the main loop reports 5.
  w->procState = 5;
  w->runState = 5;
  w->state = 5;
  w->endDone = 1;
}

// One read step of either host. Returns 1 once both files are in and checked, -1 when refused.
s32 read_step(EffectScriptWork* w) {
  char qze[32], esf[32];
  std::snprintf(qze, sizeof qze, "adv/eff%04d.QZE", w->number);
  std::snprintf(esf, sizeof esf, "adv/eff%04d.ESF", w->number);
  // Each call advances at most one step, so a load takes four calls or more. The index is
  // requested only after the text has arrived. Once readStep is 4, further calls just return 1.
  switch (w->readStep) {
    case 0:
      w->qzeReq = H_ReqCDvdRead(qze, 0);
      if (!w->qzeReq) {
        Y_EffTrace(w, "the script text cannot be requested\n");
        return -1;
      }
      w->readStep = 1;
      return 0;
    case 1:
      if (!H_ReqCdvdReadSync(w->qzeReq)) return 0;
      w->readStep = 2;
      return 0;
    case 2:
      w->esfReq = H_ReqCDvdRead(esf, 0);
      if (!w->esfReq) {
        Y_EffTrace(w, "the label index cannot be requested\n");
        return -1;
      }
      w->readStep = 3;
      return 0;
    case 3: {
      if (!H_ReqCdvdReadSync(w->esfReq)) return 0;
      u32 qs = 0, es = 0;
      const u8* q = H_NameToPtrCDvd(qze, &qs);
      const u8* e = H_NameToPtrCDvd(esf, &es);
      if (!Y_EffCheckFiles(w, q, qs, e, es)) return -1;
      w->readStep = 4;
      return 1;
    }
    default: return 1;
  }
}
}  // namespace

// Y_EffObjectsTeardown walks grpHeld up to BLBRD_GROUPS while the array is sized by EFF_GROUPS; a
// difference would overrun it or leave groups held.
static_assert(EFF_GROUPS == BLBRD_GROUPS, "the work holds a flag per billboard group");

EffectScriptWork* EffType;

void Y_EffTrace(EffectScriptWork* w, const char* fmt, ...) {
  if (w && w->traces >= EFF_TRACES) return;
  // With EFF_TRACES at 64, calls 1 to 63 print their message, the 64th prints the closing notice
  // instead, and later ones print nothing. A null work is not counted and prints as number 0.
  if (w && ++w->traces == EFF_TRACES) {
    std::fprintf(stderr, "vost: script: eff%04d: more faults than can be told; the rest are not told\n", w->number);
    return;
  }
  std::fprintf(stderr, "vost: script: eff%04d: ", w ? w->number : 0);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
}

bool Y_EffCheckFiles(EffectScriptWork* w, const u8* qze, u32 qzeSize, const u8* esf, u32 esfSize) {
  if (!qze) {
    Y_EffTrace(w, "adv/eff%04d.QZE is missing\n", w->number);
    return false;
  }
  // The text has no stored length; its first zero byte ends it. Searching within qzeSize keeps a
  // file without one from being read past its end.
  const void* nul = std::memchr(qze, 0, qzeSize);
  if (!nul) {
    Y_EffTrace(w, "adv/eff%04d.QZE does not end in a 0 byte\n", w->number);
    return false;
  }
  if (!esf || esfSize < 1) {
    Y_EffTrace(w, "adv/eff%04d.ESF is %s\n", w->number, esf ? "empty" : "missing");
    return false;
  }
  // The count is a single byte, so at most 255 labels, which fits the EFF_LABELS (256) cache
  // entries.
  const u32 count = esf[0];
  // One count byte, then 31 bytes per entry: 3 labels need 1 + 31 * 3 = 94 bytes. A longer file is
  // accepted.
  if (esfSize < 1 + EFF_ESF_ENTRY * count) {
    Y_EffTrace(w, "adv/eff%04d.ESF holds fewer than its %u labels\n", w->number, count);
    return false;
  }
  for (u32 i = 0; i < count; ++i) {
    const u8* e = esf + 1 + EFF_ESF_ENTRY * i;
    const u8 len = e[0];
    const void* z = std::memchr(e + 1, 0, EFF_ESF_ENTRY - 1);
    // An entry is a length byte, then the name and its zero. For a length of 5 the first zero must
    // lie exactly 5 bytes after e + 1; an earlier or later one refuses the whole index.
    if (!z || len == 0 || len > EFF_LABEL_MAX || static_cast<const u8*>(z) - (e + 1) != len) {
      Y_EffTrace(w, "adv/eff%04d.ESF: label %u is not a name of 1 to %d characters\n", w->number, i, EFF_LABEL_MAX);
      return false;
    }
  }
  // The work is written only after every check has passed, so a refusal leaves its pointers as
  // they were.
  w->textBase = w->stmtStart = reinterpret_cast<const char*>(qze);
  w->textSize = u32(static_cast<const u8*>(nul) - qze);
  w->esf = esf;
  w->esfFirst = esf + 1;
  w->labelCount = count;
  return true;
}

// Clearing the requests makes a second call do nothing, which matters because several end paths
// release the files and the process's end handler does so again.
void Y_EffFilesRelease(EffectScriptWork* w) {
  if (w->esfReq) H_CDvdFree(w->esfReq);
  if (w->qzeReq) H_CDvdFree(w->qzeReq);
  w->esfReq = w->qzeReq = nullptr;
  w->esf = w->esfFirst = nullptr;
}

// Label 2 lies 62 bytes past `first`, the entry after the count byte. There is no range check, so
// the label has to be below labelCount.
const u8* ReEsfHeaderTop(const u8* first, s32 label) { return first + EFF_ESF_ENTRY * label; }

// ---------------------------------------------------------------------------------------------
// Teardown

void Y_EffObjectsTeardown(EffectScriptWork* w) {
  // Sprites go before the group references below, so no object outlives the group it names.
  for (s32 i = 0; i < EFF_OBJS; ++i) {
    Y_EffIdObjDestroy(w, i);
    Y_EffLkObjDestroy(w, i);
  }
  for (s32 i = 0; i < EFF_MES; ++i) Y_EffMesDestroy(w, i);
  // Each group the script read is given back once. (Releasing once per object slot that names a
  // group would drop references the script never took, such as a group the scene holds, and keep
  // those a dungeon script takes again at every event.)
  for (s32 g = 0; g < BLBRD_GROUPS; ++g)
    if (w->grpHeld[g]) {
      _H_ReleaseBlbrdFile(g, kSrc, __LINE__);
      // Cleared so that a repeated teardown gives nothing back twice: Y_ScriptCompulsoryEnd runs
      // one itself, then the end handler runs another.
      w->grpHeld[g] = 0;
    }
  Y_EffFadeTeardown(w);
  for (s32 i = 0; i < EFF_CHOBJ; ++i) {
    EffChObj& c = w->ch[i];
    if (c.shake) {
      // The shake may have ended on its own, so only a process that still exists is killed.
      if (existProcess(c.shakeProc)) killProcess(c.shakeProc);
      c.shakeProc = nullptr;
      c.shake = 0;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Scene scripts

namespace {

ProcWord Y_AdvEffectScriptRootProc(ProcessRecord* self) {
  EffectScriptWork* w = static_cast<EffectScriptWork*>(self->data);
  switch (w->procState) {
    case 0: w->procState = 3; break;
    case 1: {
      const s32 r = Y_AdvReadEffectScrNum(w);
      if (r < 0) {
        refuse(w);
      } else if (r == 1) {
        w->procState = 2;
        w->status = 1;
      }
      break;
    }
    // The interpreter returns the statement to resume at, which is kept for the next step.
    case 4: w->stmtStart = Y_AdvEffectScriptCommandAnalyze(self, w->stmtStart); break;
    case 5: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

// A process killed by its owner without the forced end ("escstop") would leave its sprites, text
// canvases, group references and files behind with nobody to free them: they go with the work.
void Y_AdvEffectScriptRootProcDell(ProcessRecord* self) {
  EffectScriptWork* w = static_cast<EffectScriptWork*>(self->data);
  if (!w) return;
  // The teardown needs the object slots and group flags held in the work, so it comes before
  // custom_free.
  Y_EffObjectsTeardown(w);
  Y_EffFilesRelease(w);
  if (EffType == w) EffType = nullptr;
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

s32 Y_AdvReadEffectScrNum(EffectScriptWork* w) { return read_step(w); }

ProcessRecord* start_Y_AdvEffectScriptProc(ProcessRecord* parent, s32 number) {
  auto* w = static_cast<EffectScriptWork*>(
      custom_calloc(1, sizeof(EffectScriptWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "adv effect proc", Y_AdvEffectScriptRootProc,
                                  Y_AdvEffectScriptRootProcDell, w);
  if (!p) {
    // Without a process there is no end handler to free the work, so it is freed here.
    custom_free(w);
    return nullptr;
  }
  w->number = number;
  // Only scene numbers, below 1000, take a slot. A negative effSlot becomes 0 and others keep
  // their lowest bit, so 3 gives slot 1.
  if (number < EFF_DUNGEON_BASE && Y_ASWork) w->slot = u8(Y_ASWork->effSlot < 0 ? 0 : Y_ASWork->effSlot & 1);
  w->procState = 3;
  Y_AdvScriptInit(p);
  ClrGameFlag(98, kSrc, __LINE__);
  return p;
}

void Y_AdvScriptInit(ProcessRecord* process) {
  EffectScriptWork* w = work_of(process);
  if (!w) return;
  mark_free(w);
  for (EffChObj& c : w->ch) {
    c.state = 0;
    c.shake = 0;
  }
  w->status = 0;
  w->readStep = 0;
  w->state = 0;
  w->firstStep = w->secondStep = 0;
  w->keyArmed = 0;
  w->compFlag = -1;
}

s32 ScriptCommandStat(ProcessRecord* process) {
  EffectScriptWork* w = work_of(process);
  return w && w->procState == 3;
}

void Y_ScriptReadCommand(ProcessRecord* process) {
  EffectScriptWork* w = work_of(process);
  // Accepted only from idle, so repeating the command during a read does not restart it.
  if (w && w->procState == 3) w->procState = 1;
}

s32 Y_ReScriptReadStat(ProcessRecord* process) {
  EffectScriptWork* w = work_of(process);
  if (!w) return 0;
  // Answers 2 once the files are in, 1 while reading and 0 otherwise. readStep stays 4 after
  // loading, so a running script still answers 2, while a refused one answers 0 like one never
  // asked to read.
  if (w->readStep == 4 || w->procState == 2) return 2;
  return w->procState == 1 ? 1 : 0;
}

s32 Y_ReScriptStartStat(ProcessRecord* process) {
  EffectScriptWork* w = work_of(process);
  // State 5 counts too, so an owner waiting here also gets past a refused script.
  return w && (w->procState == 2 || w->procState == 5);
}

// Meant for a script that has finished reading, since textBase is null before that. A running or
// ended one is left alone, so repeated calls do not rewind it.
void Y_ScriptStartCommand(ProcessRecord* process) {
  EffectScriptWork* w = work_of(process);
  if (!w || w->procState == 4 || w->procState == 5) return;
  w->procState = 4;
  w->stmtStart = w->textBase;
  w->state = 0;
}

void Y_ScriptFileFree(ProcessRecord* process) {
  if (EffectScriptWork* w = work_of(process)) Y_EffFilesRelease(w);
}

// Removes what the script shows but leaves the process and its files in place, unlike
// Y_ScriptCompulsoryEnd.
void Y_ScriptTaskKill(ProcessRecord* process) {
  EffectScriptWork* w = work_of(process);
  if (!w) return;
  Y_EffObjectsTeardown(w);
  w->state = 5;
}

void Y_ScriptCompulsoryEnd(ProcessRecord* process) {
  EffectScriptWork* w = work_of(process);
  if (!w) return;
  w->state = 6;
  Y_EffObjectsTeardown(w);
  // The process's end handler frees the work, so w must not be used after this.
  killProcess(process);
}

void Y_EffectScriptFileCheck() {
  Y_ASWORK* a = Y_ASWork;
  if (!a) return;
  for (s32 s = 0; s < 2; ++s) {
    auto* p = static_cast<ProcessRecord*>(a->effSlotProc[s]);
    if (!a->effSlotActive[s] || !existProcess(p)) continue;
    EffectScriptWork* w = work_of(p);
    if (!w) continue;
    if (w->status == 2) {
      // A script ended by force keeps its files unless they are released here: a scene script's
      // files are its own.
      if (w->number < EFF_DUNGEON_BASE) Y_EffFilesRelease(w);
      Y_ScriptCompulsoryEnd(p);
      a->effSlotActive[s] = 0;
    } else if (w->status == 1 && w->procState != 4) {
      Y_ScriptStartCommand(p);
    }
  }
}

void Y_EffectScriptFileFree() {
  Y_ASWORK* a = Y_ASWork;
  if (!a) return;
  for (s32 s = 0; s < 2; ++s) {
    auto* p = static_cast<ProcessRecord*>(a->effSlotProc[s]);
    if (!a->effSlotActive[s]) continue;
    if (EffectScriptWork* w = work_of(p)) {
      Y_EffFilesRelease(w);
      Y_ScriptCompulsoryEnd(p);
    }
    // Cleared even when the process has already gone, so no slot keeps a dead handle.
    a->effSlotActive[s] = 0;
    a->effSlotProc[s] = nullptr;
  }
}

s32 ReEffectNumForBankNumSearch(s32 number) {
  Y_ASWORK* a = Y_ASWork;
  if (!a) return -1;
  for (s32 s = 0; s < 2; ++s)
    if (a->effSlotNumber[s] == number) {
      // A match is used up: with slots holding 12 and 7, searching 7 returns 1, and searching it
      // again returns -1. Searching 0 would match a cleared slot.
      a->effSlotNumber[s] = 0;
      return s;
    }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// The dungeon's and battle's global work

s32 Y_AdvEffectScriptReadProc() {
  EffectScriptWork* w = EffType;
  if (!w) return -1;
  return read_step(w);
}

void Y_AdvEffectScriptInit(s32 number) {
  auto* w = static_cast<EffectScriptWork*>(
      custom_calloc(1, sizeof(EffectScriptWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  // Replaces the pointer without freeing an earlier work, so a standing one goes through
  // Y_AdvEffectScriptFree first. If allocation fails EffType is null, which the other calls here
  // accept.
  EffType = w;
  if (!w) return;
  w->runState = 0;
  w->number = number;
  w->slot = 0;
  mark_free(w);
  w->compFlag = -1;
  for (EffChObj& c : w->ch) {
    c.state = 0;
    c.shake = 0;
  }
  ClrGameFlag(98, kSrc, __LINE__);
}

void Y_AdvEffectScriptReadCom() {
  if (EffType) EffType->runState = 1;
}

u8 Y_AdvEffectScriptMainLoop() {
  EffectScriptWork* w = EffType;
  // No work reads as ended here, whereas Y_AdvEffectScriptStat answers 0 for it.
  if (!w) return 5;
  switch (w->runState) {
    case 1: {
      const s32 r = Y_AdvEffectScriptReadProc();
      if (r < 0)
        refuse(w);
      else if (r == 1)
        w->runState = 2;
      break;
    }
    // State 2 lasts one call: the call that completes the read returns 2 and the next returns 3.
    case 2: w->runState = 3; break;
    case 4: w->stmtStart = Y_AdvEffectScriptAction(w->stmtStart); break;
    default: break;
  }
  return w->runState;
}

void Y_AdvEffectScriptStartCom() {
  EffectScriptWork* w = EffType;
  // A refused script has no textBase and cannot be started. One that has ended can be, running
  // again from the top without another read as long as its files are loaded.
  if (!w || !w->textBase) return;
  w->runState = 4;
  w->state = 0;
  w->firstStep = w->secondStep = 0;
  w->stmtStart = w->textBase;
  // Reset so that the END actions can run again on a repeated run.
  w->endDone = 0;
  w->status = 1;
  if (ProcessRecord* nego = k_dngNegotiator()) k_negoSetActive(nego, 1);
}

u8 Y_AdvEffectScriptStat() { return EffType ? EffType->runState : 0; }

s32 Y_ReExistenceStat() { return EffType != nullptr; }

void Y_AdvEffectScriptFree() {
  EffectScriptWork* w = EffType;
  if (!w) return;
  Y_EffObjectsTeardown(w);
  Y_EffFilesRelease(w);
  custom_free(w);
  EffType = nullptr;
}
