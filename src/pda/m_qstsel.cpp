// The accepted-quest screen: reporting a quest done with its requested item, or refusing it.
#include "pda/m_qstsel.h"

#include "adventure/y_advmes.h"
#include "core/h_snd.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "pda/m_qst.h"
#include "pda/pda_calls.h"
#include "state/vost_dat.h"

namespace {

constexpr s32 QST_REFUSE_TRUST = 4;
constexpr u16 QST_ALL_TRUST_ITEM = 6;
constexpr u16 QST_ALL_TRUST_FLAG = 3330;
constexpr s32 QST_DONE_TRAIT = 25;
constexpr s64 QST_MONEY_MAX = 999999999;

QstSelWork* sel(ProcessRecord* p) { return static_cast<QstSelWork*>(getProcessData(p)); }

void take_item(u16 item, s32 source) {
  bool taken = false;
  switch (source) {
    case 0: {
      u16 n = St_GetRoomItemNum(item);
      if (n > 0) {
        St_SetRoomItemNum(item, n - 1);
        taken = true;
      }
      break;
    }
    case 1:
      taken = St_DecCarryItem(item) || St_DecEquipItem(item);
      break;
    case 2:
      taken = St_DecEquipItem(item) != 0;
      break;
    default:
      break;
  }
  if (!taken) VOST_ASSERT_FAIL();
}

// One tier at most per completion; the tier advances even when the six deliveries are full.
void pay_gift(s32 client) {
  GldWork* g = GetGldWork();
  s16 tier = g->gift[client];
  if (tier < 0 || tier >= QST_GIFT_TIERS) return;
  const QstGiftRec& t = m_qst_gift[client][tier];
  if (g->trust[client] < t.trust) return;
  u16 rec[20] = {};
  bool items = false;
  for (s32 k = 0; k < QST_GIFT_ITEMS; ++k) {
    rec[1 + k] = t.item[k] < 0 ? ST_NONE : u16(t.item[k]);
    if (t.item[k] >= 0) items = true;
  }
  rec[0] = u16((items ? 1 : 0) | (t.gift >= 0 ? 4 : 0));
  rec[17] = u16(client);
  rec[18] = 0;
  rec[19] = u16(t.gift);
  St_SetMasterReciveItem(rec);
  g->gift[client] = s16(tier + 1);
}

void leave_slot(QstSelWork* w) {
  if (!DelQstWork(w->select)) VOST_ASSERT_FAIL();
  w->select = 0;
}

}  // namespace

void M_QstSel_ItemMl(ProcessRecord* p) {
  QstSelWork* w = sel(p);
  QstWork* q = w ? GetQstWork(w->select) : nullptr;
  if (!q || !ChkSetQstWork(w->select) || q->client >= QST_CLIENTS) {
    VOST_ASSERT_FAIL();
    return;
  }
  take_item(q->item, w->source);
  GldWork* g = GetGldWork();
  s32 c = q->client;
  if (q->type == 0)
    g->trust[c] = s16(g->trust[c] + 2);
  else if (q->type == 1)
    g->trust[c] = s16(g->trust[c] + 1);
  else
    VOST_ASSERT_FAIL();
  if (g->trust[c] > QST_TRUST_MAX) g->trust[c] = QST_TRUST_MAX;
  pay_gift(c);
  // Summed in 64 bits: a reward from a damaged save must not wrap the purse round.
  s64 money = s64(St_GetPcMony(ST_PC_ID)) + q->reward;
  St_SetPcMony(ST_PC_ID, s32(money < 0 ? 0 : money > QST_MONEY_MAX ? QST_MONEY_MAX : money));
  leave_slot(w);
  ReqSe(34);
  SetPlayerSpMatter(QST_DONE_TRAIT);
  if (!ChkGameFlag(QST_ALL_TRUST_FLAG, "m_qstsel", __LINE__)) {
    bool all = true;
    for (s32 k = 0; k < QST_CLIENTS; ++k) all = all && g->trust[k] >= QST_TRUST_MAX;
    if (all) {
      St_SetGildReciveItem(QST_ALL_TRUST_ITEM, 1);
      SetGameFlag(QST_ALL_TRUST_FLAG, "m_qstsel", __LINE__);
    }
  }
}

void M_QstSel_QstRfs_Done(ProcessRecord* p) {
  QstSelWork* w = sel(p);
  QstWork* q = w ? GetQstWork(w->select) : nullptr;
  if (!q || !ChkSetQstWork(w->select)) {
    VOST_ASSERT_FAIL();
    return;
  }
  GldWork* g = GetGldWork();
  if (q->client < QST_CLIENTS) {
    s32 t = g->trust[q->client] - QST_REFUSE_TRUST;
    g->trust[q->client] = s16(t < 0 ? 0 : t);
  }
  leave_slot(w);
}

// ---- the screen ----

#include "core/hh_pad.h"
#include "core/memory.h"
#include "dungeon/pending.h"
#include "pda/m_qstdtl.h"
#include "platform/text/sjis.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

namespace {

constexpr s32 G_COMMON = 0, G_QUEST = 11;
constexpr s32 CURSOR = 18, HINT0 = 19;
constexpr f32 ROW_STEP = 52.0f;
constexpr u32 NUM_COLOUR = 0xFFE0E0E0u;  // colour 0 of the quest numbers

struct Anchor {
  f32 x[2], y[2];
};
Anchor anchor(s32 a) {
  if (a < 6) return {{73.0f, 125.0f}, {68.0f + ROW_STEP * f32(a), 88.0f + ROW_STEP * f32(a)}};
  return {{15.0f, 15.0f}, {10.0f, 10.0f}};
}
struct SprRow {
  s32 group, anim;
  f32 depth, x, y;
};
const SprRow kRowSpr[3] = {{G_QUEST, 3, 105, 0, 0}, {G_COMMON, 28, 103, 307, 7}, {G_COMMON, 29, 103, 271, 7}};
const SprRow kCursor = {G_QUEST, 33, 103, -39, 0};
const SprRow kHint[3] = {{G_QUEST, 34, 103, 265, 397}, {G_QUEST, 38, 103, 335, 397}, {G_QUEST, 36, 103, 401, 399}};
struct TxtRow {
  s32 colour;
  f32 x, y;
};
const TxtRow kTxt[4] = {{1, 136, 6}, {9, 4, 28}, {9, 124, 28}, {9, 244, 28}};

const char* const strM_Qst_Dialog[4] = {
    "＠改行＠改行受けている依頼はありません。"_sj,
    "＠改行＠改行依頼品を持っていません。"_sj,
    "＠改行＠改行依頼品を送ります。よろしいですか？"_sj,
    "＠改行＠改行依頼を断ります。よろしいですか？"_sj,
};

QstSelWork* W(ProcessRecord* p) { return static_cast<QstSelWork*>(getProcessData(p)); }
s32 rows() {
  const s32 n = GetGldWork()->qstNum;
  return n < 0 ? 0 : n > ST_QST_SLOTS ? ST_QST_SLOTS : n;
}
f32 row_x(const QstSelWork* w, s32 r) { return anchor(r).x[w->mode]; }
f32 row_y(const QstSelWork* w, s32 r) { return anchor(r).y[w->mode]; }
u8 alpha_of(const BlbrdSprite* s) { return s ? s->fade[0].a : 0; }

void destroy_sprites(QstSelWork* w) {
  for (BlbrdSprite*& s : w->sprite) {
    H_DestroyBlbrd(s);
    s = nullptr;
  }
}
void kill_canvases(QstSelWork* w) {
  for (ProcessRecord*& c : w->canvas) {
    if (c && existProcess(c) && getProcessStat(c) != PROC_STATE_ENDING) killProcess(c);
    c = nullptr;
  }
}
void draw_sprite(QstSelWork* w, s32 slot, s32 a, const SprRow& r) {
  H_DestroyBlbrd(w->sprite[slot]);
  w->sprite[slot] = H_CreateBlbrd(r.group, r.anim, anchor(a).x[w->mode] + r.x, anchor(a).y[w->mode] + r.y,
                                  BLBRD_PLAY_LOOP, r.depth);
}
void M_QstSel_SetBlbrd(QstSelWork* w) {
  for (s32 r = 0; r < rows(); ++r)
    for (s32 k = 0; k < 3; ++k) draw_sprite(w, 3 * r + k, r, kRowSpr[k]);
  draw_sprite(w, CURSOR, w->select, kCursor);
  if (w->mode == 1)
    for (s32 k = 0; k < 3; ++k) draw_sprite(w, HINT0 + k, 6, kHint[k]);
}
void M_QstSel_InitBlbrd(QstSelWork* w) {
  for (s32 i = 0; i < QSTSEL_SPRITES; ++i)
    if (i >= CURSOR || i % 3 != 0) M_SetAlphaBLBRD(0, w->sprite[i], 0);
  for (s32 r = 1; r < rows(); ++r)
    if (w->sprite[3 * r]) w->sprite[3 * r]->y = row_y(w, 0) + kRowSpr[0].y;
}
void M_QstSel_DrawNmlFnt(ProcessRecord* p, QstSelWork* w, f32 alpha) {
  for (s32 r = 0; r < rows(); ++r) {
    const QstWork* q = GetQstWork(r);
    for (s32 k = 0; k < 4; ++k) {
      const f32* c = m_qst_nmlfnt_col[kTxt[k].colour];
      ProcessRecord*& cv = w->canvas[4 * r + k];
      cv = S_CHRFNT_CreateCanvas(p, 0, 0, 0xFFFFFFFFu, row_x(w, r) + kTxt[k].x, row_y(w, r) + kTxt[k].y, 512.0f,
                                 448.0f, 0.0f, 0.0f, 102.0f, c[0], c[1], c[2], 1.0f);
      const char* text = nullptr;
      if (q) text = k == 0 ? GetItemName(q->item) : GetQstWord_word(k - 1, q->word[k - 1]);
      if (cv) S_CHRFNT_SjisPrintf(cv, "%s", text ? text : "");
      M_CHRFNT_SetAlphaP(cv, alpha);
    }
  }
}
void canvases_alpha(QstSelWork* w, f32 a) {
  for (ProcessRecord* c : w->canvas) M_CHRFNT_SetAlphaP(c, a);
}

void print_row(const QstSelWork* w, s32 r, f32 dy, s32 alpha) {
  const QstWork* q = GetQstWork(r);
  if (!q) return;
  const u32 c = alpha < 0 ? NUM_COLOUR : (NUM_COLOUR & 0x00FFFFFFu) | (u32(alpha > 255 ? 255 : alpha) << 24);
  const f32 x = row_x(w, r), y = row_y(w, r) + dy;
  S_NumFontPrint(0, c, "%03d", s32(q->no), x + 52.0f, y + 9.0f, 102.0f, 0.0f);
  S_NumFontPrint(0, c, "%2d(%d)", s32(St_GetNumCarryItem(q->item)), s32(St_GetNumEquipItem(q->item)), x + 320.0f,
                 y + 8.0f, 102.0f, 0.0f);
  S_NumFontPrint(0, c, "%2d", s32(St_GetRoomItemNum(q->item)), x + 284.0f, y + 8.0f, 102.0f, 0.0f);
}
void print_all(const QstSelWork* w, s32 alpha) {
  for (s32 r = 0; r < rows(); ++r) print_row(w, r, 0.0f, alpha);
}

// One step of a glide by `factor` of the remaining distance; exactly there once less than a pixel is left.
bool glide(f32& y, f32 to, f32 factor) {
  const f32 d = to - y;
  if (d > -1.0f && d < 1.0f) {
    y = to;
    return true;
  }
  y += d * factor;
  return false;
}

QstSelHelpWork* help_of(QstSelWork* w) {
  if (!w->help || !existProcess(w->help)) {
    vostAssertFunc_("m_qstsel", __LINE__);
    return nullptr;
  }
  return static_cast<QstSelHelpWork*>(getProcessData(w->help));
}
void help_toggle(QstSelWork* w) {
  if (QstSelHelpWork* h = help_of(w)) h->toggle = 1;
}
void help_fade(QstSelWork* w, s32 dir) {
  if (QstSelHelpWork* h = help_of(w)) h->fade = 1, h->dir = dir;
}
bool help_idle(QstSelWork* w) {
  QstSelHelpWork* h = help_of(w);
  return !h || h->state == 2;
}

QstSelSendWork* send_of(QstSelWork* w) {
  if (!w->send || !existProcess(w->send) || getProcessStat(w->send) == PROC_STATE_ENDING) return nullptr;
  return static_cast<QstSelSendWork*>(getProcessData(w->send));
}
void send_end(QstSelWork* w) {
  if (QstSelSendWork* s = send_of(w)) s->end = 1;
  w->send = nullptr;
}
ProcessRecord* start_send(ProcessRecord* p, s32 row, s32 column);
ProcessRecord* start_help(ProcessRecord* p);

void to_sub(QstSelWork* w, s16 sub) {
  w->sub = sub;
  if (sub == 0) w->step = 0;
  w->frame = 0;
}
void close_screen(QstSelWork* w, s16 answer) {
  w->answer = answer;
  w->sub = 2;
  w->step = 0;
  w->frame = 0;
}
void cursor_on_row(QstSelWork* w) {
  if (w->sprite[CURSOR]) w->sprite[CURSOR]->y = row_y(w, w->select) + kCursor.y;
}

void M_QstSel_CtrlQuest(ProcessRecord* p, QstSelWork* w) {
  const PadInfo& pad = padinfo[0];
  if (pad.pressed & PAD_CROSS) {
    close_screen(w, -1);
    ReqSe(38);
    return;
  }
  if (pad.pressed & PAD_CIRCLE) {
    if (w->send && existProcess(w->send)) return;
    cursor_on_row(w);
    if (w->mode == 1) {
      to_sub(w, 10);
      return;
    }
    const QstWork* q = GetQstWork(w->select);
    const u16 item = q ? q->item : ST_NONE;
    w->storage = St_GetRoomItemNum(item);
    w->held = St_GetNumCarryItem(item);
    w->equipped = St_GetNumEquipItem(item);
    if (w->storage + w->held == 0) {
      to_sub(w, 6);
      return;
    }
    w->source = w->storage > 0 ? 0 : 1;
    w->input = 1;
    w->frame = 0;
    w->send = start_send(p, w->select, w->source);
    help_fade(w, 0);
    ReqSe(37);
    return;
  }
  if (pad.pressed & PAD_SQUARE) {
    cursor_on_row(w);
    close_screen(w, 0);
    ReqSe(37);
    return;
  }
  if (w->sub != 0) return;
  const s32 n = rows();
  if (n <= 0) return;
  if (pad.repeat & PAD_UP)
    w->select = s16(w->select == 0 ? n - 1 : w->select - 1);
  else if (pad.repeat & PAD_DOWN)
    w->select = s16(w->select >= n - 1 ? 0 : w->select + 1);
  else
    return;
  to_sub(w, 3);
  ReqSe(36);
}

void M_QstSel_CtrlMail(QstSelWork* w) {
  const PadInfo& pad = padinfo[0];
  const u16 count[3] = {w->storage, w->held, w->equipped};
  if ((pad.pressed & PAD_CIRCLE) && w->source >= 0 && w->source < 3 && count[w->source] != 0) {
    to_sub(w, 8);
    ReqSe(37);
    return;
  }
  if (pad.pressed & PAD_CROSS) {
    w->input = 0;
    w->frame = 0;
    send_end(w);
    help_fade(w, 1);
    ReqSe(38);
    return;
  }
  if (w->sub != 0) return;
  const s32 dir = (pad.repeat & PAD_LEFT) ? -1 : (pad.repeat & PAD_RIGHT) ? 1 : 0;
  if (!dir) return;
  const s16 next = M_QstSel_NextSource(w->source, dir, count);
  if (next == w->source) return;
  w->source = next;
  w->frame = 0;
  if (QstSelSendWork* s = send_of(w)) {
    s->update = 1;
    s->next = next;
    if (s->state == 4) s->state = 3;
  }
  ReqSe(36);
}

void read_pad(ProcessRecord* p, QstSelWork* w) {
  if (w->input == 0)
    M_QstSel_CtrlQuest(p, w);
  else
    M_QstSel_CtrlMail(w);
}

void M_QstSel_Wait(ProcessRecord* p, QstSelWork* w) {
  print_all(w, -1);
  read_pad(p, w);
}

void M_QstSel_WaitFirst(QstSelWork* w, ProcessRecord* p) {
  switch (w->step) {
    case 0: {
      bool all = true;
      for (s32 r = 0; r < rows(); ++r)
        if (BlbrdSprite* s = w->sprite[3 * r]) all = glide(s->y, row_y(w, r) + kRowSpr[0].y, 0.4f) && all;
      if (all) {
        M_QstSel_DrawNmlFnt(p, w, 0.0f);
        w->step = 1;
        w->frame = 0;
      }
      return;
    }
    case 1:
      if (w->frame < 10) {
        for (s32 i = 0; i < QSTSEL_SPRITES; ++i)
          if (i >= CURSOR || i % 3 != 0) M_SetAlphaBLBRD(1, w->sprite[i], 25);
        canvases_alpha(w, f32(w->frame + 1) / 10.0f);
        print_all(w, 255 * (w->frame + 1) / 10);
        ++w->frame;
      } else {
        print_all(w, -1);
        w->step = 2;
        w->frame = 0;
      }
      return;
    default:
      print_all(w, -1);
      if (w->mode == 1) {
        to_sub(w, 0);
        return;
      }
      if (w->frame == 0)
        help_toggle(w);
      else if (help_idle(w)) {
        to_sub(w, 0);
        return;
      }
      ++w->frame;
      return;
  }
}

void M_QstSel_ShiftDetail(ProcessRecord* p, QstSelWork* w, s32 boardMode) {
  destroy_sprites(w);
  kill_canvases(w);
  send_end(w);
  if (w->dialog && existProcess(w->dialog) && getProcessStat(w->dialog) != PROC_STATE_ENDING) killProcess(w->dialog);
  w->dialog = nullptr;
  w->slot = GetQstWork(w->select);
  w->detail = startM_QstDtlProc(p, w->mode, boardMode, w->slot);
  if (!w->detail) vostAssertFunc_("m_qstsel", __LINE__);
  w->state = 5;
}

void M_QstSel_WaitEnd(ProcessRecord* p, QstSelWork* w) {
  switch (w->step) {
    case 0:
      print_all(w, -1);
      if (w->frame == 0) send_end(w);
      if (w->mode == 1) {
        w->step = 1;
        w->frame = 0;
        return;
      }
      if (w->frame == 0) {
        help_toggle(w);
      } else if (help_idle(w)) {
        help_fade(w, 1);
        w->step = 1;
        w->frame = 0;
        return;
      }
      ++w->frame;
      return;
    case 1:
      if (w->frame < 10) {
        for (s32 i = 0; i < QSTSEL_SPRITES; ++i)
          if ((i >= CURSOR || i % 3 != 0) && alpha_of(w->sprite[i]) != 0) M_SetAlphaBLBRD(2, w->sprite[i], 25);
        canvases_alpha(w, 1.0f - f32(w->frame + 1) / 10.0f);
        print_all(w, 255 - 255 * (w->frame + 1) / 10);
        ++w->frame;
      } else {
        w->step = 2;
        w->frame = 0;
      }
      return;
    default: {
      bool all = true;
      for (s32 r = 0; r < rows(); ++r)
        if (BlbrdSprite* s = w->sprite[3 * r]) {
          all = glide(s->y, row_y(w, 0) + kRowSpr[0].y, 0.4f) && all;
          M_SetAlphaBLBRD(2, s, 32);
        }
      if (!all) return;
      for (s32 r = 0; r < rows(); ++r) M_SetAlphaBLBRD(0, w->sprite[3 * r], 0);
      w->step = 0;
      w->frame = 0;
      if (w->answer == -1)
        w->state = 6;
      else
        M_QstSel_ShiftDetail(p, w, w->answer);
      return;
    }
  }
}

void M_QstSel_MoveQstCur(ProcessRecord* p, QstSelWork* w) {
  bool there = true;
  if (BlbrdSprite* c = w->sprite[CURSOR]) there = glide(c->y, row_y(w, w->select) + kCursor.y, 0.5f);
  print_all(w, -1);
  read_pad(p, w);
  if (there && w->sub == 3) to_sub(w, 0);
}

void open_dialog(ProcessRecord* p, QstSelWork* w, s32 text, u16 kind) {
  w->dialog = startH_MsgDialogDraw(p, 1, kind, strM_Qst_Dialog[text], 100.0f);
  ++w->sub;
}
// 1 yes, 0 no, -1 not answered yet.
s32 dialog_answer(QstSelWork* w) {
  if (!w->dialog || !existProcess(w->dialog)) return 0;
  if (!H_SyncMsgDialog(w->dialog)) return -1;
  const s16 a = H_GetCurMsgDialog(w->dialog);
  H_FrameOutMsgDialog(w->dialog);
  w->dialog = nullptr;
  if (a != 0 && a != 1) vostAssertFunc_("m_qstsel", __LINE__);
  return a == 0 ? 1 : 0;
}

void rebuild_after_refusal(ProcessRecord* p, QstSelWork* w) {
  M_QstSel_QstRfs_Done(p);
  destroy_sprites(w);
  kill_canvases(w);
  w->frame = 0;
  if (rows() == 0) {
    w->sub = 4;
    return;
  }
  M_QstSel_SetBlbrd(w);
  M_QstSel_DrawNmlFnt(p, w, 1.0f);
  print_all(w, -1);
  w->sub = 0;
}

void M_QstSel_QstRfs(ProcessRecord* p, QstSelWork* w) {
  const s32 s = w->select, n = rows(), f = w->frame;
  if (f == 0) ReqSe(1603);
  if (f < 15) {
    const s32 a = 255 * (16 - f) / 15 > 255 ? 255 : 255 * (16 - f) / 15;
    for (s32 k = 0; k < 3; ++k) M_SetAlphaBLBRD(0, w->sprite[3 * s + k], u8(a));
    for (s32 k = 0; k < 4; ++k) M_CHRFNT_SetAlphaP(w->canvas[4 * s + k], f32(16 - f) / 15.0f);
    M_QstSel_SetNumFnt_Param(p, s, 0.0f, a);
    if (n == 1) M_SetAlphaBLBRD(0, w->sprite[CURSOR], u8(a));
    ++w->frame;
    return;
  }
  if (f == 15 && n <= 1) {
    rebuild_after_refusal(p, w);
    return;
  }
  if (f < 30) {
    if (BlbrdSprite* c = w->sprite[CURSOR]) glide(c->y, row_y(w, 0) + kCursor.y, 0.5f);
    const f32 step = ROW_STEP / 15.0f;
    for (s32 r = 0; r < n; ++r) {
      if (r < s) {
        print_row(w, r, 0.0f, -1);
      } else if (r == s) {
        print_row(w, r, 0.0f, 0);
      } else {
        for (s32 k = 0; k < 3; ++k)
          if (w->sprite[3 * r + k]) w->sprite[3 * r + k]->y -= step;
        for (s32 k = 0; k < 4; ++k) {
          f32 at[2] = {0, 0};
          Y_CHRFNT_ReCoordinate(at, w->canvas[4 * r + k]);
          S_CHRFNT_SetXy(w->canvas[4 * r + k], at[0], at[1] - step);
        }
        print_row(w, r, -step * f32(f - 14), -1);
      }
    }
    ++w->frame;
    return;
  }
  rebuild_after_refusal(p, w);
}

void run_sub(ProcessRecord* p, QstSelWork* w) {
  switch (w->sub) {
    case 0: M_QstSel_Wait(p, w); break;
    case 1: M_QstSel_WaitFirst(w, p); break;
    case 2: M_QstSel_WaitEnd(p, w); break;
    case 3: M_QstSel_MoveQstCur(p, w); break;
    case 4: open_dialog(p, w, 0, MSGDLG_KIND_PLAIN); break;
    case 6: open_dialog(p, w, 1, MSGDLG_KIND_PLAIN); break;
    case 8: open_dialog(p, w, 2, MSGDLG_KIND_YESNO); break;
    case 10: open_dialog(p, w, 3, MSGDLG_KIND_YESNO); break;
    case 5:
      if (dialog_answer(w) < 0) break;
      w->state = 6;
      break;
    case 7:
      print_all(w, -1);
      if (dialog_answer(w) >= 0) to_sub(w, 0);
      break;
    case 9: {
      print_all(w, -1);
      const s32 a = dialog_answer(w);
      if (a == 1)
        close_screen(w, 2);
      else if (a == 0)
        to_sub(w, 0);
      break;
    }
    case 11: {
      print_all(w, -1);
      const s32 a = dialog_answer(w);
      if (a == 1)
        to_sub(w, 12);
      else if (a == 0)
        to_sub(w, 0);
      break;
    }
    case 12: M_QstSel_QstRfs(p, w); break;
    default: vostAssertFunc_("m_qstsel", __LINE__); break;
  }
}

ProcWord M_QstSelProc(ProcessRecord* p) {
  QstSelWork* w = W(p);
  switch (w->state) {
    case 0:
      if (rows() == 0) {
        w->sub = 4;
        w->state = 4;
        break;
      }
      w->select = 0, w->source = 0, w->input = 0, w->step = 0, w->frame = 0, w->sub = 1;
      w->setup = 1;
      _H_SetupBlbrdFile(G_COMMON, "m_qstsel", __LINE__);
      _H_SetupBlbrdFile(G_QUEST, "m_qstsel", __LINE__);
      w->state = 2;
      break;
    case 2:
      if (H_ChkSetupEndBlbrd(G_COMMON) != 1 || H_ChkSetupEndBlbrd(G_QUEST) != 1) break;
      if (w->mode == 0) w->help = start_help(p);
      w->state = 3;
      break;
    case 3:
      w->step = 0, w->frame = 0, w->answer = -1;
      w->detail = nullptr, w->dialog = nullptr;
      destroy_sprites(w);
      if (rows() > 0) {
        w->sub = 1;
        M_QstSel_SetBlbrd(w);
        M_QstSel_InitBlbrd(w);
      } else {
        w->sub = 4;
      }
      w->state = 4;
      break;
    case 4: run_sub(p, w); break;
    case 5:
      if (w->detail && existProcess(w->detail) && getProcessStat(w->detail) != PROC_STATE_ENDING) break;
      w->detail = nullptr;  // it is ending on its own
      w->input = 0;
      if (w->answer == 2) M_QstSel_ItemMl(p);
      w->state = 3;
      break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

const char* const kHud[5] = {"H_RadarDraw", "H_BtlVitalDraw", "H_CmdIconDraw", "H_TalkBuddyTask", "H_VoiceDraw"};
void hud_visible(s32 on) {
  for (s32 i = 0; i < 5; ++i) {
    ProcessRecord* h = searchProcessName(kHud[i]);
    if (!h) continue;
    switch (i) {
      case 0: H_SetVisibleRadarDraw(h, on); break;
      case 1: SetVisibleH_PcVaital(h, on); break;
      case 2: SetVisibleH_CmdIconDraw(h, on); break;
      case 3: break;  // the talk buddy's panel has no visible flag of its own yet
      default: SetVisibleH_VoiceDraw(h, on); break;
    }
  }
}

void del_common(ProcessRecord* p) {
  QstSelWork* w = W(p);
  if (!w) return;
  if (w->setup == 1) {
    destroy_sprites(w);
    if (w->state != 0) {
      _H_ReleaseBlbrdFile(G_COMMON, "m_qstsel", __LINE__);
      _H_ReleaseBlbrdFile(G_QUEST, "m_qstsel", __LINE__);
    }
  }
  custom_free(w);
}
void M_QstSelProcDel(ProcessRecord* p) {
  del_common(p);
  hud_visible(1);
}

ProcessRecord* start_screen(ProcessRecord* parent, s32 mode, const char* name, DellFunc del) {
  auto* w = static_cast<QstSelWork*>(custom_calloc(1, sizeof(QstSelWork), MEM_CATEGORY_GAME, "m_qstsel", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, name, M_QstSelProc, del, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  w->mode = mode == 1 ? 1 : 0;
  return p;
}

// ---- the send pointer ----

struct Piece {
  s32 group, anim;
  f32 depth, x, y;
};
const Piece blb_param_send[3] = {{G_QUEST, 12, 101, 283, 6}, {G_QUEST, 13, 101, 284, -13}, {G_QUEST, 11, 101, 285, -25}};
const f32 m_qstsel_mlsetx[3] = {0.0f, 36.0f, 55.5f};

f32 send_x(s32 piece, s32 column) { return 73.0f + blb_param_send[piece].x + m_qstsel_mlsetx[column < 0 || column > 2 ? 0 : column]; }
f32 send_y(s32 piece, s32 row) { return 68.0f + blb_param_send[piece].y + ROW_STEP * f32(row); }

// Counts its frames 0-10; true in frame 10, when the counter starts again.
bool anim_done(s32& frame) {
  if (frame < 10) {
    ++frame;
    return false;
  }
  frame = 0;
  return true;
}

ProcWord M_QstSel_SendDraw(ProcessRecord* p) {
  auto* s = static_cast<QstSelSendWork*>(getProcessData(p));
  if (s->end && s->state >= 2 && s->state <= 4) {
    s->state = 5;
    s->frame = 0;
  }
  switch (s->state) {
    case 0:
      _H_SetupBlbrdFile(G_QUEST, "m_qstsel", __LINE__);
      s->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(G_QUEST) != 1) break;
      for (s32 i = 0; i < 3; ++i) {
        s->piece[i] = H_CreateBlbrd(blb_param_send[i].group, blb_param_send[i].anim, send_x(0, s->column),
                                    send_y(0, s->row), BLBRD_PLAY_LOOP, blb_param_send[i].depth);
        M_SetAlphaBLBRD(0, s->piece[i], 0);
      }
      s->state = 2;
      break;
    case 2:
      if (s->frame == 0) {
        for (s32 i = 1; i < 3; ++i) startM_MoveBlbrd(p, s->piece[i], send_x(i, s->column), send_y(i, s->row), 0.5f);
        for (BlbrdSprite* b : s->piece) M_SetAlphaBLBRD(0, b, 255);
      }
      if (anim_done(s->frame)) s->state = 3;
      break;
    case 3:
      if (s->update) {
        s->update = 0;
        s->frame = 0;
        s->state = 4;
      }
      break;
    case 4:
      if (s->frame == 0) {
        if (s->piece[0]) s->piece[0]->x = send_x(0, s->column), s->piece[0]->y = send_y(0, s->row);
        for (s32 i = 1; i < 3; ++i)
          if (s->piece[i]) s->piece[i]->x = send_x(0, s->next), s->piece[i]->y = send_y(0, s->row);
        for (s32 i = 0; i < 3; ++i) startM_MoveBlbrd(p, s->piece[i], send_x(i, s->next), send_y(i, s->row), 0.5f);
        s->column = s->next;
      }
      if (anim_done(s->frame)) s->state = 3;
      break;
    case 5:
      if (s->frame == 0) {
        for (s32 i = 1; i < 3; ++i) startM_MoveBlbrd(p, s->piece[i], send_x(0, s->column), send_y(0, s->row), 0.5f);
        for (BlbrdSprite* b : s->piece) startM_ChgAlphaBlbrd(p, b, 10, 255, 0);
      }
      if (anim_done(s->frame)) s->state = 6;
      break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_QstSel_SendDrawDel(ProcessRecord* p) {
  auto* s = static_cast<QstSelSendWork*>(getProcessData(p));
  if (!s) return;
  for (BlbrdSprite* b : s->piece) H_DestroyBlbrd(b);
  if (s->state > 0) _H_ReleaseBlbrdFile(G_QUEST, "m_qstsel", __LINE__);
  custom_free(s);
}

ProcessRecord* start_send(ProcessRecord* parent, s32 row, s32 column) {
  auto* s = static_cast<QstSelSendWork*>(custom_calloc(1, sizeof(QstSelSendWork), MEM_CATEGORY_GAME, "m_qstsel", __LINE__));
  if (!s) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_QstSel_SendDraw", M_QstSel_SendDraw, M_QstSel_SendDrawDel, s);
  if (!p) {
    custom_free(s);
    return nullptr;
  }
  s->row = row;
  s->column = column;
  s->next = column;
  return p;
}

// ---- the help bar ----

const Piece blb_param_help[8] = {{G_QUEST, 28, 106, 0, 0},   {G_QUEST, 29, 105, 40, 0},  {G_COMMON, 29, 103, 108, 13},
                                 {G_COMMON, 28, 103, 151, 13}, {G_QUEST, 30, 105, 214, 0}, {G_QUEST, 31, 105, 335, 0},
                                 {G_COMMON, 0, 105, 317, 7},  {G_COMMON, 3, 105, 200, 7}};
constexpr f32 HELP_X = 4.0f, HELP_Y = 405.0f, HELP_HIDDEN = 50.0f;

ProcWord M_QstSel_HelpDraw(ProcessRecord* p) {
  auto* h = static_cast<QstSelHelpWork*>(getProcessData(p));
  switch (h->state) {
    case 0:
      h->toggle = h->shown = h->fade = h->dir = 0;
      _H_SetupBlbrdFile(G_COMMON, "m_qstsel", __LINE__);
      _H_SetupBlbrdFile(G_QUEST, "m_qstsel", __LINE__);
      h->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(G_COMMON) != 1 || H_ChkSetupEndBlbrd(G_QUEST) != 1) break;
      for (s32 k = 0; k < 8; ++k)
        h->piece[k] = H_CreateBlbrd(blb_param_help[k].group, blb_param_help[k].anim, HELP_X + blb_param_help[k].x,
                                    HELP_Y + blb_param_help[k].y + HELP_HIDDEN, BLBRD_PLAY_LOOP, blb_param_help[k].depth);
      h->state = 2;
      break;
    case 2:
      if (h->fade) {
        for (s32 k : {4, 7}) startM_ChgAlphaBlbrd(p, h->piece[k], 10, h->dir ? 0 : 255, h->dir ? 255 : 0);
        h->fade = 0;
      }
      if (h->toggle) {
        h->shown = !h->shown;
        h->toggle = 0;
        h->frame = 0;
        h->state = 3;
      }
      break;
    case 3:
      if (h->frame == 0)
        for (s32 k = 0; k < 8; ++k)
          startM_MoveBlbrd(p, h->piece[k], HELP_X + blb_param_help[k].x,
                           HELP_Y + blb_param_help[k].y + (h->shown ? 0.0f : HELP_HIDDEN), 0.4f);
      if (anim_done(h->frame)) h->state = 2;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_QstSel_HelpDrawDel(ProcessRecord* p) {
  auto* h = static_cast<QstSelHelpWork*>(getProcessData(p));
  if (!h) return;
  for (BlbrdSprite* b : h->piece) H_DestroyBlbrd(b);
  if (h->state > 0) {
    _H_ReleaseBlbrdFile(G_COMMON, "m_qstsel", __LINE__);
    _H_ReleaseBlbrdFile(G_QUEST, "m_qstsel", __LINE__);
  }
  custom_free(h);
}

ProcessRecord* start_help(ProcessRecord* parent) {
  auto* h = static_cast<QstSelHelpWork*>(custom_calloc(1, sizeof(QstSelHelpWork), MEM_CATEGORY_GAME, "m_qstsel", __LINE__));
  if (!h) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_QstSel_HelpDraw", M_QstSel_HelpDraw, M_QstSel_HelpDrawDel, h);
  if (!p) custom_free(h);
  return p;
}

// ---- the guild's report-and-refuse page ----

struct GldRfsWork {
  ProcessRecord* screen;
  s16 state;
};

ProcWord M_GldRfsProc(ProcessRecord* p) {
  auto* g = static_cast<GldRfsWork*>(getProcessData(p));
  switch (g->state) {
    case 0:
      g->screen = startM_QstSelProc(p, 1);
      ReqSe(1604);
      g->state = 1;
      break;
    case 1:
      // A screen that could not start has nothing to wait for.
      if (!g->screen || !existProcess(g->screen) || getProcessStat(g->screen) == PROC_STATE_ENDING) g->state = 2;
      break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}
void M_GldRfsProcDel(ProcessRecord* p) { custom_free(getProcessData(p)); }

}  // namespace

void M_QstSel_SetNumFnt_Param(ProcessRecord* p, s32 row, f32 dy, s32 alpha) {
  QstSelWork* w = W(p);
  if (!w) return;
  for (s32 r = 0; r < rows(); ++r)
    if (row < 0 || r == row)
      print_row(w, r, dy, alpha);
    else
      print_row(w, r, 0.0f, -1);
}

s16 M_QstSel_NextSource(s16 source, s32 dir, const u16 count[3]) {
  s32 s = source;
  for (s32 i = 0; i < 3; ++i) {
    s = (s + (dir < 0 ? 2 : 1)) % 3;
    if (s == source) break;
    if (count[s] != 0) return s16(s);
  }
  return source;
}

ProcessRecord* startM_QstSelProc(ProcessRecord* parent, s32 mode) {
  ProcessRecord* p = start_screen(parent, mode, "M_QstSelProc", M_QstSelProcDel);
  if (p) hud_visible(0);
  return p;
}

ProcessRecord* startM_QstSelTestProc(ProcessRecord*) { return start_screen(nullptr, 0, "M_QstSelTestProc", del_common); }

ProcessRecord* startM_GldRfsProc(ProcessRecord* parent) {
  auto* g = static_cast<GldRfsWork*>(custom_calloc(1, sizeof(GldRfsWork), MEM_CATEGORY_GAME, "m_qstsel", __LINE__));
  if (!g) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_GldRfsProc", M_GldRfsProc, M_GldRfsProcDel, g);
  if (!p) custom_free(g);
  return p;
}
