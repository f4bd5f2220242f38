#include "ui2d/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"
#include "ui2d/s_chrfnt.h"

// The text is shown whole at once; the reveal's process only stands for it until it is ended.
ProcessRecord* _startM_EffStrDraw(ProcessRecord* parent, ProcessRecord** canvas, const char* text, s32, s32) {
  vostNotBuilt("_startM_EffStrDraw");
  if (canvas && *canvas && text) S_CHRFNT_SjisPrintf(*canvas, "%s", text);
  return regProcess__(parent, 2113, "M_EffStrDraw", [](ProcessRecord*) -> ProcWord { return PROC_CONTINUE; },
                      nullptr, nullptr);
}
s32 syncM_EffStrDraw(ProcessRecord*) { return 1; }
void endM_EffStrDraw(ProcessRecord* task) {
  if (task) killProcess(task);
}
