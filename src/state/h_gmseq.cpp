// The game sequence and the game modes.
#include "state/h_gmseq.h"

#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "battle/pending.h"
#include "core/memory.h"
#include "core/h_snd.h"
#include "core/pending.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "minigame/pending.h"
#include "pda/pda_calls.h"
#include "state/h_freemv.h"
#include "state/h_myroom.h"
#include "state/m_title.h"
#include "state/pending.h"
#include "state/screen_proc.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_numfont.h"

// Carries the game from the title through its modes, one at a time. H_GameSeqDraw is a state
// machine: it waits for two sprite files, runs the title, turns the title's choice into a new game
// or a load, then cycles through a short wait, a dispatch and the wait for the mode's process to
// end. A request made with H_SetNextGmSeq is read only at the next dispatch and is not cleared by
// it. Apart from GM_EPISODE_END, a mode therefore needs its successor requested before it ends, or
// the same mode starts again.
u16 H_NEXT_GAME_MODE;
u16 H_EXEC_GAME_MODE;
u32 H_GAME_CLEAR_FLG;
u32 H_GAME_MIROTA_FLG;
ProcessRecord* H_GAME_SEQ_ID;

namespace {

constexpr u32 GMSEQ_PRIORITY = 2113;
// Counted in calls of H_GameSeqDraw: state 15 loads 10, the next ten calls in state 25 count it
// down to 0, and the eleventh dispatches.
constexpr s16 DISPATCH_WAIT = 10;

// A mode whose process could not be started counts as ended at once, so the sequence moves on
// instead of waiting for a process that never comes.
bool has_ended(ProcessRecord* p) { return p == nullptr || getProcessStat(p) == PROC_STATE_ENDING; }

ProcessRecord* started(ProcessRecord* p, u16 mode) {
  if (!p) std::printf("gmseq : game mode %d did not start\n", mode);
  return p;
}

void mail_and_icons(bool show) {
  ChkMailWork();
  if (show) Y_MLIconDispCom();
  else Y_MLIconUnDispCom();
}

void clear_talked_flags() {
  for (u16 f = 800; f <= 838; ++f) ClrGameFlag(f, "h_gmseq", __LINE__);
}

void empty_after_dungeon() {
  // The day is tested before state 14 raises it, so an episode that ends on day 0 still empties
  // the bag. On other days only the two buddy slots are cleared.
  if (GetGeneralGameDataPtr()->day == 0) {
    for (s32 slot = 0; slot < ST_ITEM_SLOTS; ++slot) {
      St_SetItemId(slot, ST_NONE);
      St_SetItemNum(slot, 0);
    }
  }
  St_SetBuddy(ST_PC_ID, 0, ST_NONE);
  St_SetBuddy(ST_PC_ID, 1, ST_NONE);
}

void first_day_deliveries() {
  GeneralGameData* g = GetGeneralGameDataPtr();
  if (g->day != 1 || g->daypart != 1 || ChkGameFlag(841, "h_gmseq", __LINE__)) return;
  // Repeated ids are separate deliveries: item 68 is handed over three times and 334 twice, seven
  // calls in all. Flag 841 keeps a later visit to the room from repeating them.
  static const u16 kFirst[] = {0, 55, 68, 68, 68, 334, 334};
  for (u16 item : kFirst) St_SetGildReciveItem(item, 1);
  if (ChkGameFlag(842, "h_gmseq", __LINE__)) {
    static const u16 kCleared[] = {156, 180, 356};
    for (u16 item : kCleared) St_SetGildReciveItem(item, 1);
    St_SetBonus(ST_PC_ID, 50);
    St_SetSkillBonus(ST_PC_ID, 50);
  }
  SetGameFlag(841, "h_gmseq", __LINE__);
}

void new_game() {
  GeneralGameData* g = GetGeneralGameDataPtr();
  g->layoutDay = -1;
  g->layoutPart = -1;
  g->day = 0;
  g->daypart = 0;
  H_EXEC_GAME_MODE = H_NEXT_GAME_MODE = GM_INTRO;
  Init_StBuff();
  St_SetBuddy(ST_PC_ID, 0, 0x8019);
  St_SetBuddy(ST_PC_ID, 1, ST_NONE);
  St_SetBuddySkillCount(ST_PC_ID, 0, 2);
  St_SetBatteryMax(ST_PC_ID, 100);
  St_SetBattery(ST_PC_ID, 100);
  H_SetNewGameItems();
  // State 2 clears H_GAME_MIROTA_FLG before each title, so its value is kept as flag 842, which
  // first_day_deliveries reads on day 1 to add the extra items and bonuses.
  if (H_GAME_MIROTA_FLG) SetGameFlag(842, "h_gmseq", __LINE__);
}

}  // namespace

void H_SetNewGameItems() {
  struct Start {
    s32 slot;
    u16 item;
    u16 num;
  } const kStart[] = {{0, 0, 1}, {1, 55, 1}, {2, 68, 1}, {3, 113, 1}, {7, 334, 50}, {8, 334, 50}, {9, 334, 50},
                      {10, 68, 1}, {11, 68, 1}};
  for (const Start& s : kStart) {
    St_SetItemId(s.slot, s.item);
    St_SetItemNum(s.slot, s.num);
    St_CopyItemData(s.slot, s.item);
  }
  // The gun starts with a full magazine.
  ItemData* gun = St_GetItemData(0);
  const ItemTblRow* row = GetItemTblPtr(0);
  // The type behind detail depends on the kind, so this check must come before the cast. Gun
  // record 0 of the item table has tamaMax 6 + 0 % 10 = 6, which gives a magazine of 6.
  if (row && row->kind == ITEM_KIND_GUN) {
    u16 max = static_cast<const gun_data_fmt*>(row->detail)->tamaMax;
    std::memcpy(gun->raw + GUN_OFS_TAMA_NOW, &max, 2);
  }
}

namespace {

ProcessRecord* start_dungeon(ProcessRecord* self) {
  // The position comes from the status store. H_SetNextGmSeq fills it for a fresh entry; a dungeon
  // mode taken over after the load screen starts wherever the store then points.
  return k_createDungeonMain(self, St_GetGlobalMapId(0), s16(St_GetLocalMapId(0)), s16(St_Get2D_X(0)),
                             s16(St_Get2D_Y(0)), s16(St_GetDir(0)));
}

void dispatch(ProcessRecord* self, GmSeqWork* w) {
  u16 mode = H_EXEC_GAME_MODE = H_NEXT_GAME_MODE;
  if (mode == GM_TITLE) {
    w->mode = nullptr;
    w->state = 2;
    return;
  }
  if (!getVostWorld_idx(activeWorldIdx)) createVostWorld_idx(activeWorldIdx);
  ProcessRecord* p = nullptr;
  switch (mode) {
    case GM_DUNGEON:
    case GM_DUNGEON2: p = start_dungeon(self); break;
    case GM_FREE_MOVE: p = startH_FreeMoveDraw(self); break;
    case GM_MY_ROOM:
      first_day_deliveries();
      p = startH_MyRoomDraw(self);
      break;
    case GM_BUDDY_CHOICE: p = startH_BuddyChoiceDraw(self); break;
    case GM_MORNING:
      clear_talked_flags();
      p = start_H_DmyProc(self, 3);
      break;
    case GM_AFTERNOON:
      clear_talked_flags();
      p = start_H_DmyProc(self, 4);
      break;
    case GM_DUNGEON_BACK:
    case GM_EPISODE_END:
      empty_after_dungeon();
      p = start_H_DmyProc(self, 5);
      break;
    case GM_INTERMISSION: p = startH_InterDraw(self); break;
    case GM_MINIGAME: p = rf_initDariVereProc(self); break;
    case GM_INTRO: p = start_H_DmyProc(self, 0); break;
    case GM_FOURTH: p = start_H_DmyProc(self, 7); break;
    default: std::printf("gmseq : game mode %d does not exist\n", mode); break;
  }
  w->mode = mode <= GM_FOURTH ? started(p, mode) : nullptr;
  // The wait state decides what follows the mode. GM_DUNGEON_BACK runs the same process as
  // GM_EPISODE_END but waits in state 11, so it does not advance the day here.
  w->state = mode == GM_DUNGEON ? 12 : mode == GM_DUNGEON2 ? 13 : mode == GM_EPISODE_END ? 14 : 11;
}

}  // namespace

ProcessRecord* startH_GameSeqDraw(ProcessRecord* parent) {
  GmSeqWork* w = nullptr;
  ProcessRecord* p = startScreenProcess(parent, GMSEQ_PRIORITY, "H_GameSeqDraw", H_GameSeqDraw, H_GameSeqDrawDell,
                                        "h_gmseq", __LINE__, &w);
  if (!p) return nullptr;
  H_GAME_SEQ_ID = p;
  H_GAME_CLEAR_FLG = 0;
  _H_SetupBlbrdFile(0, "h_gmseq", __LINE__);
  _H_SetupBlbrdFile(2, "h_gmseq", __LINE__);
  return p;
}

void H_GameSeqDrawDell(ProcessRecord* self) {
  H_GAME_SEQ_ID = nullptr;
  custom_free(self->data);
  self->data = nullptr;
}

intptr_t H_GameSeqDraw(ProcessRecord* self) {
  auto* w = static_cast<GmSeqWork*>(self->data);
  GeneralGameData* g = GetGeneralGameDataPtr();
  // Counts calls of this process in every state, the title and the load screen included.
  ++g->playTime;
  switch (w->state) {
    case 0:
      if (H_ChkSetupEndBlbrd(0) == 1 && H_ChkSetupEndBlbrd(2) == 1) {
        H_NEXT_GAME_MODE = GM_TITLE;
        SetupSe(1, 3);
        w->state = 1;
      }
      break;
    case 1: w->state = 2; break;
    case 2:
      H_GAME_MIROTA_FLG = 0;
      Y_MLIconUnDispCom();
      w->title = startM_TitleProc(self, w->logos);
      if (!w->title) std::printf("gmseq : the title did not start\n");
      w->logos = 1;
      w->state = 3;
      break;
    case 3:
      if (has_ended(w->title)) w->state = 4;
      break;
    case 4:
      // Any choice other than 0 or 1 holds the sequence in this state until H_SetParamGameSeq
      // supplies one of them.
      if (w->choice == 1) {
        H_GAME_CLEAR_FLG = 0;
        w->mode = _startH_MemcrdDraw(self, 1);
        if (!w->mode) std::printf("gmseq : the load screen did not start\n");
        H_ReqFadeIn();
        w->state = 21;
      } else if (w->choice == 0) {
        new_game();
        w->state = 15;
      }
      break;
    case 11:
      // Tests the requested mode, not the running one, so the icons go away as soon as the
      // minigame is requested.
      mail_and_icons(H_NEXT_GAME_MODE != GM_MINIGAME);
      if (has_ended(w->mode)) w->state = 16;
      break;
    case 12:
      mail_and_icons(true);
      if (has_ended(w->mode)) {
        SetupSe(1, 3);
        w->state = 15;
      }
      break;
    case 13:
      if (has_ended(w->mode)) w->state = 15;
      break;
    case 14:
      if (has_ended(w->mode)) {
        g->day = s16(g->day + 1);
        g->daypart = 0;
        // Replaces any request the ending mode made: an episode is followed by the morning of the
        // next day.
        H_SetNextGmSeq(GM_MORNING);
        w->state = 15;
      }
      break;
    case 15:
      w->wait = DISPATCH_WAIT;
      w->state = 25;
      break;
    // States 16 to 19 add four calls of delay after an ordinary mode; the dungeons and the episode
    // end go straight to 15.
    case 16: w->state = 17; break;
    case 17: w->state = 18; break;
    case 18: w->state = 19; break;
    case 19: w->state = 15; break;
    case 21:
      if (has_ended(w->mode)) {
        // The load screen's result is taken from H_EXEC_GAME_MODE, and a request made meanwhile is
        // overwritten. If nothing has changed it since the title, it is still GM_TITLE and the
        // title comes back.
        H_NEXT_GAME_MODE = H_EXEC_GAME_MODE;
        w->state = 15;
      }
      break;
    case 25:
      if (w->wait != 0) --w->wait;
      else dispatch(self, w);
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_SetNextGmSeq(u16 mode) {
  H_NEXT_GAME_MODE = mode;
  // The entry position is written at once, while the old mode may still be running: map 1, local
  // map 2 at (16, 5) for GM_DUNGEON, map 62, local map 0 at (3, 8) for GM_DUNGEON2.
  if (mode != GM_DUNGEON && mode != GM_DUNGEON2) return;
  bool second = mode == GM_DUNGEON2;
  St_SetGlobalMapId(0, second ? 62 : 1);
  St_SetLocalMapId(0, second ? 0 : 2);
  St_Set2D_X(0, second ? 3 : 16);
  St_Set2D_Y(0, second ? 8 : 5);
  St_SetDir(0, 0);
  SetRankWork();
}

void H_SetParamGameSeq(ProcessRecord* seq, s16 choice, s16 extra) {
  auto* w = seq ? static_cast<GmSeqWork*>(getProcessData(seq)) : nullptr;
  if (!w) return;
  w->choice = choice;
  w->extra = extra;
}

void H_SetCallProcGameSeq(ProcessRecord* seq, ProcessRecord* p) {
  auto* w = seq ? static_cast<GmSeqWork*>(getProcessData(seq)) : nullptr;
  // Makes the sequence wait for p instead of the process it started; null counts as ended at the
  // next check.
  if (w) w->mode = p;
}

void ChkMailWork() {
  if (H_ChkFadeActive()) return;
  if (searchProcessName("H_MemcrdDraw") || searchProcessName("M_PDAProc")) return;
  u16 gmap = St_GetGlobalMapId(0);
  if (gmap >= 1 && gmap <= 135 && D_BTLCTL_RunningBattle()) return;
  if (ChkGameFlag(2500, "h_gmseq", __LINE__)) return;
  CntMailWork();
}
