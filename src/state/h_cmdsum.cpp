// The command hub and its balloon help.
#include "state/h_cmdsum.h"

#include <cstdio>

#include "adventure/y_advicon.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "engine/plugins/pending.h"
#include "items/pending.h"
#include "pda/pda_calls.h"
#include "platform/text/sjis.h"
#include "state/h_recive.h"
#include "state/pending.h"
#include "state/screen_proc.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

// Indexed by command number, like kPicture, so the two tables must keep the same order and length.
// Entries 11 and 18 carry the same text but are separate commands.
const char* const baloon_msg[20] = {
    "なし"_sj,         "マップ"_sj,         "成績表"_sj,     "アイテム"_sj,   "クエスト"_sj,
    "Ｈ．Ａ．Ｎ．Ｔ"_sj, "セーブ＆ロード"_sj, "部屋を出る"_sj, "ショップ"_sj,   "ギルドサイト"_sj,
    "ブロードバンド"_sj, "コレクション"_sj,   "ゲーム"_sj,     "ノイズ"_sj,     "次の話へ"_sj,
    "ターン終了"_sj,     "戦闘"_sj,           "地上へ脱出"_sj, "コレクション"_sj, "インテリア"_sj,
};

namespace {

constexpr u32 HUB_PRIORITY = 2113;
// The hub and its balloon both draw from this sprite group. The hub loads it in state 0 and keeps
// it until its destructor, so a balloon needs a hub, or another owner, that has it loaded.
constexpr s32 HUB_GROUP = 24;

// The icon picture of each command (-1: no icon).
const s32 kPicture[20] = {-1, 0, 1, 2, 3, 4, 6, 8, 9, 10, -1, 15, 12, 5, 14, 7, 13, 7, -1, 11};

// The command of each row. Rows a layout leaves out are zero, and the first zero marks the end of
// the list, so a layout cannot have a gap in the middle.
struct Layout {
  u16 rows[CMDSUM_ROWS];
};
const Layout kRoom = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 19}};
const Layout kAdvLocked = {{13, 13, 13, 13, 5, 13}};
const Layout kAdvVisited = {{1, 2, 3, 4, 5, 13}};
const Layout kAdvNotVisited = {{13, 2, 13, 13, 5, 13}};
const Layout kAdvDngOpen = {{1, 2, 3, 4, 5, 13}};
const Layout kAdvDngLocked = {{13, 13, 3, 13, 5, 13}};
const Layout kDngSeaOpen = {{1, 2, 3, 4, 5, 17}};
const Layout kDngSeaLocked = {{13, 13, 3, 13, 5, 13}};
const Layout kDngBatOpen = {{1, 2, 3, 4, 5, 15}};
const Layout kDngBatLocked = {{13, 13, 3, 13, 5, 15}};
const Layout kFreedom = {{1, 2, 3, 4, 5, 6}};
const Layout kInter = {{13, 13, 13, 13, 13, 6, 14, 13, 13, 13, 13, 19}};
const Layout kInter2 = {{1, 2, 3, 4, 5, 6, 16, 13, 13, 11, 13, 13}};

CmdSumWork* hub_of(ProcessRecord* p) { return p ? static_cast<CmdSumWork*>(p->data) : nullptr; }

f32 row_x(s32 r) { return r < 6 ? 20.0f : 400.0f; }
// Rows 0 to 5 form the left column and the following six the right one: row 7 is at x 400, y 80.
f32 row_y(s32 r) { return 10.0f + 70.0f * f32(r % 6); }

// Fills the rows and makes their icons. It overwrites the icon pointers without destroying what
// they held, so destroy_icons must have run before a rebuild, and depth must already be set.
void build(ProcessRecord* hub, const Layout& l) {
  CmdSumWork* w = hub_of(hub);
  for (s32 r = 0; r < CMDSUM_ROWS; ++r) {
    const u16 c = l.rows[r];
    w->commands[r] = c;
    w->icons[r] = c && kPicture[c] >= 0
                      ? H_CreateBlbrd(HUB_GROUP, kPicture[c], row_x(r), row_y(r), BLBRD_PLAY_LOOP, w->depth)
                      : nullptr;
  }
}

bool flag(u16 f) { return ChkGameFlag(f, "h_cmdsum", __LINE__) != 0; }

// A missing process counts as ended. State 5 relies on this to go on when a screen did not start.
bool ended(ProcessRecord* p) { return p == nullptr || getProcessStat(p) == PROC_STATE_ENDING; }

// Takes the pointer by reference and clears it, so the caller cannot reach the process again. One
// that is already ending is not killed a second time.
void kill(ProcessRecord*& p) {
  if (p && getProcessStat(p) != PROC_STATE_ENDING) killProcess(p);
  p = nullptr;
}

// Replaces the balloon with one for the current row. It is placed from the icon's real position,
// because the right column comes to rest away from row_x; the row's own position serves when there
// is no icon. Left rows get the balloon to the right of the icon, right rows to the left.
void open_balloon(ProcessRecord* self, CmdSumWork* w) {
  kill(w->balloon);
  const s32 r = w->current;
  BlbrdSprite* icon = w->icons[r];
  const f32 x = icon ? icon->x : row_x(r), y = icon ? icon->y : row_y(r);
  const bool left = r < 6;
  w->balloon = startH_BaloonMsgDraw(self, left ? 0 : 1, left ? x + 80.0f : x - 140.0f, y + 16.0f,
                                    baloon_msg[w->commands[r]], w->depth - 1.0f);
}

// Shifts the icons by a distance, not to a position, so the resting place depends on how many
// times it is called. The right column moves when the last row is 7 or more.
void move_icons(CmdSumWork* w, f32 left, f32 right) {
  for (s32 r = 0; r < CMDSUM_ROWS; ++r)
    if (BlbrdSprite* s = w->icons[r]) s->x += r < 6 ? left : (w->last >= 7 ? right : 0.0f);
}

// Makes the cursor on first use and again after destroy_icons has cleared it. On a row without an
// icon it stays where it was.
void place_cursor(CmdSumWork* w) {
  if (!w->cursor) w->cursor = H_CreateBlbrd(HUB_GROUP, 19, 0.0f, 0.0f, BLBRD_PLAY_LOOP, w->depth - 1.0f);
  BlbrdSprite* icon = w->icons[w->current];
  if (w->cursor && icon) {
    w->cursor->x = icon->x - 4.0f;
    w->cursor->y = icon->y - 4.0f;
  }
}

// Runs when the hub slides out and again in the destructor. Clearing the pointers keeps the second
// run from destroying the same sprites twice.
void destroy_icons(CmdSumWork* w) {
  for (BlbrdSprite*& s : w->icons) {
    H_DestroyBlbrd(s);
    s = nullptr;
  }
  H_DestroyBlbrd(w->cursor);
  w->cursor = nullptr;
}

// The state that starts the screen of a confirmed command, 20 for one that ends the hub.
s16 command_state(u16 c) {
  // States 6 to 17 returned here are also indexes into h_cmdsum_screen, so a new case needs its
  // table entry and a case in H_CmdSumDraw. State 19 has no screen process. A command without a
  // case ends the hub, and H_GetCmdSum passes its number to the caller.
  switch (c) {
    case CMD_ITEMS: return 6;
    case CMD_REPORT: return 7;
    case CMD_SHOP: return 9;
    case CMD_PDA: return 13;
    case CMD_MAP: return 14;
    case CMD_SAVELOAD: return 15;
    case CMD_COLLECTION: return 16;
    case CMD_COLLECTION_INTER: return 17;
    case CMD_INTERIOR: return 19;
    case CMD_QUESTS:
    case CMD_GUILD: return 8;
    default: return 20;
  }
}

// Cancel is tested before confirm and confirm before movement, so one step does one of them.
// Leaving sets state 4 and records in chosen whether a command was confirmed.
void input(ProcessRecord* self, CmdSumWork* w) {
  const u16 trg = padinfo[0].pressed, rep = padinfo[0].repeat;
  const s16 before = w->current;
  if (trg & (PAD_CROSS | PAD_SELECT)) {
    ReqSe(17);
    w->chosen = 0;
    w->state = 4;
  } else if (trg & PAD_CIRCLE) {
    // Confirming an empty row does nothing, not even a sound.
    if (w->commands[w->current] != CMD_EMPTY) {
      ReqSe(1);
      w->chosen = 1;
      w->state = 4;
    }
  } else if (rep & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT)) {
    s16 c = w->current;
    if (rep & PAD_UP) {
      // Up and down stay within a column: row 6 does not go up to row 5, nor row 5 down to row 6.
      if (c != 0 && c != 6) --c;
    } else if (rep & PAD_DOWN) {
      if (c != 5 && c != 11) ++c;
      if (c > w->last) c = w->last;
    } else if (rep & PAD_LEFT) {
      if (c >= 6) c = s16(c - 6);
    } else if (rep & PAD_RIGHT) {
      // If the right column is shorter, the cursor lands on the last row: from row 4 with last at
      // 8, 10 becomes 8. With no right column it stays put.
      if (c < 6 && w->last >= 6) c = s16(c + 6 > w->last ? w->last : c + 6);
    }
    w->current = c;
    ReqSe(0);
  }
  // The hub is closing, so the balloon goes at once and no new one is opened.
  if (w->state != 3) {
    kill(w->balloon);
    return;
  }
  place_cursor(w);
  // The balloon is remade on a change of row, not at every press, since a press at an edge leaves
  // the row as it was.
  if (w->current != before) open_balloon(self, w);
}

void start_child(ProcessRecord* self, CmdSumWork* w) {
  const u16 c = w->commands[w->current];
  // The state doubles as the table index, so it has to be read before it is set to 5 below.
  const CmdSumScreenStart start =
      w->state >= 0 && w->state < CMDSUM_SCREEN_STATES ? h_cmdsum_screen[w->state] : nullptr;
  w->child = start ? start(self, w->context, c) : nullptr;
  // A screen that could not start counts as ended at once, so the hub does not wait for nothing.
  if (!w->child) std::printf("h_cmdsum : the screen of command %u did not start\n", unsigned(c));
  w->state = 5;
}

ProcessRecord* items_screen(ProcessRecord* self, s16 context, u16) {
  // Contexts 2 to 4, the ones built by h_init_adv_dng, h_init_dng_sea and h_init_dng_bat, use the
  // event item screen.
  return context >= 2 && context <= 4 ? k_createUseEventItem(self) : startH_HouseItemScreen(self);
}
ProcessRecord* report_screen(ProcessRecord* self, s16, u16) { return start_H_PcStuDraw(self, 0x8000); }
ProcessRecord* guild_screen(ProcessRecord* self, s16, u16 c) {
  // Quests and the guild site share state 8, so the command decides which screen opens.
  return c == CMD_QUESTS ? startM_QstSelProc(self, 0) : startM_GldTopProc(self);
}
ProcessRecord* shop_screen(ProcessRecord* self, s16, u16) { return startH_ZudiDraw(self); }
ProcessRecord* pda_screen(ProcessRecord* self, s16, u16) { return startM_PDAProc(self); }
ProcessRecord* map_screen(ProcessRecord* self, s16, u16) { return startH_AllMapDispDraw(self); }
ProcessRecord* card_screen(ProcessRecord* self, s16, u16) { return _startH_MemcrdDraw(self, 0); }
ProcessRecord* collection_screen(ProcessRecord* self, s16, u16) { return startM_CollectDraw(self); }
ProcessRecord* collection_inter_screen(ProcessRecord* self, s16, u16) {
  ProcessRecord* p = startM_CollectDraw(self);
  if (p) M_Collect_Intermission(p);
  return p;
}

}  // namespace

// Indexed by hub state, with null for states that start no screen. The position of each entry must
// match command_state.
CmdSumScreenStart h_cmdsum_screen[CMDSUM_SCREEN_STATES] = {
    nullptr,      nullptr,       nullptr,      nullptr,     nullptr,           nullptr,
    items_screen, report_screen, guild_screen, shop_screen, nullptr,           nullptr,
    nullptr,      pda_screen,    map_screen,   card_screen, collection_screen, collection_inter_screen,
};

ProcessRecord* start2H_CmdSumDraw(ProcessRecord* parent, s32 context) {
  CmdSumWork* w = nullptr;
  ProcessRecord* p = startScreenProcess(parent, HUB_PRIORITY, "H_CmdSumDraw", H_CmdSumDraw, H_CmdSumDrawDell,
                                        "h_cmdsum", __LINE__, &w);
  if (!p) return nullptr;
  w->context = s16(context);
  return p;
}

void h_init_myroom(ProcessRecord* hub) { build(hub, kRoom); }
void h_init_adv(ProcessRecord* hub) {
  // Flag 840 is tested first: while it is clear, flag 847 makes no difference.
  build(hub, !flag(840) ? kAdvLocked : flag(847) ? kAdvVisited : kAdvNotVisited);
}
void h_init_adv_dng(ProcessRecord* hub) { build(hub, flag(840) ? kAdvDngOpen : kAdvDngLocked); }
void h_init_dng_sea(ProcessRecord* hub) { build(hub, flag(840) ? kDngSeaOpen : kDngSeaLocked); }
void h_init_dng_bat(ProcessRecord* hub) { build(hub, flag(840) ? kDngBatOpen : kDngBatLocked); }
void h_init_freedom(ProcessRecord* hub) { build(hub, kFreedom); }
void h_init_inter(ProcessRecord* hub) { build(hub, kInter); }
void h_init_inter2(ProcessRecord* hub) { build(hub, kInter2); }

// States 0 and 1 load the sprites and build the rows, 2 slides them in, 3 takes input and 4 slides
// them out. A screen state then starts a child and 5 waits for it, after which the hub is rebuilt
// from 1 or ends in 20. State 20 has no case: the hub idles there until H_GetCmdSum collects the
// answer.
intptr_t H_CmdSumDraw(ProcessRecord* self) {
  CmdSumWork* w = hub_of(self);
  Y_MLIconUnDispCom();
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(HUB_GROUP, "h_cmdsum", __LINE__);
      w->state = 1;
      break;
    case 1: {
      // Sprites can be made once the group is in. Later returns to state 1 find it still loaded,
      // because just the destructor releases it.
      if (H_ChkSetupEndBlbrd(HUB_GROUP) != 1) break;
      static void (*const kInit[8])(ProcessRecord*) = {h_init_myroom,   h_init_adv,     h_init_adv_dng,
                                                        h_init_dng_sea,  h_init_dng_bat, h_init_freedom,
                                                        h_init_inter,    h_init_inter2};
      ReqSe(16);
      // Must come before the layout is built, which gives this depth to the icons.
      w->depth = 239.0f;
      // A context outside 0 to 7 gets the room layout.
      kInit[w->context >= 0 && w->context < 8 ? w->context : 0](self);
      w->last = CMDSUM_ROWS - 1;
      for (s32 r = 0; r < CMDSUM_ROWS; ++r)
        if (w->commands[r] == 0) {
          w->last = s16(r - 1);
          break;
        }
      // The row survives a visit to a child screen, so the cursor comes back to the same command
      // unless the new list is shorter.
      if (w->current > w->last) w->current = w->last < 0 ? 0 : w->last;
      // The offsets work with the 15 steps of 10 in state 2: the left column starts at 20 - 150 =
      // -130 and ends at 20, the right one starts at 582 and ends at 432.
      move_icons(w, -150.0f, 182.0f);
      w->slide = 15;
      w->state = 2;
      break;
    }
    case 2:
      move_icons(w, 10.0f, -10.0f);
      if (--w->slide <= 0) {
        open_balloon(self, w);
        place_cursor(w);
        w->state = 3;
      }
      break;
    case 3: input(self, w); break;
    case 4: {
      kill(w->balloon);
      move_icons(w, -10.0f, 10.0f);
      place_cursor(w);
      const BlbrdSprite* first = w->icons[0];
      // Row 0 stands for the whole list. From x 20 at 10 a step it reaches -110 on the 13th step,
      // which ends the slide; with no icon in row 0 there is no wait.
      if (first && first->x >= -100.0f) break;
      destroy_icons(w);
      w->state = w->chosen ? command_state(w->commands[w->current]) : 20;
      break;
    }
    case 5:
      if (!ended(w->child)) break;
      w->child = nullptr;
      // Context 4 ends the hub after any child screen, and context 3 after the item screen. Other
      // cases come back to the list or go to state 18.
      if (w->context == 4 || (w->context == 3 && w->commands[w->current] == CMD_ITEMS)) {
        w->state = 20;
      } else if (searchProcessName("H_MyRoomDraw") && H_GetNumRevice() != 0) {
        w->receiveDelay = 1;
        w->state = 18;
      } else {
        w->state = 1;
      }
      break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17: start_child(self, w); break;
    case 18:
      // The delay of 1 lets one step pass. The next step starts the child, and later ones wait for
      // it to end before the list is rebuilt.
      if (w->receiveDelay > 0) {
        --w->receiveDelay;
        break;
      }
      if (!w->child) {
        ReqSe(RpRandom() & 1 ? 1582 : 1581);
        w->child = startH_MyHouseRecive(self);
        if (!w->child) w->state = 1;
        break;
      }
      if (ended(w->child)) {
        w->child = nullptr;
        w->state = 1;
      }
      break;
    case 19:
      // No child runs in this state: the icons are gone and a button press brings the list back.
      if (padinfo[0].pressed & (PAD_CIRCLE | PAD_CROSS | PAD_SELECT)) w->state = 1;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_CmdSumDrawDell(ProcessRecord* self) {
  CmdSumWork* w = hub_of(self);
  if (!w) return;
  destroy_icons(w);
  // In state 0 the group has not been requested yet, so there is nothing to release. The sprites
  // made from it are destroyed first.
  if (w->state != 0) _H_ReleaseBlbrdFile(HUB_GROUP, "h_cmdsum", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// Polled by the hub's owner. It returns 0 until the hub reaches state 20, then 1, with the command
// or 0xFFFF for a cancel. That call also kills the hub, so the caller must drop its pointer.
s32 H_GetCmdSum(ProcessRecord* hub, u16* command) {
  CmdSumWork* w = hub_of(hub);
  if (!w || w->state != 20) return 0;
  if (command) *command = w->chosen ? w->commands[w->current] : 0xFFFF;
  killProcess(hub);
  return 1;
}

// ---- balloon ----

ProcessRecord* startH_BaloonMsgDraw(ProcessRecord* parent, u32 side, f32 x, f32 y, const char* text, f32 depth) {
  BaloonWork* w = nullptr;
  ProcessRecord* p = startScreenProcess(parent, HUB_PRIORITY, "H_BaloonMsgDraw", H_BaloonMsgDraw, H_BaloonMsgDrawDell,
                                        "h_cmdsum", __LINE__, &w);
  if (!p) return nullptr;
  w->side = side;
  w->x = x;
  w->y = y;
  // Keeps the pointer, not a copy: the text must stay valid until the balloon's first step has
  // printed it.
  w->string = text;
  w->depth = depth;
  return p;
}

intptr_t H_BaloonMsgDraw(ProcessRecord* self) {
  auto* w = static_cast<BaloonWork*>(self->data);
  // The parts are made with alpha 0 in the first step and shown together in the second; after that
  // the balloon does nothing more.
  if (w->state == 0) {
    w->alpha = 0;
    w->body = H_CreateBlbrd(HUB_GROUP, 16, w->x, w->y, BLBRD_PLAY_LOOP, w->depth - 1.0f);
    // Side 0 puts the tail left of the body, towards an icon in the left column, and any other
    // side puts it on the right.
    w->tail = w->side == 0 ? H_CreateBlbrd(HUB_GROUP, 18, w->x - 10.0f, w->y + 10.0f, BLBRD_PLAY_LOOP, w->depth)
                           : H_CreateBlbrd(HUB_GROUP, 17, w->x + 124.0f, w->y + 10.0f, BLBRD_PLAY_LOOP, w->depth);
    M_SetAlphaBLBRD(0, w->body, 0);
    M_SetAlphaBLBRD(0, w->tail, 0);
    w->text = S_CHRFNT_SjisPrint(self, 0, 0, "%s", w->string, w->x + 2.0f, w->y + 2.0f, 0.0f, w->depth - 2.0f, 1.0f);
    w->state = 1;
  } else if (w->state == 1) {
    w->alpha = 255;
    M_SetAlphaBLBRD(0, w->body, 255);
    M_SetAlphaBLBRD(0, w->tail, 255);
    S_CHRFNT_SetRgba(w->text, 0, 0, 0, 255);
    w->state = 2;
  }
  return PROC_CONTINUE;
}

void H_BaloonMsgDrawDell(ProcessRecord* self) {
  auto* w = static_cast<BaloonWork*>(self->data);
  if (!w) return;
  H_DestroyBlbrd(w->body);
  H_DestroyBlbrd(w->tail);
  custom_free(w);
  self->data = nullptr;
}
