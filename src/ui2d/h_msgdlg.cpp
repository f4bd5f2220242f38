// The modal message dialog (with its answer layouts), its picture-only variant and the frame around a
// list of choices in the adventure scenes. All three are built from billboard sprites.
#include "ui2d/h_msgdlg.h"

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/h_snd.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

// Two pairs, each with the left answer first: layout takes entries 0 and 1, or 2 and 3 for the
// save/load kind.
const char* const H_MsgDialogAnswer[4] = {"はい"_sj, "いいえ"_sj, "セーブ"_sj, "ロード"_sj};

namespace {

enum : u16 {
  DLG_REQUEST = 0,
  DLG_WAIT_GROUP = 1,
  DLG_OPENING = 2,
  DLG_LAYOUT = 9,
  DLG_FADE_IN = 10,
};
enum : u16 { SE_MOVE = 0, SE_OK = 1, SE_CANCEL = 2, SE_OPEN = 3 };

constexpr s32 kFadeFrames = 30;

MsgDialogWork* dlg_work(ProcessRecord* p) { return p ? static_cast<MsgDialogWork*>(p->data) : nullptr; }

void destroy(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}

// A text's process may have ended by itself, so it is killed only if it still exists; the pointer
// is cleared either way.
void end_canvases(MsgDialogWork* w) {
  for (ProcessRecord*& c : w->canvas) {
    if (c && existProcess(c)) killProcess(c);
    c = nullptr;
  }
}

bool has_answers(u16 kind) {
  return kind == MSGDLG_KIND_YESNO || kind == MSGDLG_KIND_SAVELOAD || kind == MSGDLG_KIND_NOYES ||
         kind == MSGDLG_KIND_MUST;
}

// The texts' colours: the message white, the selected answer pale yellow, the other pale orange.
void colour_texts(MsgDialogWork* w, s32 alpha) {
  if (w->canvas[0]) S_CHRFNT_SetRgba(w->canvas[0], 255, 255, 255, alpha);
  for (s32 i = 0; i < 2; ++i)
    if (ProcessRecord* c = w->canvas[1 + i]) S_CHRFNT_SetRgba(c, 255, w->answer == i ? 253 : 226, 196, alpha);
}

ProcessRecord* print(ProcessRecord* self, const char* text, f32 x, f32 y, f32 depth) {
  // The message goes in as an argument to "%s", not as the format itself, and a null text prints
  // as an empty one.
  return S_CHRFNT_SjisPrint(self, 0, 0u, "%s", text ? text : "", x, y, 0.0f, depth, 1.0f);
}

// Runs once after the opening and again after H_ChgMsgMsgDialog. The frame and main sprites are
// kept on later runs, and an existing main sprite means no second fade: input starts at once.
// Depth falls by 1 from frame to main sprite to texts to cursor.
void layout(ProcessRecord* self, MsgDialogWork* w) {
  destroy(w->opening);
  destroy(w->opening2);
  const f32 x = w->x, y = w->y, d = w->depth;
  if (!w->frame) w->frame = H_CreateBlbrd(0, 16, x, y, 0, d);
  if (!w->main) {
    w->main = H_CreateBlbrd(0, 11 + w->frameType, x, y, 0, d - 1.0f);
    __startH_BlbrdFadeInDraw(self, w->main, 0);
    w->counter = 0;
    w->state = DLG_FADE_IN;
  } else {
    w->state = MSGDLG_ST_INPUT;
  }
  w->canvas[0] = print(self, w->text, x - 99.0f, y - 61.0f, d - 2.0f);
  if (has_answers(w->kind)) {
    const s32 first = w->kind == MSGDLG_KIND_SAVELOAD ? 2 : 0;
    w->canvas[1] = print(self, H_MsgDialogAnswer[first], x - 41.0f, y + 43.0f, d - 2.0f);
    w->canvas[2] = print(self, H_MsgDialogAnswer[first + 1], x + 62.0f, y + 43.0f, d - 2.0f);
    // Answer 0 is the left text and 1 the right, whatever the kind; MSGDLG_KIND_NOYES differs only
    // in starting on the right.
    w->answer = w->kind == MSGDLG_KIND_NOYES ? 1 : 0;
    // The cursor sits 24 pixels right of where its answer's text begins: -41 + 24 = -17 and 62 +
    // 24 = 86. input uses the same two offsets and has to change with them.
    w->cursor = H_CreateBlbrd(0, 30, w->answer ? x + 86.0f : x - 17.0f, y + 52.0f, 0, d - 3.0f);
  }
  // During a fade DLG_FADE_IN sets the colours each frame; without one they have to be set here.
  if (w->state == MSGDLG_ST_INPUT) colour_texts(w, 255);
}

void input(MsgDialogWork* w) {
  const u16 pressed = padinfo[0].pressed;
  // A plain message takes no button: it counts as answered on its first input frame.
  if (w->kind == MSGDLG_KIND_MESSAGE) {
    w->state = MSGDLG_ST_ANSWERED;
    return;
  }
  // Cancel is tested before confirm, so it wins when both are pressed. For MSGDLG_KIND_MUST the
  // cross is passed over, and only the circle can end the input.
  if ((pressed & PAD_CROSS) && w->kind != MSGDLG_KIND_MUST) {
    ReqSe(SE_CANCEL);
    destroy(w->cursor);
    if (w->kind == MSGDLG_KIND_SAVELOAD) {
      // Cancelling save or load keeps the texts up until the dialog ends.
      w->answer = 2;
    } else {
      // Cancel reports the right answer, "いいえ" for the yes/no texts; save/load reports 2 instead,
      // which matches neither of its answers.
      w->answer = 1;
      end_canvases(w);
    }
    w->state = MSGDLG_ST_ANSWERED;
  } else if (pressed & PAD_CIRCLE) {
    // Confirming leaves answer as the cursor last set it, for H_GetCurMsgDialog to return.
    ReqSe(SE_OK);
    destroy(w->cursor);
    end_canvases(w);
    w->state = MSGDLG_ST_ANSWERED;
  } else if (!has_answers(w->kind)) {
    return;
  } else if (pressed & PAD_LEFT) {
    if (w->answer != 0) ReqSe(SE_MOVE);
    w->answer = 0;
    if (w->cursor) w->cursor->x = w->x - 17.0f;
  } else if (pressed & PAD_RIGHT) {
    if (w->answer != 1) ReqSe(SE_MOVE);
    w->answer = 1;
    if (w->cursor) w->cursor->x = w->x + 86.0f;
  }
}

// Steps the dialog from loading its billboard group through opening, layout and fade to input.
// Once answered it idles, still on screen, until H_FrameOutMsgDialog sets MSGDLG_ST_END; that has
// no case here and reaches default, which ends the process.
ProcWord H_MsgDialogDraw(ProcessRecord* self) {
  MsgDialogWork* w = dlg_work(self);
  switch (w->state) {
    case DLG_REQUEST:
      _H_SetupBlbrdFile(0, "h_msgdlg", 200);
      w->x = 254.0f;
      w->y = 206.0f;
      w->state = DLG_WAIT_GROUP;
      break;
    case DLG_WAIT_GROUP:
      if (H_ChkSetupEndBlbrd(0) != 1) break;
      ReqSe(SE_OPEN + w->frameType);
      w->opening = H_CreateBlbrd(0, 38, w->x, w->y, 0, w->depth - 1.0f);
      w->counter = 0;
      w->state = DLG_OPENING;
      break;
    case DLG_OPENING:
      // The opening sprite stands until the fifth call in this state, when layout replaces it.
      if (++w->counter < 5) break;
      layout(self, w);
      break;
    case DLG_LAYOUT: layout(self, w); break;
    case DLG_FADE_IN:
      if (++w->counter >= kFadeFrames) w->state = MSGDLG_ST_INPUT;
      // Alpha rises with the counter: 15 of 30 frames gives 127, and the frame that switches to
      // input still sets the full 255.
      colour_texts(w, w->counter * 255 / kFadeFrames);
      break;
    case MSGDLG_ST_INPUT: input(w); break;
    case MSGDLG_ST_ANSWERED: break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

// The picture-only variant works like H_MsgDialogDraw but on billboard group 3, with no opening,
// fade or text. It does not look at kind: the cross gives 1, and left and right choose between 0
// and 1.
ProcWord H_MsgDialogDraw2(ProcessRecord* self) {
  MsgDialogWork* w = dlg_work(self);
  switch (w->state) {
    case DLG_REQUEST:
      _H_SetupBlbrdFile(3, "h_msgdlg", 300);
      w->x = 184.0f;
      w->y = 216.0f;
      w->state = DLG_WAIT_GROUP;
      break;
    case DLG_WAIT_GROUP:
      if (H_ChkSetupEndBlbrd(3) != 1) break;
      w->main = H_CreateBlbrd(3, 61, w->x, w->y, 0, w->depth);
      w->cursor = H_CreateBlbrd(3, 62, w->x + 48.0f, w->y + 53.0f, 0, w->depth - 1.0f);
      ReqSe(SE_OPEN);
      w->state = MSGDLG_ST_INPUT;
      break;
    case MSGDLG_ST_INPUT: {
      const u16 pressed = padinfo[0].pressed;
      if (pressed & PAD_CROSS) {
        ReqSe(SE_CANCEL);
        w->answer = 1;
        w->state = MSGDLG_ST_ANSWERED;
      } else if (pressed & PAD_CIRCLE) {
        ReqSe(SE_OK);
        w->state = MSGDLG_ST_ANSWERED;
      } else if (pressed & (PAD_LEFT | PAD_RIGHT)) {
        const s16 to = (pressed & PAD_LEFT) ? 0 : 1;
        if (w->answer != to) ReqSe(SE_MOVE);
        w->answer = to;
        if (w->cursor) w->cursor->x = w->x + (to ? 149.0f : 48.0f);
      }
      break;
    }
    case MSGDLG_ST_ANSWERED: break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void dialog_dell(ProcessRecord* self, s32 group) {
  MsgDialogWork* w = dlg_work(self);
  if (!w) return;
  for (BlbrdSprite** s : {&w->frame, &w->main, &w->cursor, &w->opening, &w->opening2}) destroy(*s);
  // The group must be the one the matching draw function set up, 0 or 3. A dialog still in
  // DLG_REQUEST has not asked for it yet and has nothing to release.
  if (w->state != DLG_REQUEST) _H_ReleaseBlbrdFile(group, "h_msgdlg", 400);
  custom_free(w);
}
void H_MsgDialogDell(ProcessRecord* self) { dialog_dell(self, 0); }
void H_MsgDialogDell2(ProcessRecord* self) { dialog_dell(self, 3); }

ProcessRecord* start_dialog(ProcessRecord* parent, u16 frameType, u16 kind, const char* text, f32 depth, ProcFunc proc,
                            DellFunc dell) {
  auto* w = static_cast<MsgDialogWork*>(custom_calloc(1, sizeof(MsgDialogWork), MEM_CATEGORY_GAME, "h_msgdlg", 90));
  if (!w) return nullptr;
  w->frameType = frameType;
  w->kind = kind;
  // Only the pointer is kept, and layout reads it some frames later, so the caller's text must
  // stay valid until then.
  w->text = text;
  w->depth = depth;
  ProcessRecord* p = regProcess__(parent, 2113, "H MSG DIALOG Draw", proc, dell, w);
  if (!p) custom_free(w);
  return p;
}

// ---- choice frame ----

enum : u16 { ADVCUR_REQUEST = 0, ADVCUR_WAIT_GROUP = 1, ADVCUR_OPENING = 2, ADVCUR_STILL = 3, ADVCUR_MOVE = 4 };
constexpr s32 kAdvCurMoveFrames = 5;

AdvCurWork* advcur_work(ProcessRecord* p) { return p ? static_cast<AdvCurWork*>(p->data) : nullptr; }

// The four pieces follow the frame's horizontal position.
void place_sides(AdvCurWork* w) {
  // These are the same x offsets that ADVCUR_OPENING uses to create the pieces; the two sets have
  // to agree or the frame shifts when it first moves.
  const f32 dx[4] = {0.0f, 0.0f, -9.0f, 25.0f};
  for (int i = 0; i < 4; ++i)
    if (w->sprite[i]) w->sprite[i]->x = w->x + dx[i];
}

ProcWord H_AdvCur(ProcessRecord* self) {
  AdvCurWork* w = advcur_work(self);
  const f32 n = f32(w->lines);
  switch (w->state) {
    case ADVCUR_REQUEST:
      _H_SetupBlbrdFile(1, "h_advcur", 100);
      w->state = ADVCUR_WAIT_GROUP;
      break;
    case ADVCUR_WAIT_GROUP:
      if (H_ChkSetupEndBlbrd(1) != 1) break;
      // Each further line adds 26 pixels of height, so the position moves down by half of that.
      // One line gives scale 1; three lines give 108 / 56, about 1.93, at y + 36.
      w->opening = H_CreateBlbrd(1, 108, w->x + 12.0f, w->y + 10.0f + 13.0f * (n - 1.0f), 1, w->depth);
      if (w->opening) w->opening->scaleY = (30.0f + 26.0f * n) / 56.0f;
      w->counter = 10;
      w->state = ADVCUR_OPENING;
      break;
    case ADVCUR_OPENING:
      if (--w->counter > 0) break;
      destroy(w->opening);
      w->sprite[0] = H_CreateBlbrd(1, 104, w->x, w->y, 0, w->depth);
      // The second piece sits at the last line and the two side pieces stretch to span the gap:
      // three lines put it at y + 52 with a side scale of 2, and one line gives a side scale of 0.
      w->sprite[1] = H_CreateBlbrd(1, 107, w->x, w->y + 26.0f * (n - 1.0f), 0, w->depth);
      w->sprite[2] = H_CreateBlbrd(1, 105, w->x - 9.0f, w->y + 17.0f, 0, w->depth);
      w->sprite[3] = H_CreateBlbrd(1, 106, w->x + 25.0f, w->y + 9.0f, 0, w->depth);
      for (int i = 2; i < 4; ++i)
        if (w->sprite[i]) w->sprite[i]->scaleY = n - 1.0f;
      w->state = ADVCUR_STILL;
      break;
    case ADVCUR_MOVE:
      ++w->counter;
      // Computed from the start point each time, so steps do not accumulate error: from 100 to 150
      // the five frames give 110, 120, 130, 140, 150.
      w->x = w->sx + f32(w->counter) * (w->tx - w->sx) / f32(kAdvCurMoveFrames);
      place_sides(w);
      if (w->counter >= kAdvCurMoveFrames) w->state = ADVCUR_STILL;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_AdvCurDell(ProcessRecord* self) {
  AdvCurWork* w = advcur_work(self);
  if (!w) return;
  for (BlbrdSprite*& s : w->sprite) destroy(s);
  destroy(w->opening);
  if (w->state != ADVCUR_REQUEST) _H_ReleaseBlbrdFile(1, "h_advcur", 200);
  custom_free(w);
}

}  // namespace

ProcessRecord* startH_MsgDialogDraw(ProcessRecord* parent, u16 frameType, u16 kind, const char* text, f32 depth) {
  return start_dialog(parent, frameType, kind, text, depth, H_MsgDialogDraw, H_MsgDialogDell);
}

ProcessRecord* startH_MsgDialogDraw2(ProcessRecord* parent, u16 frameType, u16 kind, const char* text, f32 depth) {
  return start_dialog(parent, frameType, kind, text, depth, H_MsgDialogDraw2, H_MsgDialogDell2);
}

// The old cursor and texts go at once, since layout makes new ones. Before the fade the state is
// left alone, because the coming layout picks up the new text itself; from the fade on, layout is
// run again.
void H_ChgMsgMsgDialog(ProcessRecord* dialog, const char* text, u16 kind) {
  MsgDialogWork* w = dlg_work(dialog);
  if (!w) return;
  destroy(w->cursor);
  end_canvases(w);
  w->text = text;
  w->kind = kind;
  if (w->state >= DLG_FADE_IN) w->state = DLG_LAYOUT;
}

// Callers wait for 1 here, then read H_GetCurMsgDialog, and only then call H_FrameOutMsgDialog,
// which leaves the answered state.
s32 H_SyncMsgDialog(ProcessRecord* dialog) {
  MsgDialogWork* w = dlg_work(dialog);
  return w && w->state == MSGDLG_ST_ANSWERED ? 1 : 0;
}

// While input is running this is just the current cursor choice. A null dialog also gives 0, the
// same as the left answer.
s16 H_GetCurMsgDialog(ProcessRecord* dialog) {
  MsgDialogWork* w = dlg_work(dialog);
  return w ? w->answer : 0;
}

void H_FrameOutMsgDialog(ProcessRecord* dialog) {
  if (MsgDialogWork* w = dlg_work(dialog)) w->state = MSGDLG_ST_END;
}

ProcessRecord* startH_AdvCur(ProcessRecord* parent, f32 x, f32 y, u16 lines, f32 depth) {
  auto* w = static_cast<AdvCurWork*>(custom_calloc(1, sizeof(AdvCurWork), MEM_CATEGORY_GAME, "h_advcur", 50));
  if (!w) return nullptr;
  w->x = x;
  w->y = y;
  w->lines = lines;
  w->depth = depth;
  ProcessRecord* p = regProcess__(parent, 2113, "H_AdvCur", H_AdvCur, H_AdvCurDell, w);
  // Once registered, the process owns w and H_AdvCurDell frees it.
  if (!p) custom_free(w);
  return p;
}

s32 H_SyncH_AdvCur(ProcessRecord* frame) {
  AdvCurWork* w = advcur_work(frame);
  return w && w->state == ADVCUR_STILL ? 1 : 0;
}

// Call this once H_SyncH_AdvCur has returned 1: it sets the state outright, and the pieces are
// made only at the end of ADVCUR_OPENING. A call during a move starts a new five-frame move from
// the current position.
void H_MovH_AdvCur(ProcessRecord* frame, f32 x, f32 y) {
  AdvCurWork* w = advcur_work(frame);
  if (!w) return;
  w->sx = w->x;
  w->sy = w->y;
  w->tx = x;
  w->ty = y;
  w->counter = 0;
  w->state = ADVCUR_MOVE;
}
