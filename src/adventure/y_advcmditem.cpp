// The scene commands that change the player's state or open a screen of another part of the game and
// wait for it: money with its dialog, item checks and gifts, handing an item to a character, school
// subjects, a new buddy, mail and the PDA, glossary words, the shops, message dialogs, the name entry
// and the profile form.
#include <cstdio>
#include <cstdlib>

#include "adventure/pending.h"
#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advicon.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "adventure/y_advse.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "items/pending.h"
#include "pda/pda_calls.h"
#include "platform/text/sjis.h"
#include "state/m_name.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

namespace {

constexpr const char* kSrc = "y_advcmditem.c";
constexpr u16 PLAYER = 0x8000;
constexpr s32 MONEY_CAP = 999999999;
constexpr u16 FLAG_MONEY = 0, FLAG_ITEM = 1;
constexpr u16 FLAG_GIFT_WANTED = 80, FLAG_GIFT_OTHER = 81, FLAG_GIFT_DECLINED = 82;
constexpr u16 ANY_ITEM = 65534, DECLINED = 999, NO_ITEM = 65535;
// Buttons any of which closes a dialog of these commands.
constexpr u16 CLOSE_KEYS = PAD_UP | PAD_LEFT | PAD_DOWN | PAD_RIGHT | PAD_TRIANGLE | PAD_SQUARE | PAD_CROSS | PAD_CIRCLE;

ProcessRecord* proc(void* p) { return static_cast<ProcessRecord*>(p); }
bool alive(void* p) { return existProcess(proc(p)) != 0; }
void kill_held(void*& p) {
  if (alive(p)) killProcess(proc(p));
  p = nullptr;
}
void hide_plate() {
  if (ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
}
void set_flag(u16 flag, bool on) {
  if (flag >= ST_GAME_FLAGS) return;
  if (on)
    SetGameFlag(flag, kSrc, __LINE__);
  else
    ClrGameFlag(flag, kSrc, __LINE__);
}
ProcessRecord* backdrop() { return AdvMes ? AdvMes->backdrop : nullptr; }

void trace_refused(Y_ASWORK* w, const char* what, s32 value) {
  std::fprintf(stderr, "vost: scene: command \"%s\": %s %d, ignored\n", AdvScrCommand[w->cmdNumber], what, value);
}

// A screen command: opens its screen in the step `open`, waits for it in the next step while it
// exists, and at step 11 lets the text go on at `to`.
template <typename Open>
void screen_command(Y_ASWORK* w, s8 step, s8 open, void*& handle, Open start, const char* to = nullptr) {
  if (step == open) {
    handle = start();
    w->cmdStep = s8(open + 1);
  } else if (step == open + 1) {
    if (!alive(handle)) w->cmdStep = 11;
  } else if (step == 11) {
    handle = nullptr;
    w->inputPending = 0;
    Y_AdvCmdFinish(w, to);
    w->cmdStep = 0;
  }
}

// The fade of a dialog's text: the canvas's alpha rises over 30 frames, holds 30 frames, and then a
// press of any of the close keys ends the wait. Returns 1 once a key was pressed.
s32 dialog_text_step(s16* state, s16* counter, ProcessRecord* canvas) {
  switch (*state) {
    case 0:
      ++*counter;
      S_CHRFNT_SetRgba(canvas, 255, 255, 255, *counter * 255 / 30);
      if (*counter >= 30) {
        *counter = 0;
        *state = 1;
      }
      return 0;
    case 1:
      if (++*counter >= 30) *state = 2;
      return 0;
    default:
      return (padinfo[0].held & CLOSE_KEYS) ? 1 : 0;
  }
}

}  // namespace

// ---- SAMPLE CONTENT: the dialog texts of "dialog" (nothing found; keys; interior items; collection
// items), kept to the table's count and patterns ----
const char* const SetDialogMes[ADV_DIALOG_TEXTS] = {
    "＠改行＠改行何も発見できませんでした・・・。"_sj,
    "＠改行＠改行《美術室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《音楽室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《理科室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《図書室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《放送室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《保健室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《体育倉庫の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《屋上の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《資料室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《準備室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《地下室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《時計塔の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《温室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《旧校舎の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《倉庫の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《管理室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《展示室の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《古い小箱の鍵》を入手しました。＠改行"_sj,
    "＠改行＠改行《銀色の鍵》を入手しました。＠改行"_sj,
    "＠改行インテリア品　＠改行＠改行『星空のポスター』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『星空のポスター』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『木彫りの鳥』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『青い花瓶』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『古い地球儀』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『砂時計』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『観葉植物』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『帆船の模型』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『丸い時計』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『小さな本棚』＠改行＠改行を入手しました。"_sj,
    "＠改行インテリア品　＠改行＠改行『月の写真』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『朝の坂道』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『放課後の雨』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『遠い灯台』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『夏の終わり』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『石畳の街』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『迷宮の奥へ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『星降る丘』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『静かな図書館』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『風の通り道』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『冬の光』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『旅立ちの朝』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『おやすみの歌』＠改行＠改行を入手しました。"_sj,
};

const char* const Dialog[2] = {"円入手しました"_sj, "円失いました"_sj};

// The items the characters want, by hand-over row: pair 0 the declined answer, pairs 1-5 the wanted
// items, pair 6 any other item. Rows 0-3 and 27 as the scenes use them; the other rows are SAMPLE
// CONTENT of the same shape.
namespace {
// A wanted item's pair, or the unused pair for -1.
constexpr TradePair want(s16 item) { return item < 0 ? TradePair{0, -1} : TradePair{80, item}; }
}  // namespace
#define WANTS(a, b, c, d, e) \
  {{82, 999}, want(a), want(b), want(c), want(d), want(e), {81, -2}}
#define NONE_ -1
const TradePair TradeTbl[ADV_TRADE_ROWS][7] = {
    WANTS(32, NONE_, NONE_, NONE_, NONE_),
    WANTS(181, 204, NONE_, NONE_, NONE_),
    WANTS(35, 38, 39, NONE_, NONE_),
    WANTS(42, 65, NONE_, NONE_, NONE_),
    WANTS(12, NONE_, NONE_, NONE_, NONE_),
    WANTS(20, 21, NONE_, NONE_, NONE_),
    WANTS(33, NONE_, NONE_, NONE_, NONE_),
    WANTS(40, 41, NONE_, NONE_, NONE_),
    WANTS(50, NONE_, NONE_, NONE_, NONE_),
    WANTS(51, 52, 53, NONE_, NONE_),
    WANTS(60, NONE_, NONE_, NONE_, NONE_),
    WANTS(61, 62, NONE_, NONE_, NONE_),
    WANTS(70, NONE_, NONE_, NONE_, NONE_),
    WANTS(71, 72, NONE_, NONE_, NONE_),
    WANTS(80, NONE_, NONE_, NONE_, NONE_),
    WANTS(81, 82, 83, NONE_, NONE_),
    WANTS(90, NONE_, NONE_, NONE_, NONE_),
    WANTS(91, 92, NONE_, NONE_, NONE_),
    WANTS(100, NONE_, NONE_, NONE_, NONE_),
    WANTS(101, 102, NONE_, NONE_, NONE_),
    WANTS(110, NONE_, NONE_, NONE_, NONE_),
    WANTS(111, 112, NONE_, NONE_, NONE_),
    WANTS(120, NONE_, NONE_, NONE_, NONE_),
    WANTS(121, 122, 123, NONE_, NONE_),
    WANTS(130, NONE_, NONE_, NONE_, NONE_),
    WANTS(131, 132, NONE_, NONE_, NONE_),
    WANTS(140, NONE_, NONE_, NONE_, NONE_),
    WANTS(46, 293, 299, 300, 315),
    WANTS(150, NONE_, NONE_, NONE_, NONE_),
    WANTS(151, 152, NONE_, NONE_, NONE_),
    WANTS(160, 161, 162, NONE_, NONE_),
};
#undef NONE_
#undef WANTS

// ---- screens ----

void Y_ADV_CMDFUNC_NAMEENTRY(Y_ASWORK* w, s8 step) {
  static const s32 kHidden[4] = {0, 0, 0, 0};
  static const s32 kShown[4] = {0, 0, 250, 512};
  if (step == 0) {
    w->logAllowed = 0;
    w->inputPending = 1;
    Y_SystemFogRect(backdrop(), kHidden);
    w->movieTask = startM_NameEntryProc(nullptr);
    w->cmdStep = 1;
  } else if (step == 1) {
    if (!alive(w->movieTask)) w->cmdStep = 11;
  } else {
    w->movieTask = nullptr;
    Y_SystemFogRect(backdrop(), kShown);
    w->inputPending = 0;
    Y_AdvCmdFinish(w, nullptr);
  }
}

void Y_ADV_CMDFUNC_CHARASTAT(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    w->logAllowed = 0;
    w->inputPending = 1;
  }
  screen_command(w, step, 0, w->cmdTask, [] { return start_H_PcStatusInput(nullptr); });
}

void Y_ADV_CMDFUNC_ITEMGET(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    w->inputPending = 1;
    w->logAllowed = 0;
    w->cmdStep = 1;
    return;
  }
  screen_command(w, step, 1, w->itemGetTask, [] { return _startH_ItemGetDraw(nullptr, 0); });
}

namespace {
template <typename Open>
void shop_command(Y_ASWORK* w, s8 step, Open start) {
  if (step == 0) {
    w->inputPending = 1;
    w->logAllowed = 0;
    hide_plate();
    kill_held(w->cmdTask);
  }
  screen_command(w, step, 0, w->cmdTask, start);
}
}  // namespace

void Y_ADV_CMDFUNC_TRADE(Y_ASWORK* w, s8 step) {
  shop_command(w, step, [] { return startM_TradeProc(nullptr); });
}
void Y_ADV_CMDFUNC_SHOP(Y_ASWORK* w, s8 step) {
  shop_command(w, step, [] { return startM_StoreDraw(nullptr); });
}

void Y_ADV_CMDFUNC_BADDYGET(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    // A number past the byte that keeps it would be another buddy.
    const s32 n = Y_AdvCmdNumber(w);
    if (n < 0 || n > 0xFF) {
      trace_refused(w, "buddy", n);
      Y_AdvCmdFinishNumber(w);
      return;
    }
    w->inputPending = 1;
    w->buddyNumber = u8(n);
    w->backdropState = 4;
    hide_plate();
    w->cmdStep = 2;
    return;
  }
  const u16 id = u16(PLAYER | w->buddyNumber);
  screen_command(w, step, 2, w->buddyTask, [id] { return startH_GetBuddyDraw(nullptr, id); },
                 w->argEnd ? w->argEnd : w->wordEnd);
}

void Y_ADV_CMDFUNC_DIALOG_DISP(Y_ASWORK* w, s8 step) {
  switch (step) {
    case 0:
      // Only the texts of the table can be shown.
      if (w->dialogArg >= ADV_DIALOG_TEXTS) {
        trace_refused(w, "no dialog text", w->dialogArg);
        Y_AdvCmdFinish(w, w->argCursor);
        return;
      }
      w->inputPending = 1;
      hide_plate();
      w->cmdStep = 1;
      break;
    case 1:
      w->dialogTask = startH_MsgDialogDraw(nullptr, 0, 0, SetDialogMes[w->dialogArg], 199.0f);
      w->cmdStep = 2;
      break;
    case 2:
      if (!alive(w->dialogTask) || H_SyncMsgDialog(proc(w->dialogTask))) w->cmdStep = 3;
      break;
    case 3:
      if (alive(w->dialogTask)) H_FrameOutMsgDialog(proc(w->dialogTask));
      ReqSe(1);
      w->cmdStep = 4;
      break;
    case 4:
      if (!alive(w->dialogTask)) w->cmdStep = 11;
      break;
    default:
      w->dialogTask = nullptr;
      w->inputPending = 0;
      Y_AdvCmdFinish(w, w->argCursor);
      w->cmdStep = 0;
      break;
  }
}

// ---- money ----

void Y_ADV_CMDFUNC_MONEYCHECK(Y_ASWORK* w, s8 step) {
  const s32 n = Y_AdvCmdNumber(w);
  if (step == 0) {
    w->cmdStep = 1;
    return;
  }
  set_flag(FLAG_MONEY, St_GetPcMony(PLAYER) >= n);
  Y_AdvCmdFinishNumber(w);
}

// The money dialog: the change is made when it opens; the amount fades in over 30 frames, holds 30
// frames and waits for a key; state 5 once the dialog has closed.
struct GetMoneyMain {
  s16 state;
  s16 counter;
  s32 delta;
  ProcessRecord* dialog;
  ProcessRecord* canvas;
  char text[256];
};

s32 ReGetMoneyProcStat(ProcessRecord* process) {
  return alive(process) ? static_cast<GetMoneyMain*>(process->data)->state : 5;
}

namespace {

ProcWord GetMoneyRootProc(ProcessRecord* self) {
  auto* m = static_cast<GetMoneyMain*>(self->data);
  switch (m->state) {
    case 0: {
      // In wide arithmetic, so that a large amount cannot wrap before the store caps it.
      s64 money = s64(St_GetPcMony(PLAYER)) + m->delta;
      if (money > MONEY_CAP) money = MONEY_CAP;
      if (money < 0) money = 0;
      St_SetPcMony(PLAYER, s32(money));
      const s64 amount = m->delta < 0 ? -s64(m->delta) : s64(m->delta);
      std::snprintf(m->text, sizeof m->text, "\n\n%lld%s", static_cast<long long>(amount), Dialog[m->delta < 0 ? 1 : 0]);
      m->dialog = startH_MsgDialogDraw(self, 0, 0, "", 1.0f);
      m->canvas = S_CHRFNT_SjisPrint(self, 0, 0x00FFFFFFu, "%s", m->text, 156.0f, 145.0f, 0.0f, 0.5f, 1.0f);
      S_CHRFNT_SetRgba(m->canvas, 255, 255, 255, 0);
      m->counter = 0;
      m->state = 1;
      break;
    }
    case 1:
    case 2:
    case 3: {
      s16 sub = s16(m->state - 1);
      if (dialog_text_step(&sub, &m->counter, m->canvas)) {
        m->state = 4;
        if (alive(m->dialog)) H_FrameOutMsgDialog(m->dialog);
        if (alive(m->canvas)) killProcess(m->canvas);
        m->canvas = nullptr;
        ReqSe(1);
      } else {
        m->state = s16(sub + 1);
      }
      break;
    }
    case 4:
      if (!alive(m->dialog)) m->state = 5;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void GetMoenyDrawProcDell(ProcessRecord* self) { custom_free(self->data); }

}  // namespace

void Y_ADV_CMDFUNC_GETMONEY(Y_ASWORK* w, s8 step) {
  switch (step) {
    case 0: {
      w->moneyDelta = Y_AdvCmdNumber(w);
      const s32 money = St_GetPcMony(PLAYER);
      w->cmdStep = (money >= MONEY_CAP || (w->moneyDelta < 0 && s64(money) + w->moneyDelta < 0)) ? 11 : 1;
      hide_plate();
      w->inputPending = 1;
      break;
    }
    case 1: {
      auto* m = static_cast<GetMoneyMain*>(custom_calloc(1, sizeof(GetMoneyMain), MEM_CATEGORY_GAME, kSrc, __LINE__));
      if (m) {
        m->delta = w->moneyDelta;
        w->moneyHolder = regProcess__(nullptr, 2113, "adv dialog proc", GetMoneyRootProc, GetMoenyDrawProcDell, m);
        if (!w->moneyHolder) custom_free(m);
      }
      w->cmdStep = w->moneyHolder ? 2 : 11;
      break;
    }
    case 2:
      if (ReGetMoneyProcStat(proc(w->moneyHolder)) == 5) {
        kill_held(w->moneyHolder);
        w->cmdStep = 11;
      }
      break;
    default:
      w->moneyHolder = nullptr;
      w->inputPending = 0;
      Y_AdvCmdFinishNumber(w);
      break;
  }
}

// ---- items ----

void Y_ADV_CMDFUNC_ITEMGETS(Y_ASWORK* w, s8 step) {
  static const char* const kKeys[] = {"n", "c"};
  s32 v[3];
  const char* end;
  const s32 found = Y_AdvCmdKeyedArgs(w, kKeys, 2, v, &end);
  if (step == 0) {
    w->cmdStep = 1;
  } else if (step == 1) {
    if (found < 2) {
      std::fprintf(stderr, "vost: scene: command \"ig\" without \"n\" and \"c\", continued after it\n");
      Y_AdvCmdFinish(w, end);
      return;
    }
    // Only items of the table, in a positive number, reach the get-item queue.
    if (v[1] < 0 || v[1] >= ITEM_TBL_ROWS)
      trace_refused(w, "no item", v[1]);
    else if (v[2] < 1 || v[2] > 0xFFFF)
      trace_refused(w, "count", v[2]);
    else
      SetGetItemBuff(u16(v[1]), u16(v[2]));
    w->cmdStep = 11;
  } else {
    Y_AdvCmdFinish(w, end);
  }
}

void Y_ADV_CMDFUNC_ITEMPOSSESSIONCHECK(Y_ASWORK* w, s8 step) {
  static const char* const kKeys[] = {"n"};
  s32 v[2];
  const char* end;
  const s32 found = Y_AdvCmdKeyedArgs(w, kKeys, 1, v, &end);
  std::printf("%s", "所持アイテムの確認\n"_sj.c_str());
  if (step == 0) {
    w->cmdStep = 1;
    return;
  }
  if (found < 1) {
    std::fprintf(stderr, "vost: scene: command \"ec\" without \"n\", continued after it\n");
    Y_AdvCmdFinish(w, end);
    return;
  }
  // Item numbers have 16 bits: one past them is no item held, not the item it would wrap to.
  if (v[1] < 0 || v[1] > 0xFFFF) {
    trace_refused(w, "no item", v[1]);
    set_flag(FLAG_ITEM, false);
  } else {
    const u16 item = u16(v[1]);
    set_flag(FLAG_ITEM, St_GetRoomItemNum(item) >= 1 || St_GetNumItem(item, 0, 20) >= 1);
  }
  Y_AdvCmdFinish(w, end);
}

namespace {

// Sets the flag of every pair of the hand-over row whose item is `item`; 1 when one matched.
bool trade_flags(s32 row, s32 item) {
  bool any = false;
  for (const TradePair& p : TradeTbl[row]) {
    if (p.item != s16(item) || p.flag == 0) continue;
    set_flag(p.flag, true);
    any = true;
  }
  return any;
}

}  // namespace

void Y_ADV_CMDFUNC_ITEMHAND(Y_ASWORK* w, s8 step) {
  ProcessRecord* task = AdvFlag ? AdvFlag->task : nullptr;
  ProcessRecord* cursor = AdvFlag ? AdvFlag->cursor : nullptr;
  const s32 row = w->giftItem;
  switch (step) {
    case 0:
      // A row outside the table has no items to compare with: nothing is asked.
      if (row >= ADV_TRADE_ROWS) {
        trace_refused(w, "no hand-over row", row);
        Y_AdvCmdFinish(w, w->argCursor);
        return;
      }
      ReqSe(47);
      hide_plate();
      w->inputPending = 1;
      w->logAllowed = 0;
      for (u16 f : {FLAG_GIFT_WANTED, FLAG_GIFT_OTHER, FLAG_GIFT_DECLINED}) set_flag(f, false);
      w->cmdStep = 1;
      break;
    case 1:
      Y_ItemTradeSelectCom(task);
      w->cmdStep = 2;
      break;
    case 2:
      // Without the choice task there is nothing to answer: the gift is declined.
      if (!task) {
        w->cmdStep = 10;
      } else if (cursor && H_SyncH_AdvCur(cursor)) {
        w->cmdStep = 3;
      }
      break;
    case 3: {
      if (cursor && H_SyncH_AdvCur(cursor)) H_MovH_AdvCur(cursor, 129.0f - 39.0f * w->tradeSelect, AdvFlag->pos[1]);
      const u16 pressed = padinfo[0].pressed;
      if (pressed & (PAD_RIGHT | PAD_LEFT)) {
        w->tradeSelect ^= 1;
        ReqSe(0);
      }
      if (AdvFlag) AdvFlag->answer = w->tradeSelect;
      if (pressed & PAD_CIRCLE) {
        Y_ItemTradeLogRecord(task, w->tradeSelect);
        Y_AdvItemTradeFree(task);
        w->cmdStep = w->tradeSelect == 1 ? 10 : 4;
        ReqSe(1);
      } else if (pressed & PAD_SELECT) {
        w->logReturn = 2;
        ReqSe(1);
        w->logState = 5;
        w->cmdStep = 8;
      }
      break;
    }
    case 8:
      if (w->logState == 1) w->cmdStep = 3;
      break;
    case 4: w->cmdStep = 5; break;
    case 5:
      w->cmdTask = startH_ItermDropDraw(nullptr, w->giftKey);
      w->cmdStep = 6;
      break;
    case 6: {
      u16 item = NO_ITEM;
      if (!alive(w->cmdTask) || H_SyncItermDropDraw(proc(w->cmdTask), &item)) {
        w->cmdTask = nullptr;
        w->tradeItem = item;
        w->cmdStep = item == NO_ITEM ? 10 : 7;
      }
      break;
    }
    case 7:
      if (!trade_flags(row, w->tradeItem)) trade_flags(row, s16(ANY_ITEM));
      w->cmdStep = 11;
      break;
    case 10:
      trade_flags(row, DECLINED);
      w->cmdStep = 11;
      break;
    default:
      w->tradeSelect = 0;
      if (AdvFlag) AdvFlag->answer = 0;
      w->inputPending = 0;
      Y_AdvCmdFinish(w, w->argCursor);
      break;
  }
}

// ---- school subjects ----

namespace {

struct Subject {
  s32 (*get)(u16);
  void (*set)(u16, s32);
};
#define SUBJECT(Name) {St_GetParam##Name, St_SetParam##Name}
const Subject kSubjects[16] = {
    SUBJECT(Japanese), SUBJECT(Mathematical), SUBJECT(Physical),  SUBJECT(History),
    SUBJECT(Earth),    SUBJECT(NE),           SUBJECT(Biology),   SUBJECT(Chemistry),
    SUBJECT(English),  SUBJECT(Gymnastics),   SUBJECT(Insurance), SUBJECT(Technology),
    SUBJECT(Preparation), SUBJECT(Music),     SUBJECT(FineArt),   SUBJECT(Theory),
};
#undef SUBJECT

const Subject* subject(Y_ASWORK* w, s32 k) {
  if (k >= 1 && k <= 16) return &kSubjects[k - 1];
  trace_refused(w, "no school subject", k);
  return nullptr;
}

}  // namespace

void Y_ADV_CMDFUNC_PLAYER_SKILL_CHECK(Y_ASWORK* w, s8) {
  static const char* const kKeys[] = {"p", "f"};
  s32 v[3];
  const char* end;
  const s32 found = Y_AdvCmdKeyedArgs(w, kKeys, 2, v, &end);
  if (found < 2)
    std::fprintf(stderr, "vost: scene: command \"kc\" without \"p\" and \"f\", no flag changed\n");
  else if (v[2] < 0 || v[2] >= ST_GAME_FLAGS)
    // A flag past the table, also one that would wrap to a flag of it in 16 bits, changes none.
    trace_refused(w, "flag", v[2]);
  else if (const Subject* s = subject(w, v[0]))
    set_flag(u16(v[2]), s->get(PLAYER) >= v[1]);
  Y_AdvCmdFinish(w, end);
}

void Y_ADV_CMDFUNC_PLAYER_SKILLUP(Y_ASWORK* w, s8) {
  static const char* const kKeys[] = {"p"};
  s32 v[2];
  const char* end;
  Y_AdvCmdKeyedArgs(w, kKeys, 1, v, &end);
  if (const Subject* s = subject(w, v[0])) {
    // The step is added in full width and the level held to the 16 bits it is kept in: a step near
    // the ends of the integers must not overflow the sum.
    const s64 level = s64(s->get(PLAYER)) + v[1];
    s->set(PLAYER, s16(level < -0x8000 ? -0x8000 : level > 0x7FFF ? 0x7FFF : level));
  }
  Y_AdvCmdFinish(w, end);
}

// ---- mail, PDA and glossary ----

void Y_ADV_CMDFUNC_MAILGET(Y_ASWORK* w, s8) {
  startM_PDA_GetMailProc(nullptr, Y_AdvCmdNumber(w));
  Y_AdvCmdFinishNumber(w);
}

void Y_ADV_CMDFUNC_RMAILGET(Y_ASWORK* w, s8) {
  static const char* const kKeys[] = {"t"};
  s32 v[2];
  const char* end;
  // Without "t" the mail comes with the next count of the queue rather than after a delay nobody set.
  if (Y_AdvCmdKeyedArgs(w, kKeys, 1, v, &end) < 1)
    std::fprintf(stderr, "vost: scene: command \"sfmail\" without \"t\", mail %d queued without delay\n", v[0]);
  SetMailWork(v[0], v[1]);
  Y_AdvCmdFinish(w, end);
}

void Y_ADV_CMDFUNC_AUTO_MAIL_GET(Y_ASWORK* w, s8 step) {
  switch (step) {
    case 0:
      w->inputPending = 1;
      w->logAllowed = 0;
      hide_plate();
      w->mailTimer = 0;
      kill_held(w->cmdTask);
      w->cmdTask = startM_PDA_GetMailProc(nullptr, w->autoMailArg);
      w->cmdStep = 2;
      break;
    case 2:
      w->logAllowed = 1;
      if (!alive(w->cmdTask)) w->cmdStep = 3;
      break;
    case 3:
      if (++w->mailTimer >= 120) w->cmdStep = 4;
      break;
    case 4:
      kill_held(w->cmdTask);
      w->cmdTask = startM_PDA_AutoProc(nullptr, 0, 0, 0);
      w->logAllowed = 0;
      w->cmdStep = 5;
      break;
    case 5:
      if (!alive(w->cmdTask)) {
        w->cmdTask = nullptr;
        Y_AdvRefreshIconCaches(w);
        w->cmdStep = 11;
      }
      break;
    default:
      w->inputPending = 0;
      Y_AdvCmdFinish(w, w->argCursor);
      w->cmdStep = 0;
      break;
  }
}

void Y_ADV_CMDFUNC_GET_WORD(Y_ASWORK* w, s8 step) {
  const s32 row = w->wordArg[0], slot = w->wordArg[1];
  switch (step) {
    case 0:
      // A word outside the glossary cannot be recorded: no dialog tells that it was.
      if (!AddrPDAContWork(1, row, slot)) {
        if (!AddrPDAContWork(1, row, 0))
          trace_refused(w, "no glossary row", row);
        else
          trace_refused(w, "no glossary word", slot);
        Y_AdvCmdFinish(w, w->argCursor);
        return;
      }
      w->inputPending = 1;
      SetPDAContWork_GetWord(row, slot);
      w->wordCounter = 0;
      hide_plate();
      w->cmdStep = 2;
      break;
    case 2: {
      Y_AdvSePlay(7);
      char text[256];
      std::snprintf(text, sizeof text, "%s%s", M_PDA_DicMenuStr(row, slot),
                    "　の情報を\n\nＨ．Ａ．Ｎ．Ｔに記録しました。\n"_sj.c_str());
      w->dialogTask = startH_MsgDialogDraw(nullptr, 0, 0, "", 1.0f);
      Y_AdvDicKindIconDisp(Y_AdvIconTask(), 156.0f, 163.0f, M_PDA_Cont_GetDicIcnNum(row, slot), 1);
      w->cmdTask = S_CHRFNT_SjisPrint(nullptr, 0, 0x00FFFFFFu, "%s", text, 172.0f, 165.0f, 0.0f, 0.5f, 1.0f);
      S_CHRFNT_SetRgba(proc(w->cmdTask), 255, 255, 255, 0);
      w->cmdStep = 3;
      break;
    }
    case 3:
    case 4:
    case 5: {
      s16 sub = s16(step - 3);
      if (dialog_text_step(&sub, &w->wordCounter, proc(w->cmdTask))) {
        w->cmdStep = 6;
        kill_held(w->cmdTask);
        if (alive(w->dialogTask)) H_FrameOutMsgDialog(proc(w->dialogTask));
        Y_AdvDicKindIconDisp(Y_AdvIconTask(), 0.0f, 0.0f, M_PDA_Cont_GetDicIcnNum(row, slot), 0);
        ReqSe(1);
      } else {
        w->cmdStep = s8(sub + 3);
      }
      break;
    }
    case 6:
      if (!alive(w->dialogTask)) w->cmdStep = 11;
      break;
    default:
      w->dialogTask = nullptr;
      w->inputPending = 0;
      Y_AdvCmdFinish(w, w->argCursor);
      w->cmdStep = 0;
      break;
  }
}
