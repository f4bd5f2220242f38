// Event item use: the dungeon item screen, then the objects in front of the player cycled with the
// chosen item shown over the current one; circle uses it on an object that accepts it (event 7).
#include <cstring>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_check.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"
#include "items/h_item.h"
#include "items/pending.h"
#include "state/st_dngobj.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"

namespace {

// node points into a ring, so prev and next can be followed without an end; itemIndex -1 means
// that nothing is chosen.
struct UseItemWork {
  s32 state;
  ProcessRecord* screen;
  ProcessRecord* itemShow;
  CheckupNode* node;
  s32 cursor[4];
  s32 accepted;
  s16 itemType, itemIndex;
};

UseItemWork* work(ProcessRecord* p) { return p ? static_cast<UseItemWork*>(p->data) : nullptr; }

// Counts round the ring until it is back at the start; a null link or 100 nodes also end the loop.
s32 count(const CheckupNode* n) {
  if (!n) return 0;
  s32 c = 1;
  for (const CheckupNode* p = n->next; p && p != n && c < 100; p = p->next) ++c;
  return c;
}

// Must follow each change of node: it refreshes both the cursor box and whether the object takes
// the item. An entry of 0xFFFF matches nothing, not even an item id of 0xFFFF.
void judge(UseItemWork* w) {
  DngObjectInfo e{};
  k_getCheckupObjectTable(&e, w->node->id);
  const u16 item = M_DngItemUse_GetItemId(w->itemType, w->itemIndex);
  w->accepted = 0;
  for (u16 a : e.item) w->accepted |= a != 0xFFFF && a == item;
  k_checkupCursor(w->cursor, w->node->id);
}

ProcWord item(ProcessRecord* self) {
  UseItemWork* w = work(self);
  if (!w) return PROC_END;
  const u16 pressed = padinfo[0].pressed;
  switch (w->state) {
    case 0:
      w->screen = startH_DmgItemScreen(self);
      w->state = 1;
      break;
    case 1: {
      // The choice is read only after the screen's process has gone, so k_itemSetSelectedItem must
      // have stored it by then; otherwise the use ends here.
      if (w->screen && existProcess(w->screen)) break;
      w->screen = nullptr;
      if (w->itemIndex == s16(0xFFFF) || !w->node) {
        w->state = 3;
        break;
      }
      judge(w);
      const ObjDtlRect box = k_cursorRect(w->cursor);
      w->itemShow = startM_DngItemUseDraw2(nullptr, M_DngItemUse_GetItemId(w->itemType, w->itemIndex), &box,
                                           w->accepted, count(w->node) > 1 ? 1 : 0);
      w->state = 2;
      break;
    }
    case 2:
      if (pressed & (0x0008 | 0x2000)) {
        if (count(w->node) > 1) {
          w->node = w->node->prev;
          judge(w);
          const ObjDtlRect box = k_cursorRect(w->cursor);
          updateM_DngItemUseDraw2(w->itemShow, &box, w->accepted);
        }
      } else if (pressed & (0x0004 | 0x8000)) {
        if (count(w->node) > 1) {
          w->node = w->node->next;
          judge(w);
          const ObjDtlRect box = k_cursorRect(w->cursor);
          updateM_DngItemUseDraw2(w->itemShow, &box, w->accepted);
        }
      } else if (pressed & 0x0020) {
        // An object that does not take the item leaves the display up and the cycling running.
        if (!w->accepted) break;
        if (w->itemShow) killProcess(w->itemShow);
        w->itemShow = nullptr;
        CheckupEvent& e = k_getDngWk()->event;
        // The old event is replaced whole except for abort, which is read into the new value
        // before the assignment.
        e = CheckupEvent{7, 0, 0, 0, 0, 0, 0, 0, e.abort};
        DngObjEntry* entry = k_searchDngObject_fromcbufid(u16(w->node->id));
        if (entry && entry->first) {
          e.modelId = k_dffGetId(entry->first);
          const auto* usr = static_cast<const s32*>(k_dffGetUsrData(entry->first));
          e.userNo = usr ? usr[0] : 0;
        }
        // Type in the low half, index in the high: type 2, index 5 give 0x00050002. The u16 casts
        // keep a negative type from spreading into the index.
        e.item = s32(u32(u16(w->itemType)) | u32(u16(w->itemIndex)) << 16);
        h_req_pad_act(20, 100, 20, 0);
        w->state = 3;
      } else if (pressed & 0x0040) {
        if (w->itemShow) killProcess(w->itemShow);
        w->itemShow = nullptr;
        w->itemIndex = s16(0xFFFF);
        w->state = 3;
      }
      break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void itemDell(ProcessRecord* self) {
  UseItemWork* w = work(self);
  if (!w) return;
  H_ChgFlickerCmdIconDraw(k_getDngWk()->cmdIcon, 2, 0);
  if (w->itemShow && existProcess(w->itemShow)) killProcess(w->itemShow);
  // Cycling may have left this on another node than the one the list was created with.
  deleteCheckupList(w->node);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_createUseEventItem(ProcessRecord* parent) {
  auto* w = static_cast<UseItemWork*>(custom_calloc(1, sizeof(UseItemWork), MEM_CATEGORY_GAME, "k_item", __LINE__));
  if (!w) return nullptr;
  u16 l = 0, x = 0, y = 0;
  k_frameGetRelativePos(k_getDngWk()->frameCtl, 0, 1, &l, &x, &y);
  w->node = createCheckupList(l, x, y);
  // The zeroed work would otherwise read as a choice of index 0 when the screen closes without
  // one.
  w->itemIndex = s16(0xFFFF);
  ProcessRecord* p = regProcess__(parent, 10, "use item", item, itemDell, w);
  if (!p) {
    deleteCheckupList(w->node);
    custom_free(w);
    return nullptr;
  }
  H_ChgFlickerCmdIconDraw(k_getDngWk()->cmdIcon, 2, 1);
  return p;
}

void k_itemSetSelectedItem(ProcessRecord* parent, u16 type, u16 index) {
  // The process function is compared because the data of another kind of process must not be
  // written as a UseItemWork.
  if (UseItemWork* w = work(parent); w && parent->proc == item) {
    w->itemType = s16(type);
    w->itemIndex = s16(index);
  }
}
