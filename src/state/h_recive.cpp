// The delivery receive screen and the letter viewer.
#include "state/h_recive.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwtexture.h"
#include "items/pending.h"
#include "platform/text/sjis.h"
#include "state/screen_proc.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

// Shows the pending deliveries as rows, opens them one by one and hands their items over.
// H_MyHouseRecive builds the rows from the receive buffer, then loops: input picks a row, its
// letter runs as a child process, its items go to the get-item buffer, and show_rows redraws. Rows
// keep a source number, and list_of finds the entry in the store each time. In an entry's used
// word, bit 1 stands for items and bit 4 for a letter. H_ReviceLatterDraw loads one letter
// picture, grows it from the row to the full screen and fades it out on a press.
const char* const NameList[10] = {
    "中東の石油王"_sj, "合衆国大統領"_sj, "日本国首相"_sj,     "薔薇十字財団"_sj,   "恵まれない少女"_sj,
    "黒髪の未亡人"_sj, "大英博物館"_sj,   "蒼き瞳の皇太子"_sj, "超常現象研究家"_sj, "新宿の魔女"_sj,
};

namespace {

constexpr u32 RECIVE_PRIORITY = 2113;
constexpr s32 ROOM_GROUP = 5;
// Two columns of five, filled downwards. At most nine rows exist, three lists and six packages, so
// the tenth place serves the cursor alone when there are no rows.
const f32 kPos[10][2] = {{62, 59},  {62, 129},  {62, 199},  {62, 269},  {62, 339},
                         {264, 59}, {264, 129}, {264, 199}, {264, 269}, {243, 315}};

struct PlaceRow {
  s32 group, picture;
  f32 depth, x, y;
};
const PlaceRow h_myhouse_blbrd[] = {{5, 67, 288.0f, 44.0f, 41.0f}, {-1, 0, 0, 0, 0}};

// The flag word, items and letter number of a source.
ReciveEntry* list_of(s16 source) {
  // For the three lists the result is the first entry, and the caller may step on through
  // ST_RECIVE_ENTRIES of them; a package is one entry. Other numbers give null.
  ReciveData* d = St_GetReciveBuffPtr();
  switch (source) {
    case -1: return d->zudi;
    case -2: return d->list2;
    case -3: return d->gild;
    default: return source >= 0 && source < ST_RECIVE_PACKAGES ? &d->master[source] : nullptr;
  }
}

s16 master_picture(const ReciveEntry& m) {
  const s16 sender = s16(m.pack[0] < 10 ? m.pack[0] : 0);
  const bool both = (m.used & 1) && (m.used & 4);
  // Six pictures a sender. Sender 2 with just items or just a letter gives 7 + 12 + 2 = 21, with
  // both 23; show_rows adds 1 once the row is opened.
  return s16(7 + 6 * sender + (both ? 4 : 2));
}

void show_rows(ProcessRecord* self, ReciveWork* w) {
  for (s32 i = 0; i < w->count; ++i) {
    ReciveRow& r = w->rows[i];
    // All rows are rebuilt on each call, because an opened row changes its picture. The old sprite
    // and text have to go first, or their pointers would be lost.
    H_DestroyBlbrd(r.sprite);
    if (r.text) killProcess(r.text);
    const f32 x = kPos[i][0], y = kPos[i][1];
    r.sprite = H_CreateBlbrd(ROOM_GROUP, r.picture + (r.opened ? 1 : 0), x, y, BLBRD_PLAY_LOOP, 287.0f);
    char label[64];
    if (r.source == -1) std::snprintf(label, sizeof label, "%s", static_cast<const char*>("送信者＠改行ＪＡＤＥ"_sj));
    else if (r.source == -2) std::snprintf(label, sizeof label, "%s", static_cast<const char*>("送信者＠改行購買部"_sj));
    else if (r.source == -3) std::snprintf(label, sizeof label, "%s", static_cast<const char*>("送信者＠改行zazuza"_sj));
    else std::snprintf(label, sizeof label, "送信者＠改行%s"_sj, NameList[list_of(r.source)->pack[0] % 10]);
    r.text = S_CHRFNT_SjisPrint(self, 0, 0xFFFFFFFFu, "%s", label, x + 86.0f, y + 14.0f, 0.0f, 287.0f, 1.0f);
  }
  if (!w->cursor)
    w->cursor = H_CreateBlbrd(ROOM_GROUP, 70, kPos[w->cur][0], kPos[w->cur][1], BLBRD_PLAY_LOOP, 286.0f);
  w->state = 2;
}

void input(ReciveWork* w) {
  const u16 trg = padinfo[0].pressed, rep = padinfo[0].repeat;
  // The one way out: the screen ends when nothing is pending, and no button closes it earlier.
  if (H_GetNumRevice() == 0) {
    w->state = 9;
    return;
  }
  const s16 n = w->count;
  s16 c = w->cur;
  if (trg & PAD_CIRCLE) {
    if (c < n && !w->rows[c].opened) {
      ReqSe(62);
      w->rows[c].opened = 1;
      w->state = 3;
      return;
    }
  } else if (rep & PAD_UP) {
    if (!(c == 0 || c == 5 || (c >= 5 && c >= n))) --c;
  } else if (rep & PAD_DOWN) {
    // Down stops at the foot of a column and at the last row: with n = 7, row 6 steps to 7 and is
    // put back to 6.
    if (c != 4 && c != 9) {
      ++c;
      if (c > n - 1) c = s16(n - 1);
    }
  } else if (rep & PAD_LEFT) {
    if (c >= 5) {
      c = s16(c - 5);
      if (c > n - 1) c = s16(n - 1);
    }
  } else if (rep & PAD_RIGHT) {
    // Right needs a second column. With n = 7, row 3 aims at 8 and lands on 6, the last row.
    if (c < 5 && n - 1 >= 5) {
      c = s16(c + 5);
      if (c > n - 1) c = s16(n - 1);
    }
  }
  // With no rows the clamps above can give -1, which must not index kPos.
  if (c < 0) c = 0;
  w->cur = c;
  if (w->cursor) {
    w->cursor->x = kPos[c][0];
    w->cursor->y = kPos[c][1];
  }
}

// Hands the items of the row's source to the get-item buffer; true when there were any.
bool hand_over(s16 source) {
  ReciveEntry* e = list_of(source);
  if (!e || !(e->used & 1)) return false;
  if (source < 0) {
    // A list counts as pending through its first entry, yet all its entries in use are handed over
    // here. 0xFFFF marks an empty item, so writing it back keeps an item from being given twice.
    for (s32 i = 0; i < ST_RECIVE_ENTRIES; ++i) {
      if (e[i].item[0] != 0xFFFF && e[i].used) SetGetItemBuff(e[i].item[0], e[i].num[0]);
      e[i].item[0] = 0xFFFF;
    }
    for (s32 i = 0; i < ST_RECIVE_ENTRIES; ++i) e[i].used = 0;
  } else {
    for (u16& item : e->item) {
      if (item != 0xFFFF) SetGetItemBuff(item, 1);
      item = 0xFFFF;
    }
    e->used = u16(e->used & ~1u);
  }
  return true;
}

}  // namespace

s32 H_GetNumRevice() {
  const ReciveData* d = St_GetReciveBuffPtr();
  s32 n = 0;
  n += d->zudi[0].used != 0;
  n += d->list2[0].used != 0;
  n += d->gild[0].used != 0;
  for (const ReciveEntry& m : d->master) n += m.used != 0;
  return n;
}

ProcessRecord* startH_MyHouseRecive(ProcessRecord* parent) {
  return startScreenProcess<ReciveWork>(parent, RECIVE_PRIORITY, "H_MyHouseRecive", H_MyHouseRecive,
                                        H_MyHouseReciveDell, "h_recive", __LINE__);
}

intptr_t H_MyHouseRecive(ProcessRecord* self) {
  auto* w = static_cast<ReciveWork*>(self->data);
  switch (w->state) {
    case 0: {
      _H_SetupBlbrdFile(ROOM_GROUP, "h_recive", __LINE__);
      _H_SetupBlbrdFile(24, "h_recive", __LINE__);
      for (ReciveRow& r : w->rows) r.opened = r.present = 0;
      const ReciveData* d = St_GetReciveBuffPtr();
      w->count = 0;
      auto add = [&](s16 source, s16 picture) {
        ReciveRow& r = w->rows[w->count++];
        r.source = source;
        r.picture = picture;
        r.present = 1;
      };
      if (d->zudi[0].used) add(-1, 3);
      if (d->list2[0].used) add(-2, 1);
      if (d->gild[0].used) add(-3, 5);
      for (s16 i = 0; i < ST_RECIVE_PACKAGES; ++i)
        if (d->master[i].used) add(i, master_picture(d->master[i]));
      w->cur = w->count ? 0 : 9;
      w->state = 1;
      break;
    }
    case 1:
      if (H_ChkSetupEndBlbrd(ROOM_GROUP) != 1 || H_ChkSetupEndBlbrd(24) != 1) break;
      for (s32 i = 0; h_myhouse_blbrd[i].group >= 0; ++i) {
        const PlaceRow& r = h_myhouse_blbrd[i];
        w->frame[i] = H_CreateBlbrd(r.group, r.picture, r.x, r.y, BLBRD_PLAY_LOOP, r.depth);
      }
      show_rows(self, w);
      break;
    case 2: input(w); break;
    case 3: {
      ReciveRow& r = w->rows[w->cur];
      ReciveEntry* e = list_of(r.source);
      const bool letter = e && (e->used & 4);
      // The letter bit goes before the viewer starts; a row without a letter passes straight
      // through state 4 with a null child.
      if (e) e->used = u16(e->used & ~4u);
      const s16 number = e ? s16(e->pack[2]) : 0;
      w->child = letter ? startH_ReviceLatterDraw(self, number, kPos[w->cur][0], kPos[w->cur][1]) : nullptr;
      w->state = 4;
      break;
    }
    case 4:
      if (w->child && getProcessStat(w->child) != PROC_STATE_ENDING) break;
      w->child = nullptr;
      w->state = 5;
      break;
    case 5: {
      const s16 source = w->rows[w->cur].source;
      // The items are in the buffer before the item screen starts; without items there is no
      // screen and state 6 passes at once.
      w->child = hand_over(source) ? _startH_ItemGetDraw(self, 0) : nullptr;
      // An opened source is no longer pending, whatever its flag word held: a word with bits beside
      // those of the letter and the items (a damaged save) stayed pending, and the screen, which
      // ends only when nothing is pending, could not be left.
      if (ReciveEntry* e = list_of(source)) e->used = 0;
      w->state = 6;
      break;
    }
    case 6:
      if (w->child && getProcessStat(w->child) != PROC_STATE_ENDING) break;
      w->child = nullptr;
      show_rows(self, w);
      break;
    case 9: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_MyHouseReciveDell(ProcessRecord* self) {
  auto* w = static_cast<ReciveWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite* s : w->frame) H_DestroyBlbrd(s);
  for (ReciveRow& r : w->rows) H_DestroyBlbrd(r.sprite);
  H_DestroyBlbrd(w->cursor);
  if (w->state != 0) {
    _H_ReleaseBlbrdFile(24, "h_recive", __LINE__);
    _H_ReleaseBlbrdFile(ROOM_GROUP, "h_recive", __LINE__);
  }
  custom_free(w);
  self->data = nullptr;
}

// ---- letter viewer ----

ProcessRecord* startH_ReviceLatterDraw(ProcessRecord* parent, s16 letter, f32 x, f32 y) {
  LatterWork* w = nullptr;
  ProcessRecord* p = startScreenProcess(parent, RECIVE_PRIORITY, "H_ReviceLatterDraw", H_ReviceLatterDraw,
                                        H_ReviceLatterDrawDell, "h_recive", __LINE__, &w);
  if (!p) return nullptr;
  w->letter = letter;
  w->x0 = x + 30.0f;
  w->y0 = y + 20.0f;
  return p;
}

namespace {

void set_state(RwInt32 state, uintptr_t value) { RwRenderStateSet(state, reinterpret_cast<void*>(value)); }

void quad(LatterWork* w, f32 left, f32 top, f32 right, f32 bottom) {
  // Corner order for a triangle strip: top left, top right, bottom left, bottom right, the same as
  // uv in state 1.
  const f32 xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
  for (s32 i = 0; i < 4; ++i) {
    w->v[i].x = xs[i];
    w->v[i].y = ys[i];
    w->v[i].a = w->a;
  }
}

void draw_letter(LatterWork* w) {
  // Without a texture nothing is drawn, but the states run on and a press still closes the viewer.
  if (!w->texture) return;
  set_state(rwRENDERSTATETEXTURERASTER, uintptr_t(RwTextureGetRaster(w->texture)));
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->v, 4);
}

}  // namespace

intptr_t H_ReviceLatterDraw(ProcessRecord* self) {
  auto* w = static_cast<LatterWork*>(self->data);
  set_state(rwRENDERSTATEZTESTENABLE, 1);
  set_state(rwRENDERSTATESHADEMODE, rwSHADEMODEGOURAUD);
  set_state(rwRENDERSTATEZWRITEENABLE, 1);
  set_state(rwRENDERSTATESRCBLEND, rwBLENDSRCALPHA);
  set_state(rwRENDERSTATEDESTBLEND, 9);
  char path[40];
  switch (w->state) {
    case 0:
      // The remainder keeps the number to three digits, so the path fits its buffer: letter 7
      // gives LE007.
      std::snprintf(path, sizeof path, "BLBRD/LETTER/LE%03d.TMX", unsigned(u16(w->letter)) % 1000u);
      w->disc = H_ReqCDvdRead(path, 0);
      w->r = w->g = w->b = w->a = 255;
      w->frame = 0;
      w->state = 1;
      break;
    case 1: {
      if (!w->disc || !H_ReqCdvdReadSync(w->disc)) break;
      std::snprintf(path, sizeof path, "BLBRD/LETTER/LE%03d", unsigned(u16(w->letter)) % 1000u);
      w->texture = RwTextureRead(path, nullptr);
      H_CDvdFree(w->disc);
      w->disc = nullptr;
      const f32 z = RwIm2DGetNearScreenZ() - 279.0f;
      const f32 rz = 1.0f / RwCameraGetNearClipPlane(CameraA);
      const f32 uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (s32 i = 0; i < 4; ++i) {
        RwIm2DVertex& v = w->v[i];
        v = RwIm2DVertex{};
        // All four corners start on one point, so the letter has no size until state 2 spreads
        // them.
        v.x = w->x0;
        v.y = w->y0;
        v.z = z;
        v.recipZ = rz;
        v.u = uv[i][0];
        v.v = uv[i][1];
        v.r = w->r, v.g = w->g, v.b = w->b, v.a = w->a;
      }
      w->state = 2;
      break;
    }
    case 2:
      // Each edge moves in a straight line for 30 calls. From x0 = 92, call 15 has left 46 and
      // right 92 + 420 / 2 = 302; call 30 fills 0 to 512 exactly. Buttons count only after that.
      if (w->frame < 30) {
        const f32 t = f32(++w->frame);
        quad(w, w->x0 - w->x0 * t / 30.0f, w->y0 - w->y0 * t / 30.0f, w->x0 + (512.0f - w->x0) * t / 30.0f,
             w->y0 + (512.0f - w->y0) * t / 30.0f);
      } else if (padinfo[0].pressed & (PAD_CIRCLE | PAD_CROSS)) {
        w->state = 3;
      }
      draw_letter(w);
      break;
    case 3:
      // Going straight to 0 from below 20 keeps the u8 from wrapping: 25, 15, 0. The test for 0
      // below needs the exact value.
      w->a = w->a < 20 ? 0 : u8(w->a - 10);
      quad(w, 0.0f, 0.0f, 512.0f, 512.0f);
      draw_letter(w);
      // Letter 7 brings an item message and sets flag 3312 before the viewer ends.
      if (w->a == 0) w->state = w->letter == 7 ? 5 : 4;
      break;
    case 4: return PROC_END;
    case 5:
      w->dialog = startH_MsgDialogDraw(self, 0, 0,
                                       "＠改行コレクション品　＠改行＠改行『Ｌｏｖｅ．．．』＠改行＠改行を入手しました。"_sj,
                                       279.0f);
      SetGameFlag(3312, "h_recive", __LINE__);
      w->state = 6;
      break;
    case 6:
      if (!w->dialog || H_SyncMsgDialog(w->dialog)) {
        if (w->dialog) killProcess(w->dialog);
        w->dialog = nullptr;
        w->state = 4;
      }
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_ReviceLatterDrawDell(ProcessRecord* self) {
  auto* w = static_cast<LatterWork*>(self->data);
  if (!w) return;
  if (w->disc) H_CDvdFree(w->disc);
  if (w->texture) RwTextureDestroy(w->texture);
  custom_free(w);
  self->data = nullptr;
}
