// The scene's two processes: "adv scenario proc" runs the files and the phase interpreter, "adv
// scenario draw" owns every picture, plate, icon and text task of the scene. Also the teardown.
#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "core/h_task.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"

namespace {

// Starts a scene as a root process with a draw process under it, and takes the scene down again.
// The root allocates the shared works and then calls Y_AdvScenarioRead on each step; the draw
// process creates the display tasks and runs their per-step duties. The two meet only in the
// global records, chiefly Y_ASWork, whose sceneEnded stops both. Their delete callbacks free only
// their own small works, so the globals must be released by Y_AdvScenarioTeardown, which
// Y_ScenarioScriptDellProc calls before it kills the root.
constexpr const char* kSrc = "y_advproc.c";

struct ScenarioProcWork {
  // 0 sets up, 2 runs the scene and 6 means over; 6 has no case, so the process rests there.
  s32 state;
  s16 chapter;
  s16 scene;
  u8 kind;
};

struct ScenarioDrawWork {
  // 0 creates the tasks, 1 waits for the files, 2 runs the duties, 3 lets one more step pass and 5
  // rests.
  s32 state;
  // What Y_AdvMessageLogDisp returned last step, handed back to it on the next.
  u32 logValue;
};

ProcWord Y_AdvScenarioRootProc(ProcessRecord* self) {
  auto* pw = static_cast<ScenarioProcWork*>(self->data);
  switch (pw->state) {
    case 0:
      Y_AdvScenarioAnalyze_Init();
      Y_AdvMessageProcInit();
      // A failed allocation goes straight to 6, so a caller polling for the end sees the scene as
      // over.
      pw->state = Y_ASWork && AdvMes ? 2 : 6;
      break;
    case 2: {
      Y_ASWORK* w = Y_ASWork;
      Y_AdvScenarioRead(self, pw->kind, pw->chapter, pw->scene);
      w->kind = pw->kind;
      // Only the low 8 bits are kept: chapter 300 is stored as 44, while the file name was made
      // from the wider value.
      w->chapter = u8(pw->chapter);
      w->scene = u8(pw->scene);
      if (w->sceneEnded == 1) pw->state = 6;
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvScenarioRootProcDell(ProcessRecord* self) { custom_free(self->data); }

ProcWord Y_AdvScenarioRootDraw(ProcessRecord* self) {
  auto* dw = static_cast<ScenarioDrawWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  switch (dw->state) {
    case 0:
      // The draw process can step before the root has allocated Y_ASWork, so it tries again next
      // step.
      if (!w) break;
      Y_AdvScenarioCreateTasks(self);
      dw->state = 1;
      break;
    case 1:
      // A readState of 3 means both files are loaded and checked. Testing sceneEnded too lets a
      // refused scene move on instead of waiting here.
      if (w && (w->readState >= 3 || w->sceneEnded)) dw->state = 2;
      break;
    case 2:
      if (!w) break;
      Y_AdvScenarioDrawDuties(self, &dw->logValue);
      if (w->sceneEnded == 1) {
        Y_MLIconDispCom();
        dw->state = 3;
      }
      break;
    case 3: dw->state = 5; break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvScenarioRootDrawDell(ProcessRecord* self) { custom_free(self->data); }

void kill_if(void*& p) {
  auto* pr = static_cast<ProcessRecord*>(p);
  if (pr && existProcess(pr)) killProcess(pr);
  p = nullptr;
}

}  // namespace

// Each Init call comes before the function that starts its task, because the handles are stored in
// the records it makes. The caller must have checked Y_ASWork.
void Y_AdvScenarioCreateTasks(ProcessRecord* draw) {
  Y_ASWORK* w = Y_ASWork;
  Y_AdvCharaDispInit();
  Y_AdvCharaDisp(draw);
  Y_AdvQtvrInit();
  if (AdvBgDat) {
    AdvBgDat->vrTask = Y_AdvQtvrProcess(draw);
    // Y_AdvQtvrGraphFree does nothing unless this mark is 1.
    AdvBgDat->vrCreated = 1;
  }
  Y_AdvNormalBgInit();
  Y_AdvNormalBgDisp(draw);
  Y_AdvCharaNameInit();
  if (ChName) {
    ChName->plate = Y_AdvCharaNameProc(draw);
    ChName->active = 1;
  }
  Y_AdvInpEmotionInit();
  if (AdvEmo) {
    AdvEmo->task = Y_AdvInpEmotionProc(draw);
    AdvEmo->active = 1;
  }
  Y_AdvIconInit();
  Y_AdvIconProcess(draw);
  Y_AdvItemTradeInit();
  Y_AdvItemTradeProcess(draw);
  w->weatherTask = Y_WeatherMainTask(draw);
  Y_AdvPlaceNameDispInit();
  if (PlName) {
    PlName->plate = Y_AdvPlaceNameDisp(draw);
    PlName->active = 1;
  }
  static const s32 kRect[4] = {0, 0, 250, 512};
  if (AdvMes) AdvMes->backdrop = Y_SystemFogProcess(draw, 0.0f, 0.0f, kRect, 300.0f);
  ++w->backdropState;
}

void Y_AdvScenarioDrawDuties(ProcessRecord* draw, u32* logValue) {
  Y_ASWORK* w = Y_ASWork;
  ProcessRecord* icons = Y_AdvIconTask();
  Y_AdvMailLevelIconDisp();
  Y_AutoMessageScrollBarDisp(icons);
  // Any endIconOn other than 0 or 1 leaves icon slots 14 to 16 as they are.
  if (w->endIconOn == 1) {
    Y_AdvMessageEndIconDisp(icons, w->endIconKind);
  } else if (w->endIconOn == 0) {
    for (s32 s = 14; s <= 16; ++s) Y_AdvIconUnDisp(icons, s);
  }
  if (w->cherryActive == 1 && Y_CherryDropStat(w->cherryTask) == 1) {
    KillTask(static_cast<TaskRecord*>(w->cherryTask));
    // Cleared so that the teardown does not free the finished task again.
    w->cherryTask = nullptr;
    w->cherryActive = 0;
  }
  if (w->snowActive == 1 && Y_SnowDropStat(w->snowTask) == 1) {
    KillTask(static_cast<TaskRecord*>(w->snowTask));
    w->snowTask = nullptr;
    w->snowActive = 0;
  }
  if (w->questionActive == 1) Y_AdvAskMainProcess(draw);
  if (w->vibLoop == 1) {
    // Repeats the request with a pause: for vibArg[1] = 10 it goes out when the counter has
    // reached 15, which is once every 16 steps.
    if (w->vibCounter >= s32(w->vibArg[1]) + 5) {
      h_req_pad_act(w->vibArg[1], w->vibArg[0], w->vibArg[2], w->vibArg[3]);
      w->vibCounter = 0;
    } else {
      ++w->vibCounter;
    }
  }
  Y_AdvMessageFogDispSecond(AdvMes ? AdvMes->backdrop : nullptr, w->kind);
  *logValue = Y_AdvMessageLogDisp(draw, *logValue);
  Y_EffectScriptFileCheck();
}

// The order matters, as the later calls release the records that the earlier ones read. The flag
// only decides whether the effect files go before or after the message backdrop.
void Y_AdvScenarioTeardown(bool effectFilesFirst) {
  Y_ASWORK* w = Y_ASWork;
  if (w) {
    kill_if(w->cmdTask);
    // The dialogs and screens that commands open without a parent go with the scene.
    kill_if(w->moneyHolder);
    kill_if(w->dialogTask);
    kill_if(w->itemGetTask);
    kill_if(w->buddyTask);
  }
  Y_AdvPlaceNameDispFree();
  if (w && w->cherryTask) Y_CherryDropCompulsionFree(w->cherryTask);
  if (w && w->snowTask) Y_SnowDropCompulsionFree(w->snowTask);
  if (w) kill_if(w->weatherTask);
  if (effectFilesFirst) Y_EffectScriptFileFree();
  if (AdvMes) {
    // kill_if needs a void* it can clear, so the handle goes through a local and the field is
    // cleared by hand.
    void* box = AdvMes->backdrop;
    kill_if(box);
    AdvMes->backdrop = nullptr;
  }
  if (!effectFilesFirst) Y_EffectScriptFileFree();
  Y_AdvItemTradeAllFree();
  Y_AdvIconFree();
  Y_AdvInpEmotionFree();
  Y_AdvCharaNameFree();
  H_AllReleaseCharDisp();
  // Must precede Y_AdvNormalBgFree, which releases the AdvNBg record this call reads.
  Y_NormalBgComplusionFree();
  Y_AdvNormalBgFree();
  Y_AdvCharaDispFree();
  // The task handle is read from AdvBgDat, so this has to come before Y_AdvQtvrFree releases that
  // record.
  Y_AdvQtvrGraphFree(AdvBgDat ? AdvBgDat->vrTask : nullptr);
  Y_AdvQtvrFree();
  if (w) {
    // Both calls release file requests held in Y_ASWork, so they must run before
    // Y_AdvScenarioAnalyze_Free at the end.
    QzfFileFree();
    Y_AdvScenarioFree();
  }
  Y_AdvMessageProcFree();
  Y_AdvScenarioAnalyze_Free();
}

// Returns the root process, or null with nothing left running. If the draw process cannot be made,
// killing the root also frees pw through its delete callback.
ProcessRecord* start_Y_ScenarioScriptProc(ProcessRecord* parent, s32 kind, s32 chapter, s32 scene) {
  auto* pw = static_cast<ScenarioProcWork*>(custom_calloc(1, sizeof(ScenarioProcWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!pw) return nullptr;
  ProcessRecord* p =
      regProcess__(parent, 10, "adv scenario proc", Y_AdvScenarioRootProc, Y_AdvScenarioRootProcDell, pw);
  if (!p) {
    custom_free(pw);
    return nullptr;
  }
  Y_KeepScriptNum(p, kind, chapter, scene);
  auto* dw = static_cast<ScenarioDrawWork*>(custom_calloc(1, sizeof(ScenarioDrawWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  ProcessRecord* d =
      dw ? regProcess__(p, 2113, "adv scenario draw", Y_AdvScenarioRootDraw, Y_AdvScenarioRootDrawDell, dw) : nullptr;
  if (!d) {
    custom_free(dw);
    killProcess(p);
    return nullptr;
  }
  return p;
}

void Y_KeepScriptNum(ProcessRecord* process, s32 kind, s32 chapter, s32 scene) {
  auto* pw = static_cast<ScenarioProcWork*>(process->data);
  // A kind outside 0 to 6 becomes 0, which keeps it a valid index into the table of script names.
  pw->kind = u8(kind < 0 || kind > 6 ? 0 : kind);
  pw->chapter = s16(chapter);
  pw->scene = s16(scene);
}

namespace {
// A handle a caller kept may name another process by now (a screen started into the same word, or
// the record used again): only a scene's own root counts as a scene.
bool scene_root(ProcessRecord* p) {
  return p && existProcess(p) && p->data && std::strcmp(p->name, "adv scenario proc") == 0;
}
}  // namespace

// A handle that is no longer a scene root counts as ended, so a caller's wait always finishes.
s32 Y_ScenarioScriptEndCheck(ProcessRecord* process) {
  if (!scene_root(process)) return 1;
  return static_cast<ScenarioProcWork*>(process->data)->state == 6 ? 1 : 0;
}

// Returns 0 and leaves the globals alone when the handle is not a scene root; a stale handle must
// not tear down a scene that is running now.
s32 Y_ScenarioScriptDellProc(ProcessRecord* process) {
  if (!scene_root(process)) return 0;
  Y_AdvScenarioTeardown(false);
  return killProcess(process);
}
