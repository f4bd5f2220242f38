// The player's room and the intermission.
#include "state/h_myroom.h"

#include <cstdio>

#include "adventure/h_fade.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/plugins/pending.h"
#include "minigame/pending.h"
#include "platform/text/sjis.h"
#include "state/h_cmdsum.h"
#include "state/h_gmseq.h"
#include "state/h_recive.h"
#include "state/screen_proc.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"

namespace {

// Runs the room screen as a process: H_MyRoomDraw is called repeatedly and does one step of
// w->state each time. States 0 and 1 load and show the room; state 2 then picks what is due, in a
// fixed order: parameter gains, a one-time message, deliveries and last the command hub. The first
// three lead back to state 2, so the hub opens once nothing is pending. Its command returns to
// state 2, starts the mini-game or leaves through a fade. H_MyRoomDrawDell releases what the work
// record holds.
constexpr s32 ROOM_GROUP = 5;

struct PlaceRow {
  s32 picture;
  f32 depth, x, y;
};
// Row i belongs to flag 900 + i: flag 903 shows picture 75 in this look and picture 85 in kDecoB,
// both at depth 495. The two tables must keep the same row order.
const PlaceRow kDecoA[10] = {{73, 498.0f, 39.0f, 68.0f},  {76, 497.0f, 210.0f, 31.0f}, {79, 496.0f, 99.0f, 67.0f},
                             {75, 495.0f, -4.0f, 86.0f},  {77, 494.0f, 231.0f, 218.0f}, {78, 493.0f, 318.0f, 232.0f},
                             {82, 492.0f, 355.0f, 296.0f}, {81, 491.0f, 206.0f, 342.0f}, {74, 490.0f, -2.0f, 238.0f},
                             {80, 489.0f, -6.0f, 296.0f}};
const PlaceRow kDecoB[10] = {{83, 498.0f, 31.0f, 57.0f},  {86, 497.0f, 205.0f, 21.0f}, {89, 496.0f, 44.0f, 52.0f},
                             {85, 495.0f, -12.0f, 78.0f}, {87, 494.0f, 221.0f, 206.0f}, {88, 493.0f, 296.0f, 218.0f},
                             {92, 492.0f, 343.0f, 289.0f}, {91, 491.0f, 195.0f, 349.0f}, {84, 490.0f, -9.0f, 231.0f},
                             {90, 489.0f, -8.0f, 296.0f}};

// In the order of the hand-over values: 0 to 6 are the parameters and 7 to 22 the skills that
// H_RoomGain raises.
const char* const kParamName[ST_RF_PARAMS] = {
    "【身体】"_sj, "【知性】"_sj, "【生命】"_sj, "【精神】"_sj, "【洞察】"_sj, "【直感】"_sj, "【敏捷】"_sj, "【国語】"_sj,
    "【数学】"_sj, "【物理】"_sj, "【歴史】"_sj, "【地学】"_sj, "【政経】"_sj, "【生物】"_sj, "【化学】"_sj, "【英語】"_sj,
    "【体育】"_sj, "【保健】"_sj, "【技術】"_sj, "【生活】"_sj, "【音楽】"_sj, "【美術】"_sj, "【倫理】"_sj};
const char* const kDigit[10] = {"０"_sj, "１"_sj, "２"_sj, "３"_sj, "４"_sj, "５"_sj, "６"_sj, "７"_sj, "８"_sj, "９"_sj};

MyRoomWork* room_of(ProcessRecord* p) { return static_cast<MyRoomWork*>(p->data); }

bool flag(u16 f) { return ChkGameFlag(f, "h_myroom", __LINE__) != 0; }

ProcessRecord* start_room(ProcessRecord* parent, s16 intermission) {
  MyRoomWork* w = nullptr;
  ProcessRecord* p =
      startScreenProcess(parent, 2113, "H_MyRoomDraw", H_MyRoomDraw, H_MyRoomDrawDell, "h_myroom", __LINE__, &w);
  if (!p) return nullptr;
  w->intermission = intermission;
  return p;
}

void build_room(ProcessRecord* self, MyRoomWork* w) {
  // Only the intermission can have the first look, and only with flag 848; the plain room takes
  // picture 72 and kDecoB.
  const bool lookA = w->intermission && flag(848);
  w->background = H_CreateBlbrd(ROOM_GROUP, lookA ? 71 : 72, 0.0f, 0.0f, BLBRD_PLAY_LOOP, 499.0f);
  const PlaceRow* table = lookA ? kDecoA : kDecoB;
  for (s32 i = 0; i < 10; ++i)
    if (flag(u16(900 + i)))
      w->deco[i] = H_CreateBlbrd(ROOM_GROUP, table[i].picture, table[i].x, table[i].y, BLBRD_PLAY_LOOP, table[i].depth);
}

void open_hub(ProcessRecord* self, MyRoomWork* w) {
  w->hub = start2H_CmdSumDraw(self, w->intermission ? 6 : 0);
  w->state = 3;
}

}  // namespace

s32 H_ChkRfParamUp() {
  for (s32 i = 0; i < ST_RF_PARAMS; ++i)
    if (GetRF2VOSTpara(i) != 0) return 1;
  return 0;
}

s32 H_RoomGain(s32 index, char* message, u32 size) {
  s32 v = GetRF2VOSTpara(index);
  // The digit table holds 0-9: a larger value is shown and applied as 9, a negative one (which only
  // damaged hand-over data can hold) as 0.
  if (v > 9) v = 9;
  if (v < 0) v = 0;
  std::snprintf(message, size, "\n\n%s　が　%s　上昇しました。"_sj, kParamName[index], kDigit[v]);
  // Both setters are given numbers from 1 up. Index 2 goes to parameter 3, index 9 to skill 3.
  if (index < 7)
    St_SetParam(ST_PC_ID, index + 1, St_GetRealParam(ST_PC_ID, index + 1) + v);
  else
    St_SetSkillParam(ST_PC_ID, index - 6, St_GetRealSkillParam(ST_PC_ID, index - 6) + v);
  // The whole value is cleared, even one cut down to 9 above. A value left here would be added
  // again, and H_ChkRfParamUp would keep sending state 2 to the gains.
  SetRF2VOSTpara(index, 0);
  return v;
}

ProcessRecord* startH_MyRoomDraw(ProcessRecord* parent) {
  SetGameFlag(847, "h_myroom", __LINE__);
  return start_room(parent, 0);
}
ProcessRecord* startH_InterDraw(ProcessRecord* parent) { return start_room(parent, 1); }

intptr_t H_MyRoomDraw(ProcessRecord* self) {
  MyRoomWork* w = room_of(self);
  switch (w->state) {
    case 0:
      SetupSe(1, 3);
      SetupSe(2, 4);
      _H_SetupBlbrdFile(ROOM_GROUP, "h_myroom", __LINE__);
      w->state = 1;
      break;
    case 1:
      if (!SyncSetupSe(1) || !SyncSetupSe(2) || H_ChkSetupEndBlbrd(ROOM_GROUP) != 1) break;
      if (self->parent != rootProcessId) {
        H_ReqFadeIn();
        H_SetFadeType(1);
      }
      ReqBgm(w->intermission ? 34 : 5);
      build_room(self, w);
      w->state = 2;
      break;
    case 2:
      if (H_ChkRfParamUp()) {
        w->gain = 0;
        w->state = 13;
      } else if (flag(2600) && !flag(3311)) {
        w->state = 15;
      } else if (H_GetNumRevice() != 0) {
        w->state = 9;
      } else {
        open_hub(self, w);
      }
      break;
    case 3: {
      u16 c = 0;
      if (!w->hub) {
        // A hub that did not start: wait for a press, as after a cancel, and try again.
        w->state = 4;
        break;
      }
      if (!H_GetCmdSum(w->hub, &c)) break;
      w->hub = nullptr;
      w->command = c;
      // A cancel waits in state 4 for a press. Commands other than the three handled in state 5 go
      // back to state 2, where gains and deliveries are looked for before the hub reopens.
      if (c == 0xFFFF) w->state = 4;
      else if (c == CMD_NEXT || c == CMD_GAME || c == CMD_LEAVE) w->state = 5;
      else w->state = 2;
      break;
    }
    case 4:
      if (padinfo[0].pressed & (PAD_CIRCLE | PAD_CROSS | PAD_SELECT)) open_hub(self, w);
      break;
    case 5:
      if (w->command == CMD_GAME) {
        w->state = 11;
      } else {
        H_ReqFadeOut();
        H_SetFadeType(1);
        w->state = 6;
      }
      break;
    case 6:
      if (H_SyncFade() != 1) break;
      // Only CMD_NEXT moves the calendar: one day on, day part 0. CMD_LEAVE keeps the date.
      if (w->command == CMD_NEXT) {
        GeneralGameData* g = GetGeneralGameDataPtr();
        g->day = s16(g->day + 1);
        g->daypart = 0;
        H_SetNextGmSeq(GM_MORNING);
      } else if (w->command == CMD_LEAVE) {
        H_SetNextGmSeq(GM_FREE_MOVE);
      }
      return PROC_END;
    case 9:
      ReqSe(RpRandom() & 1 ? 1582 : 1581);
      if (H_GetNumRevice() != 0) {
        w->child = startH_MyHouseRecive(self);
        w->state = w->child ? 10 : 2;
      } else {
        w->state = 2;
      }
      break;
    case 10:
      if (w->child && getProcessStat(w->child) != PROC_STATE_ENDING) break;
      w->child = nullptr;
      w->state = 2;
      break;
    case 11:
      w->child = rf_CreateDarivereStart_Controler(self);
      w->state = 12;
      break;
    case 12: {
      // A controller that did not start counts as -1, the same as one that reports it: back to
      // state 2. Values other than 1 and -1 keep waiting.
      const s32 st = w->child ? rf_tsk_GetDarivereStartStatus(w->child) : -1;
      if (st == 1) {
        H_SetNextGmSeq(GM_MINIGAME);
        return PROC_END;
      }
      if (st == -1) {
        if (w->child) killProcess(w->child);
        w->child = nullptr;
        w->state = 2;
      }
      break;
    }
    case 13: {
      // One dialog for each value that is not 0. With values at 2 and 9, the first pass reports 2
      // and sets gain to 3, the next finds 9, and the third reaches ST_RF_PARAMS and goes back to
      // state 2.
      s32 i = w->gain;
      while (i < ST_RF_PARAMS && GetRF2VOSTpara(i) == 0) ++i;
      if (i >= ST_RF_PARAMS) {
        w->state = 2;
        break;
      }
      H_RoomGain(i, w->message, sizeof w->message);
      w->dialog = startH_MsgDialogDraw(self, 0, 0, w->message, 99.0f);
      w->gain = s16(i + 1);
      w->state = 14;
      break;
    }
    case 14:
    case 16:
      if (w->dialog && !H_SyncMsgDialog(w->dialog)) break;
      if (w->dialog) killProcess(w->dialog);
      w->dialog = nullptr;
      // State 14 goes on with the next gain, state 16 returns to the choice in state 2.
      w->state = w->state == 14 ? 13 : 2;
      break;
    case 15:
      // State 2 tests this flag, so once it is set the message does not come again.
      SetGameFlag(3311, "h_myroom", __LINE__);
      w->dialog = startH_MsgDialogDraw(
          self, 0, 0, "＠改行コレクション品　＠改行＠改行『Ｒｏｃｋｆｏｒｄ』＠改行＠改行を入手しました。"_sj, 99.0f);
      w->state = 16;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_MyRoomDrawDell(ProcessRecord* self) {
  MyRoomWork* w = room_of(self);
  if (!w) return;
  H_DestroyBlbrd(w->background);
  // The picture file is requested in state 0, which then moves to 1; a process ended before that
  // has nothing to release.
  if (w->state != 0) _H_ReleaseBlbrdFile(ROOM_GROUP, "h_myroom", __LINE__);
  for (BlbrdSprite* s : w->deco) H_DestroyBlbrd(s);
  StopBgm();
  custom_free(w);
  self->data = nullptr;
}
