/*
 * Asks whether to save the cleared game and runs the save screen, as one process stepped through
 * four states. It shows the question, waits for the answer, starts the save screen and waits for
 * that to end. If SaveManagerSaveEndFlg is still 0 by then, it goes back to the question; a set
 * flag or a declined question ends the process. The process owns its work block, which the end
 * function frees before it judges the clear flag.
 */
#include "core/h_clrsave.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "state/h_gmseq.h"
#include "state/h_memcrd_draw.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"

u32 SaveManagerSaveEndFlg;
const char* const h_clear_data_save_msg = "＠改行＠改行クリアデータを保存しますか？"_sj;

namespace {

struct ClearDataSaveWork {
  u16 state;
  ProcessRecord* dialog;
  ProcessRecord* save;
};

ClearDataSaveWork* work_of(ProcessRecord* p) { return static_cast<ClearDataSaveWork*>(p->data); }

}  // namespace

ProcessRecord* startH_ClearDataSave(ProcessRecord* parent) {
  auto* w = static_cast<ClearDataSaveWork*>(custom_calloc(1, sizeof(ClearDataSaveWork), MEM_CATEGORY_GAME, "h_clrsave", __LINE__));
  if (!w) return nullptr;
  // The block is zeroed, so the process begins in state 0. Once registered, the process frees it;
  // until then this function must.
  ProcessRecord* p = regProcess__(parent, 2113, "H_ClearDataSave", H_ClearDataSave, H_ClearDataSaveDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // A cleared save resumes in the player's room on the last day.
  H_EXEC_GAME_MODE = GM_MY_ROOM;
  H_NEXT_GAME_MODE = GM_MY_ROOM;
  GeneralGameData* g = GetGeneralGameDataPtr();
  g->day = 13;
  g->daypart = 1;
  g->layoutDay = 13;
  g->layoutPart = 1;
  g->month = 12;
  g->mday = 24;
  return p;
}

intptr_t H_ClearDataSave(ProcessRecord* self) {
  ClearDataSaveWork* w = work_of(self);
  switch (w->state) {
    case 0:
      w->dialog = startH_MsgDialogDraw(self, 0, MSGDLG_KIND_MUST, h_clear_data_save_msg, 79.0f);
      w->state = 1;
      break;
    case 1:
      // A dialog that could not be started counts as declined, so the game does not wait for ever.
      if (w->dialog && !H_SyncMsgDialog(w->dialog)) break;
      if (!w->dialog || H_GetCurMsgDialog(w->dialog) != 0) return PROC_END;
      killProcess(w->dialog);
      w->dialog = nullptr;
      w->state = 2;
      break;
    case 2:
      w->save = _startH_MemcrdDraw(self, 2);
      // Must be 0 before state 3 reads it, or an earlier save's 1 would end the loop.
      SaveManagerSaveEndFlg = 0;
      w->state = 3;
      break;
    case 3:
      // A save screen that could not be started counts as ended without a save, so the question
      // returns.
      if (w->save && getProcessStat(w->save) != 3) break;
      w->save = nullptr;
      if (SaveManagerSaveEndFlg) return PROC_END;
      w->state = 0;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void H_ClearDataSaveDell(ProcessRecord* self) {
  if (self->data) custom_free(self->data);
  self->data = nullptr;
  s32 sum = 0;
  // 24 characters with two values each make 48, so this tests their average in whole numbers: a
  // sum of 62400 gives 1300 and sets the flag, 62399 gives 1299 and leaves it unchanged.
  for (u16 id = 0x8001; id <= 0x8018; ++id) sum += St_GetEtcCharKanjo(id, 0) + St_GetEtcCharKanjo(id, 1);
  if (sum / 48 >= 1300) H_GAME_CLEAR_FLG = 1;
}
