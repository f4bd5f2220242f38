// Placeholders of the game-flow screens. Each ends in its first frame with a plausible choice, so the
// game sequence can be driven through its modes. The choices follow a SAMPLE story:
// - the introduction has the player enter the hero's name (the name entry, as the scene's NAMEENTRY
//   starts it) and goes to free movement (scenario number 700), as each morning does, except the
//   morning of day 13, which returns to the title (400);
// - the afternoon script goes to the dungeon at global map 62 (600);
// - back from the dungeon, the script goes to the fourth script (300) on days 2, 6, 10 and to the room
//   in the afternoon (800) otherwise; the fourth script goes to the intermission (900);
#include "state/pending.h"

#include <cstdint>

#include "adventure/y_advcmdfunc.h"
#include "core/vosttask.h"
#include "platform/notbuilt.h"
#include "state/h_gmseq.h"
#include "state/m_name.h"
#include "state/vost_dat.h"

namespace {

void* as_data(s32 v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }
s32 from_data(ProcessRecord* p) { return static_cast<s32>(reinterpret_cast<intptr_t>(p->data)); }

ProcWord dmy_proc(ProcessRecord* self) {
  s16 day = GetGeneralGameDataPtr()->day;
  switch (from_data(self)) {
    case 0:
      // userCount: 0 start the name entry, 1 wait while it exists.
      if (self->userCount == 0) {
        self->userCount = startM_NameEntryProc(nullptr) ? 1 : 2;
        if (self->userCount == 1) return PROC_CONTINUE;
      } else if (searchProcessName("M_NameEntryProc")) {
        return PROC_CONTINUE;
      }
      Y_AdvSetBtlNum(700);
      break;
    case 3: Y_AdvSetBtlNum(day == 13 ? 400 : 700); break;
    case 4: Y_AdvSetBtlNum(600); break;
    case 5: Y_AdvSetBtlNum(day % 4 == 2 ? 300 : 800); break;
    case 7: Y_AdvSetBtlNum(900); break;
    default: break;
  }
  return PROC_END;
}

}  // namespace

ProcessRecord* start_H_DmyProc(ProcessRecord* parent, s32 kind) {
  vostNotBuilt("start_H_DmyProc");
  return regProcess__(parent, 2113, "H_DmyProc", dmy_proc, nullptr, as_data(kind));
}
