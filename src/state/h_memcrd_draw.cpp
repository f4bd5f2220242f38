// The save and load screen: reads the six slots, lists them one at a time in a message dialog (up and
// down choose the slot, circle takes it, cross leaves), then saves into the chosen slot after a
// question, or loads it. A record that fails its checksum or version is refused with a message and
// the list comes back.
#include "state/h_memcrd_draw.h"

#include <cstring>

#include "core/h_clrsave.h"
#include "core/h_memcrd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "ui2d/h_msgdlg.h"

namespace {

// H_MemcrdDraw runs the screen as a state machine around one record buffer and one dialog. It
// loads each slot in turn into that buffer and keeps only the slot's kind and date, then offers
// the list and saves or loads the chosen slot. Card transfers are requested through global
// variables and polled once per call until they return something other than 0. show() replaces the
// dialog and sets the next state together, so each waiting state looks at the dialog made for it.
constexpr f32 kDepth = 79.0f;

enum : u8 { SLOT_EMPTY = 0, SLOT_SAVE = 1, SLOT_DAMAGED = 2 };

// ST_START must stay 0, because the work is allocated zeroed and its state is not set before the
// first call.
enum : u16 {
  ST_START,
  ST_READ_SLOT,
  ST_READING,
  ST_LIST,
  ST_CHOOSE,
  ST_ASK_SAVE,
  ST_SAVING,
  ST_LOADING,
  ST_MESSAGE_LIST,  // a message, then the list again
  ST_MESSAGE_END,   // a message, then the end
  ST_END,
};

struct MemcrdDrawWork {
  s32 mode;  // 0 save, 1 load, 2 clear-data save
  u16 state;
  // The slot under the cursor, counted from 0; `scan` is the separate counter for the first pass
  // over the card.
  s16 slot;
  s16 scan;
  ProcessRecord* dialog;
  // Shared by every transfer, so each load overwrites the one before. The arrays below keep what
  // the list needs from each slot.
  u8* buf;
  u32 size;
  u8 kind[MEMCRD_SLOTS];
  s16 day[MEMCRD_SLOTS];
  u8 month[MEMCRD_SLOTS];
  u8 mday[MEMCRD_SLOTS];
  char text[160];
};

MemcrdDrawWork* work_of(ProcessRecord* p) { return static_cast<MemcrdDrawWork*>(p->data); }

// Appends Shift-JIS text to a bounded buffer.
void add(char* out, size_t cap, const char* s) {
  size_t n = std::strlen(out), m = std::strlen(s);
  // Cuts the text to leave room for the end byte: with cap 160 and 158 bytes used, only 1 more is
  // copied. `out` must already be terminated and shorter than cap.
  if (n + m >= cap) m = cap - 1 - n;
  std::memcpy(out + n, s, m);
  out[n + m] = 0;
}
// Full-width digits of n, held to 0-9999 (four digits at most).
void add_num(char* out, size_t cap, s32 n) {
  char digits[16] = {};
  s32 len = 0;
  char tmp[8];
  s32 t = 0;
  if (n < 0) n = 0;
  if (n > 9999) n = 9999;
  // The digits come out lowest first and are written back in reverse. Testing at the end lets 0
  // still produce one digit.
  do {
    tmp[t++] = char(n % 10);
    n /= 10;
  } while (n && t < 4);
  while (t) {
    s32 d = tmp[--t];
    digits[len++] = char(0x82);
    // Full-width 0 is 0x82 0x4F in Shift-JIS and the other digits follow it, so 7 becomes 0x82
    // 0x56.
    digits[len++] = char(0x4F + d);
  }
  add(out, cap, digits);
}

void slot_text(MemcrdDrawWork* w) {
  // add() appends, so the text of the previously shown slot has to be emptied first.
  w->text[0] = 0;
  const s32 s = w->slot;
  add(w->text, sizeof w->text, "スロット"_sj);
  add_num(w->text, sizeof w->text, s + 1);
  if (w->kind[s] == SLOT_EMPTY) {
    add(w->text, sizeof w->text, "　空き"_sj);
  } else if (w->kind[s] == SLOT_DAMAGED) {
    add(w->text, sizeof w->text, "　読めないデータ"_sj);
  } else {
    // The day and the date on a line of their own: on one line with the slot they run past the
    // dialog's box once the date has two digits.
    add(w->text, sizeof w->text, "\n");
    add_num(w->text, sizeof w->text, w->day[s]);
    add(w->text, sizeof w->text, "日目　"_sj);
    add_num(w->text, sizeof w->text, w->month[s]);
    add(w->text, sizeof w->text, "月"_sj);
    add_num(w->text, sizeof w->text, w->mday[s]);
    add(w->text, sizeof w->text, "日"_sj);
  }
}

void end_dialog(MemcrdDrawWork* w) {
  if (w->dialog) killProcess(w->dialog);
  w->dialog = nullptr;
}

// The old dialog is killed before the new one starts, so callers may call this while a dialog is
// still open.
void show(ProcessRecord* self, MemcrdDrawWork* w, const char* text, u16 kind, u16 next) {
  end_dialog(w);
  w->dialog = startH_MsgDialogDraw(self, 0, kind, text, kDepth);
  w->state = next;
}

void classify(MemcrdDrawWork* w, s32 slot) {
  s16 daypart;
  // Checks without applying, so looking through the slots leaves the running game's status store
  // unchanged.
  switch (H_ReadSaveRecord(w->buf, w->size, false)) {
    case SAVE_RECORD_OK:
      // A record that passes the check but yields no date is also listed as damaged, since its
      // line could not be filled in.
      w->kind[slot] = H_SaveRecordDate(w->buf, w->size, &w->day[slot], &daypart, &w->month[slot], &w->mday[slot])
                          ? SLOT_SAVE
                          : SLOT_DAMAGED;
      break;
    case SAVE_RECORD_EMPTY: w->kind[slot] = SLOT_EMPTY; break;
    default: w->kind[slot] = SLOT_DAMAGED; break;
  }
}

void start_load(MemcrdDrawWork* w, s32 slot) {
  // Removes the previous slot's record, so a load that brings in little or nothing cannot be
  // mistaken for that one.
  std::memset(w->buf, 0, w->size);
  mcard_data = w->buf;
  mcrd_size = s32(w->size);
  // Loading numbers the slots from 2, so slot 0 is requested as 2. Saving passes the slot number
  // unchanged in save_mem_crd_num.
  write_mem_crd_num = u16(slot + 2);
  mem_card_mode = 0;
}

ProcWord H_MemcrdDraw(ProcessRecord* self) {
  MemcrdDrawWork* w = work_of(self);
  switch (w->state) {
    case ST_START:
      w->size = H_SaveRecordSize();
      w->buf = static_cast<u8*>(custom_calloc(1, w->size, MEM_CATEGORY_GAME, "h_memcrd_draw", __LINE__));
      // The work is still attached to the process here, and H_MemcrdDrawDell accepts a null
      // buffer.
      if (!w->buf) return PROC_END;
      show(self, w, "メモリーカードを確認しています"_sj, MSGDLG_KIND_MESSAGE, ST_READ_SLOT);
      w->scan = 0;
      break;
    case ST_READ_SLOT:
      start_load(w, w->scan);
      w->state = ST_READING;
      break;
    case ST_READING: {
      s32 r = H_SeqMemcrdLoad();
      if (r == 0) break;
      // Completeness is tested before the contents, so a partly read record counts as damaged
      // without being parsed.
      if (r == 1 && !H_MemCardLoadedWhole()) w->kind[w->scan] = SLOT_DAMAGED;
      else if (r == 1) classify(w, w->scan);
      else if (r == MEMCRD_NO_FILE) w->kind[w->scan] = SLOT_EMPTY;
      else if (r == MEMCRD_DENIED) w->kind[w->scan] = SLOT_DAMAGED;
      else {
        // Any other result concerns more than this slot, so the scan stops and the screen ends
        // after the message.
        show(self, w, "メモリーカードを読めません"_sj, MSGDLG_KIND_PLAIN, ST_MESSAGE_END);
        break;
      }
      w->state = ++w->scan < MEMCRD_SLOTS ? ST_READ_SLOT : ST_LIST;
      break;
    }
    case ST_LIST:
      slot_text(w);
      show(self, w, w->text, MSGDLG_KIND_PLAIN, ST_CHOOSE);
      break;
    case ST_CHOOSE: {
      if (H_SyncMsgDialog(w->dialog)) {
        if (H_GetCurMsgDialog(w->dialog) != 0) {
          end_dialog(w);
          return PROC_END;
        }
        if (w->mode == 1) {
          if (w->kind[w->slot] == SLOT_EMPTY) {
            // An empty slot has nothing to load; going back to the list opens a fresh dialog for
            // the same slot.
            w->state = ST_LIST;
          } else if (w->kind[w->slot] == SLOT_DAMAGED) {
            show(self, w, "このデータは壊れているため読み込めません"_sj, MSGDLG_KIND_PLAIN, ST_MESSAGE_LIST);
          } else {
            end_dialog(w);
            start_load(w, w->slot);
            w->state = ST_LOADING;
          }
        } else {
          // Modes 0 and 2 both come here, and the question is the same whether the slot is empty,
          // used or damaged.
          show(self, w, "このスロットに保存しますか？"_sj, MSGDLG_KIND_YESNO, ST_ASK_SAVE);
        }
        break;
      }
      const u16 rep = padinfo[0].repeat;
      s16 to = w->slot;
      // The choice stops at the first and last slot without wrapping round.
      if ((rep & PAD_UP) && to > 0) --to;
      if ((rep & PAD_DOWN) && to < MEMCRD_SLOTS - 1) ++to;
      if (to != w->slot) {
        w->slot = to;
        slot_text(w);
        // Changes the text of the open dialog, so moving between slots does not restart it.
        H_ChgMsgMsgDialog(w->dialog, w->text, MSGDLG_KIND_PLAIN);
      }
      break;
    }
    case ST_ASK_SAVE:
      if (!H_SyncMsgDialog(w->dialog)) break;
      if (H_GetCurMsgDialog(w->dialog) != 0) {
        w->state = ST_LIST;
        break;
      }
      H_MakeSaveRecord(w->buf);
      // The save sequence works from this buffer over several calls, so it must stay allocated and
      // unchanged until ST_SAVING gets a result.
      mcard_data = w->buf;
      mcrd_size = s32(w->size);
      save_mem_crd_num = u16(w->slot);
      mem_card_mode = 0;
      show(self, w, "保存しています"_sj, MSGDLG_KIND_MESSAGE, ST_SAVING);
      break;
    case ST_SAVING: {
      s32 r = H_SeqMemcrdSave();
      if (r == 0) break;
      if (r == 1) {
        if (w->mode == 2) SaveManagerSaveEndFlg = 1;
        // The buffer still holds the record just written, so the slot's kind and date are updated
        // without reading the card again.
        classify(w, w->slot);
        show(self, w, "保存しました"_sj, MSGDLG_KIND_PLAIN, ST_MESSAGE_END);
      } else {
        show(self, w, "保存できませんでした"_sj, MSGDLG_KIND_PLAIN, ST_MESSAGE_LIST);
      }
      break;
    }
    case ST_LOADING: {
      s32 r = H_SeqMemcrdLoad();
      if (r == 0) break;
      // The order matters: the record is applied only after the load has finished and is complete,
      // and H_ReadSaveRecord changes the status store only if its own check passes.
      if (r == 1 && H_MemCardLoadedWhole() && H_ReadSaveRecord(w->buf, w->size, true) == SAVE_RECORD_OK)
        show(self, w, "ロードしました"_sj, MSGDLG_KIND_PLAIN, ST_MESSAGE_END);
      else if (r == 1 || r == MEMCRD_DENIED)
        show(self, w, "このデータは壊れているため読み込めません"_sj, MSGDLG_KIND_PLAIN, ST_MESSAGE_LIST);
      else
        show(self, w, "メモリーカードを読めません"_sj, MSGDLG_KIND_PLAIN, ST_MESSAGE_LIST);
      break;
    }
    case ST_MESSAGE_LIST:
      // The message dialog is left open here; ST_LIST replaces it through show().
      if (H_SyncMsgDialog(w->dialog)) w->state = ST_LIST;
      break;
    case ST_MESSAGE_END:
      if (!H_SyncMsgDialog(w->dialog)) break;
      end_dialog(w);
      return PROC_END;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void H_MemcrdDrawDell(ProcessRecord* self) {
  MemcrdDrawWork* w = work_of(self);
  if (!w) return;
  // A sequence cut off mid-way must not write into the freed buffer later.
  if (mcard_data == w->buf) H_ResetMemCard();
  if (w->buf) custom_free(w->buf);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* _startH_MemcrdDraw(ProcessRecord* parent, s32 mode) {
  auto* w = static_cast<MemcrdDrawWork*>(custom_calloc(1, sizeof(MemcrdDrawWork), MEM_CATEGORY_GAME, "h_memcrd_draw", __LINE__));
  if (!w) return nullptr;
  w->mode = mode;
  ProcessRecord* p = regProcess__(parent, 2113, "H_MemcrdDraw", H_MemcrdDraw, H_MemcrdDrawDell, w);
  // Without a process there is no H_MemcrdDrawDell call to free the work, so it is freed here.
  // Once registered, the process owns it.
  if (!p) custom_free(w);
  return p;
}
