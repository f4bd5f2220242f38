// Placeholders of the game-flow screens. Each ends in its first frame with a plausible choice, so the
// game sequence can be driven through its modes. The choices follow a SAMPLE story:
// - the load screen leaves without loading;
// - the introduction, and each morning, go to free movement (scenario number 700), except the morning
//   of day 13, which returns to the title (400);
// - free movement in the morning goes to the afternoon script (6) on even days and to the dungeon at
//   global map 1 (1) on odd days; in the afternoon to the room (3);
// - the afternoon script goes to the dungeon at global map 62 (600);
// - back from the dungeon, the script goes to the fourth script (300) on days 2, 6, 10 and to the room
//   in the afternoon (800) otherwise; the fourth script goes to the intermission (900);
// - the room applies the mini-game's gains and goes on to the next episode when there were any, and
//   plays the mini-game otherwise; the intermission goes on to the next episode.
#include "state/pending.h"

#include <cstdint>

#include "core/vosttask.h"
#include "platform/notbuilt.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

namespace {

void* as_data(s32 v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }
s32 from_data(ProcessRecord* p) { return static_cast<s32>(reinterpret_cast<intptr_t>(p->data)); }

// The scenario command that chooses the next game mode by its number.
void setbtlnum(s32 n) {
  switch (n) {
    case 900: H_SetNextGmSeq(8); break;
    case 800:
      H_SetNextGmSeq(3);
      GetGeneralGameDataPtr()->daypart = 1;
      break;
    case 700: H_SetNextGmSeq(2); break;
    case 600: H_SetNextGmSeq(10); break;
    case 500: H_SetNextGmSeq(6); break;
    case 400: H_SetNextGmSeq(0); break;
    case 300: H_SetNextGmSeq(13); break;
    default: break;
  }
}

void next_episode() {
  GeneralGameData* g = GetGeneralGameDataPtr();
  g->day = s16(g->day + 1);
  g->daypart = 0;
  H_SetNextGmSeq(5);
}

ProcWord room_proc(ProcessRecord* self) {
  if (from_data(self) == 1) {
    next_episode();
    return PROC_END;
  }
  bool gains = false;
  for (s32 i = 0; i < ST_RF_PARAMS; ++i) {
    s32 v = GetRF2VOSTpara(i);
    if (v == 0) continue;
    gains = true;
    if (v > 9) v = 9;
    if (i < 7) St_SetParam(ST_PC_ID, i + 1, St_GetRealParam(ST_PC_ID, i + 1) + v);
    else St_SetSkillParam(ST_PC_ID, i - 6, St_GetRealSkillParam(ST_PC_ID, i - 6) + v);
    SetRF2VOSTpara(i, 0);
  }
  if (gains) next_episode();
  else H_SetNextGmSeq(9);
  return PROC_END;
}

ProcWord dmy_proc(ProcessRecord* self) {
  s16 day = GetGeneralGameDataPtr()->day;
  switch (from_data(self)) {
    case 0: setbtlnum(700); break;
    case 3: setbtlnum(day == 13 ? 400 : 700); break;
    case 4: setbtlnum(600); break;
    case 5: setbtlnum(day % 4 == 2 ? 300 : 800); break;
    case 7: setbtlnum(900); break;
    default: break;
  }
  return PROC_END;
}

ProcWord free_move_proc(ProcessRecord*) {
  GeneralGameData* g = GetGeneralGameDataPtr();
  Set_AdvRayout();
  if (g->daypart != 0) H_SetNextGmSeq(3);
  else H_SetNextGmSeq(g->day % 2 == 0 ? 6 : 1);
  return PROC_END;
}

ProcWord memcrd_proc(ProcessRecord*) { return PROC_END; }

}  // namespace

ProcessRecord* startH_MyRoomDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_MyRoomDraw");
  SetGameFlag(847, "h_myroom", __LINE__);
  return regProcess__(parent, 2113, "H_MyRoomDraw", room_proc, nullptr, as_data(0));
}

ProcessRecord* startH_InterDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_InterDraw");
  return regProcess__(parent, 2113, "H_MyRoomDraw", room_proc, nullptr, as_data(1));
}

ProcessRecord* start_H_DmyProc(ProcessRecord* parent, s32 kind) {
  vostNotBuilt("start_H_DmyProc");
  return regProcess__(parent, 2113, "H_DmyProc", dmy_proc, nullptr, as_data(kind));
}

ProcessRecord* startH_FreeMoveDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_FreeMoveDraw");
  return regProcess__(parent, 2113, "H_FreeMoveDraw", free_move_proc, nullptr, nullptr);
}

ProcessRecord* _startH_MemcrdDraw(ProcessRecord* parent, s32 mode) {
  vostNotBuilt("_startH_MemcrdDraw");
  return regProcess__(parent, 2113, "H_MemcrdDraw", memcrd_proc, nullptr, as_data(mode));
}
