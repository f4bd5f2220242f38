// The alchemy result dialog of the house item screen: names what was made and where it was put, and
// ends itself when the player confirms.
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "items/h_item.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

namespace {

struct AlcDlgWork {
  s16 state;
  s16 place;
  u16 item;
  BlbrdSprite* frame;
  BlbrdSprite* button;
  ProcessRecord* text[3];
};

constexpr u32 INK = 0xFF241C56u;

ProcWord H_AlcDlgDisp(ProcessRecord* self) {
  auto* w = static_cast<AlcDlgWork*>(self->data);
  if (w->state == 0) {
    w->frame = H_CreateBlbrd(4, 127, 6, 12, BLBRD_PLAY_LOOP, 129);
    w->button = H_CreateBlbrd(0, 0, 219, 62, BLBRD_PLAY_LOOP, 128);
    // A place outside the category names (a result of a damaged table) is named as the bag.
    const s16 place = w->place >= 1 && w->place < 20 ? w->place : 1;
    w->text[0] = S_CHRFNT_SjisPrint(nullptr, 0, INK, "%s　を調合！"_sj, GetItemName(w->item), 27.0f, 22.0f, 0.0f, 128.0f, 1.0f);
    w->text[1] = S_CHRFNT_SjisPrint(nullptr, 0, INK, "%s", h_msg_cat_list[place], 23.0f, 42.0f, 0.0f, 128.0f, 1.0f);
    w->text[2] = S_CHRFNT_SjisPrint(nullptr, 0, INK, "に格納しました"_sj, 27.0f, 62.0f, 0.0f, 128.0f, 1.0f);
    w->state = 1;
    return PROC_CONTINUE;
  }
  if (padinfo[0].pressed & (PAD_CIRCLE | PAD_CROSS | PAD_SQUARE)) {
    ReqSe(1);
    return PROC_END;
  }
  return PROC_CONTINUE;
}

void H_AlcDlgDispDell(ProcessRecord* self) {
  auto* w = static_cast<AlcDlgWork*>(self->data);
  if (!w) return;
  H_DestroyBlbrd(w->frame);
  H_DestroyBlbrd(w->button);
  for (ProcessRecord* t : w->text)
    if (t && existProcess(t)) killProcess(t);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startH_AlcDlgDisp(ProcessRecord* parent, s16 place, u16 item) {
  auto* w = static_cast<AlcDlgWork*>(custom_calloc(1, sizeof(AlcDlgWork), MEM_CATEGORY_GAME, "h_alcdlg.c", __LINE__));
  if (!w) return nullptr;
  w->place = place;
  w->item = item;
  ProcessRecord* p = regProcess__(parent, 2113, "H_AlcDlgDisp", H_AlcDlgDisp, H_AlcDlgDispDell, w);
  if (!p) custom_free(w);
  return p;
}
