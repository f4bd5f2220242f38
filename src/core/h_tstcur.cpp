// The choice-cursor and vibration test of the debug menu.
#include <algorithm>

#include "core/h_bltst.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/h_msgdlg.h"

namespace {

constexpr const char* kSrc = "h_tstcur";
// TIME, DEPTH, WAIT1, WAIT2.
constexpr s32 kTop[4] = {0x10000, 255, 0x10000, 0x10000};
constexpr const char* kLine[4] = {"TIME  =  %d", "DEPTH =  %d", "WAIT1 =  %d", "WAIT2 =  %d"};

// The position moves by 26 for each step of w->cursor: 2 gives 252.
void new_cursor(ProcessRecord* self, TestAdvCurWork* w) {
  w->frame = startH_AdvCur(self, 200.0f + 26.0f * f32(w->cursor), 50.0f, 8, 99.0f);
}

// The first run makes the cursor; later runs take input only when H_SyncH_AdvCur returns nonzero
// for it. One button acts per frame, up being tested first. Directions use repeat, so holding one
// keeps changing the value, while circle and cross need a new press.
ProcWord H_TestAdvCur(ProcessRecord* self) {
  auto* w = static_cast<TestAdvCurWork*>(self->data);
  if (w->state == 0) {
    new_cursor(self, w);
    w->state = 1;
  } else if (H_SyncH_AdvCur(w->frame)) {
    const u16 r = padinfo[0].repeat, p = padinfo[0].pressed;
    if (r & PAD_UP) {
      // The row must stay within 0 to 3, as it indexes both value and kTop.
      w->row = std::max(w->row - 1, 0);
    } else if (r & PAD_DOWN) {
      w->row = std::min(w->row + 1, 3);
    } else if (r & PAD_RIGHT) {
      w->value[w->row] = std::min(w->value[w->row] + 1, kTop[w->row]);
    } else if (r & PAD_LEFT) {
      w->value[w->row] = std::max(w->value[w->row] - 1, 0);
    } else if (p & PAD_CIRCLE) {
      h_req_pad_act(w->value[0], w->value[1], w->value[2], w->value[3]);
    } else if (p & PAD_CROSS) {
      if (w->frame) killProcess(w->frame);
      new_cursor(self, w);
    }
  }
  H_DbgPrint(2, f32(3 + w->row), "#");
  for (s32 i = 0; i < 4; ++i) H_DbgPrint(3, f32(3 + i), kLine[i], w->value[i]);
  return PROC_CONTINUE;
}

void H_TestAdvCurDell(ProcessRecord* self) { custom_free(self->data); }

}  // namespace

ProcessRecord* startH_TestAdvCur(ProcessRecord* parent) {
  // The zeroed block gives state 0, which makes the first run create the cursor.
  auto* w = static_cast<TestAdvCurWork*>(custom_calloc(1, sizeof(TestAdvCurWork), MEM_CATEGORY_GAME, kSrc, 144));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_TestAdvCur", H_TestAdvCur, H_TestAdvCurDell, w);
  // Once registered, the process frees the block through H_TestAdvCurDell; without a process it
  // has to be freed here.
  if (!p) custom_free(w);
  return p;
}
