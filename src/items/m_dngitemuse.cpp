// Using an item on something in the dungeon: the chooser ("M_DngItemUseDraw") between the event items
// and the carried items with its help strip along the bottom edge, and the item-use display
// ("M_DngItemUseDraw2") that frames the current target and shows the item's name, green when it fits
// and red with a refusal mark when it does not.
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "items/h_item.h"
#include "items/h_shops.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/pending.h"
#include "ui2d/s_chrfnt.h"

// Lets the player pick an item and shows how it suits a target, with separate processes that talk
// through flags in their work blocks. The chooser opens one of two lists, swaps them on request
// and drives a help strip by writing its state; its result waits in state 4 until
// syncM_DngItemUseDraw collects it. The display builds an object cursor, waits for it, then fades
// in its frame and name; new targets are parked as pending and applied once the entrance is over.
// A small test process drives the display with random targets.
const DngItemUseHelpRow DngItemUseHelpRows[12] = {
    {6, 45, 130, 6, 406},   {6, 49, 120, 80, 414},  {0, 0, 120, 204, 414}, {6, 50, 120, 222, 413},
    {0, 5, 120, 264, 414},  {6, 51, 120, 281, 413}, {0, 7, 120, 321, 414}, {6, 53, 120, 341, 413},
    {0, 19, 110, 204, 414}, {0, 24, 110, 264, 414}, {0, 15, 110, 321, 414}, {6, 52, 120, 341, 413},
};

// Turns the kind and index reported by the chooser into an item id. An index of -1, an unknown
// kind or one past the end gives ST_NONE.
u16 M_DngItemUse_GetItemId(s32 kind, s32 index) {
  if (kind == 0 && index >= 0 && index < EVITEM_COUNT) return u16(ITEM_EVENT_FIRST + index);
  if (kind == 1 && index >= 0 && index < ST_ITEM_SLOTS) return St_GetItemId(index);
  return ST_NONE;
}

namespace {

void alpha(BlbrdSprite* s, s32 a) {
  if (!s) return;
  for (auto& c : s->fade) c.a = u8(a < 0 ? 0 : a > 255 ? 255 : a);
}
bool alive(ProcessRecord* p) { return p && existProcess(p); }
// Clears the caller's handle as well, so a second call does nothing.
void end_proc(ProcessRecord*& p) {
  if (alive(p)) killProcess(p);
  p = nullptr;
}

// ---- the help strip ----

ProcWord M_DngItemUseHelp(ProcessRecord* self) {
  auto* h = static_cast<DngItemUseHelpWork*>(self->data);
  // The label swap's fade of 10 frames.
  if (h->fadeLeft > 0) {
    --h->fadeLeft;
    // With 9 steps left the alpha is 26, and with 0 left it is 255.
    alpha(h->sprite[h->fadeRow], 255 - 255 * h->fadeLeft / 10);
  }
  switch (h->state) {
    case 0:
      _H_SetupBlbrdFile(0, "m_dngitemuse.c", __LINE__);
      _H_SetupBlbrdFile(6, "m_dngitemuse.c", __LINE__);
      h->groups = 1;
      h->state = 1;
      break;
    case 1:
      // Both groups must be ready before any sprite is made, so the strip stays here until then.
      if (H_ChkSetupEndBlbrd(0) != 1 || H_ChkSetupEndBlbrd(6) != 1) break;
      for (s32 i = 0; i < 12; ++i) {
        const DngItemUseHelpRow& r = DngItemUseHelpRows[i];
        // Each sprite starts 60 below its table position, so the strip can rise from the bottom
        // edge later.
        h->sprite[i] = H_CreateBlbrd(r.group, r.anim, r.x, r.y + 60, BLBRD_PLAY_FROZEN, r.depth);
        // Rows 0 to 6 are the fixed strip. Rows 7 and 11 are two labels on the same spot, and 8 to
        // 10 are overlays for key presses.
        if (i >= 7) alpha(h->sprite[i], 0);
      }
      // Only the label that goes with the list opened first is made visible.
      alpha(h->sprite[h->kind == 0 ? 7 : 11], 255);
      h->shown = 0;
      h->state = 3;
      break;
    case 2:
      // gliding separates the tick that starts the moves from the ticks that wait for them.
      if (!h->gliding) {
        for (s32 i = 0; i < 12; ++i) {
          const DngItemUseHelpRow& r = DngItemUseHelpRows[i];
          // Just the last handle is kept. All twelve moves start together with the same duration,
          // so the last one stands for the rest.
          h->glide = startM_MoveBlbrd(self, h->sprite[i], r.x, r.y + (h->shown ? 0 : 60), 0.4f);
        }
        h->gliding = 1;
      } else if (!alive(h->glide)) {
        h->gliding = 0;
        h->state = 3;
      }
      break;
    case 3:
      if (h->shown) {
        const u16 prs = padinfo[0].pressed;
        const u16 keys[3] = {PAD_CIRCLE, PAD_SELECT, PAD_R1};
        // CIRCLE, SELECT and R1 go with rows 8, 9 and 10. The overlay is made opaque and set back
        // to its first frame, so each press plays it anew.
        for (s32 k = 0; k < 3; ++k)
          if ((prs & keys[k]) && h->sprite[8 + k]) {
            alpha(h->sprite[8 + k], 255);
            H_Set1StFrameBlbrd(h->sprite[8 + k]);
            h->sprite[8 + k]->playMode = BLBRD_PLAY_HOLD;
          }
      }
      break;
    case 4:
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_DngItemUseHelpDel(ProcessRecord* self) {
  auto* h = static_cast<DngItemUseHelpWork*>(self->data);
  if (!h) return;
  for (auto* s : h->sprite) H_DestroyBlbrd(s);
  if (h->groups) {
    _H_ReleaseBlbrdFile(0, "m_dngitemuse.c", __LINE__);
    _H_ReleaseBlbrdFile(6, "m_dngitemuse.c", __LINE__);
  }
  custom_free(h);
  self->data = nullptr;
}

// Returns null for a dead process or one running another procedure, so callers can test the result
// instead of the handle.
DngItemUseHelpWork* help_of(ProcessRecord* p) {
  return alive(p) && p->proc == M_DngItemUseHelp ? static_cast<DngItemUseHelpWork*>(p->data) : nullptr;
}

ProcessRecord* start_help(ProcessRecord* parent, s32 kind) {
  auto* h = static_cast<DngItemUseHelpWork*>(custom_calloc(1, sizeof(DngItemUseHelpWork), MEM_CATEGORY_GAME, "m_dngitemuse.c", __LINE__));
  if (!h) return nullptr;
  // Set before the process first runs, because the strip picks its first label from it.
  h->kind = s16(kind);
  ProcessRecord* p = regProcess__(parent, 2113, "M_DngItemUseHelp", M_DngItemUseHelp, M_DngItemUseHelpDel, h);
  if (!p) custom_free(h);
  return p;
}

// ---- the chooser ----

ProcessRecord* open_list(ProcessRecord* self, s32 kind) {
  if (kind == 0) return startM_DngEvItemUseScreen(self);
  if (kind == 1) return startH_DngItemUseScreen(self);
  // Only kinds 0 and 1 have a list.
  VOST_ASSERT_FAIL();
  return nullptr;
}

ProcWord M_DngItemUseDraw(ProcessRecord* self) {
  auto* w = static_cast<DngItemUseWork*>(self->data);
  // Looked up again on each run, since the strip is a process of its own and its work goes away
  // with it.
  DngItemUseHelpWork* h = help_of(w->help);
  switch (w->state) {
    case 0:
      w->kind = s16(w->firstKind);
      (w->kind == 0 ? w->evScreen : w->itemScreen) = open_list(self, w->kind);
      w->help = start_help(self, w->kind);
      if (!w->help) VOST_ASSERT_FAIL();
      w->state = 1;
      break;
    case 1:
      // State 3 of the strip means it is built and at rest. Setting shown and then state 2 makes
      // it glide up, and the chooser starts polling the list.
      if (h && h->state == 3) h->shown = 1, h->state = 2, w->state = 2;
      break;
    case 2: {
      s16 result = -1;
      // The result is -1 or an index when the list is finished; anything lower asks for the other
      // list.
      const s32 got = w->kind == 0 ? syncM_DngEvItemUseScreen(w->evScreen, &result) : SyncH_DngItemUseScreen(w->itemScreen, &result);
      if (!got) break;
      if (w->kind == 0) w->evScreen = nullptr;
      else w->itemScreen = nullptr;
      if (result >= -1) {
        w->index = result;
        // Sends the strip back down; state 3 below waits for that glide.
        if (h) h->shown = 0, h->state = 2;
        w->state = 3;
      } else {
        // The other list.
        w->kind = s16(w->kind == 0 ? 1 : 0);
        (w->kind == 0 ? w->evScreen : w->itemScreen) = open_list(self, w->kind);
        if (h) {
          // The label at full alpha is the one on show. It is hidden at once and the strip fades
          // the other in over it: coming from the carried items, row 11 goes and row 7 appears.
          const bool carriedShown = h->sprite[11] && h->sprite[11]->fade[0].a == 255;
          alpha(h->sprite[carriedShown ? 11 : 7], 0);
          h->fadeRow = carriedShown ? 7 : 11;
          h->fadeLeft = 10;
        }
      }
      break;
    }
    case 3:
      // State 4 is the finished mark that syncM_DngItemUseDraw looks for; a strip that is already
      // gone counts as down.
      if (!h || h->state == 3) w->state = 4;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_DngItemUseDrawDel(ProcessRecord* self) {
  auto* w = static_cast<DngItemUseWork*>(self->data);
  if (!w) return;
  // Matches the H_ItemScreenHud(1) made at the start, however the chooser ends.
  H_ItemScreenHud(0);
  custom_free(w);
  self->data = nullptr;
}

DngItemUseWork* chooser_of(ProcessRecord* p) {
  return alive(p) && p->proc == M_DngItemUseDraw ? static_cast<DngItemUseWork*>(p->data) : nullptr;
}

// ---- the item-use display ----

const char* name_of(u16 item) {
  const char* n = GetItemName(item);
  return n ? n : "";
}

// The sprite pointers are cleared because M_DngItemUseDraw2Del goes over the same array and would
// otherwise destroy them twice. The text effect ends before the canvas it was given.
void destroy_display(DngItemUseDraw2Work* w) {
  for (auto*& s : w->sprite) H_DestroyBlbrd(s), s = nullptr;
  end_proc(w->nameText);
  end_proc(w->canvas);
}

ProcWord M_DngItemUseDraw2(ProcessRecord* self) {
  auto* w = static_cast<DngItemUseDraw2Work* >(self->data);
  // Checked ahead of the states, so an end request works at any stage.
  if (w->end) {
    end_proc(w->cursor);
    return PROC_END;
  }
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(2, "m_dngitemuse.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) == 1) w->state = 2;
      break;
    case 2: {
      // State 2 is entered again for every new target, so position, cursor, sprites and text are
      // all built from w->rect and w->fits here.
      w->x = f32(w->rect.x), w->y = f32(w->rect.y);
      w->cursor = startM_DngObjCurDraw(self, &w->rect, w->others, 1);
      w->sprite[0] = H_CreateBlbrd(2, 150, w->x - 12.5f, w->y, BLBRD_PLAY_LOOP, 110);
      w->sprite[1] = H_CreateBlbrd(2, 156, w->x, w->y, BLBRD_PLAY_LOOP, 120);
      w->sprite[2] = H_CreateBlbrd(2, 157, w->x, w->y, BLBRD_PLAY_LOOP, 121);
      for (auto* s : w->sprite) alpha(s, 0);
      // The low byte is red: 0xFF0000FF is pure red, and 0xFF3ACC13 has its largest part, CC, in
      // green.
      const u32 colour = w->fits ? 0xFF3ACC13u : 0xFF0000FFu;
      w->canvas = S_CHRFNT_CreateCanvas(self, 0, 0, colour, w->x + 112, w->y - 8, 512, 448, 0, 0, 110, 1, 1, 1, 0);
      S_CHRFNT_AddSjisPrint(w->canvas, "%s", name_of(w->item));
      w->state = 3;
      break;
    }
    case 3:
      // The cursor is built first and then released by dispM_DngObjCurDraw, so its entrance and
      // the fade below begin together.
      if (!rwaitM_DngObjCurDraw(w->cursor)) break;
      dispM_DngObjCurDraw(w->cursor);
      w->frame = 0;
      w->state = 4;
      break;
    case 4: {
      const s32 f = w->frame++;
      if (f < 10) {
        // Frame 0 gives 25 and frame 9 gives 255, so the frame is solid when the name starts at
        // frame 10.
        alpha(w->sprite[1], 255 * (f + 1) / 10), alpha(w->sprite[2], 255 * (f + 1) / 10);
        // Sprite 0 is the refusal mark and stays at alpha 0 when the item fits.
        if (!w->fits) alpha(w->sprite[0], 255 * (f + 1) / 10);
      }
      if (f == 10) {
        M_CHRFNT_SetAlphaP(w->canvas, 1.0f);
        w->nameText = _startM_EffStrDraw(self, &w->canvas, name_of(w->item), 0, 0);
        w->state = 5;
      }
      break;
    }
    case 5:
      // An update that arrives during the entrance waits here; if several arrive, the last one
      // counts.
      if (!w->update) break;
      w->update = 0;
      w->rect = w->pendingRect;
      w->fits = w->pendingFits;
      // This only asks the cursor to end. State 6 waits until it is gone, so the old and new
      // cursors are not on screen together.
      endM_DngObjCurDraw(w->cursor);
      destroy_display(w);
      w->state = 6;
      break;
    case 6:
      if (alive(w->cursor)) break;
      w->cursor = nullptr;
      w->state = 2;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_DngItemUseDraw2Del(ProcessRecord* self) {
  auto* w = static_cast<DngItemUseDraw2Work*>(self->data);
  if (!w) return;
  for (auto* s : w->sprite) H_DestroyBlbrd(s);
  if (w->groups) _H_ReleaseBlbrdFile(2, "m_dngitemuse.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// ---- the debug test ----

struct ItemUseTestWork {
  ObjDtlRect rect[3];
  s32 fits[3];
  s32 current;
  ProcessRecord* display;
};

ProcWord M_DngItemUseDraw2_test(ProcessRecord* self) {
  auto* t = static_cast<ItemUseTestWork*>(self->data);
  // CROSS only asks the display to end; the test itself stops once the display is gone, which also
  // covers a display that failed to start.
  if (!alive(t->display)) return PROC_END;
  const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
  if (prs & PAD_CROSS) {
    endM_DngItemUseDraw2(t->display);
    return PROC_CONTINUE;
  }
  const s32 was = t->current;
  // Adding 2 modulo 3 is one step back: target 0 goes to 2.
  if (rep & PAD_LEFT) t->current = (t->current + 2) % 3;
  else if (rep & PAD_RIGHT) t->current = (t->current + 1) % 3;
  // Rebuilding is asked for only on a real change, or the display would restart its entrance again
  // and again.
  if (t->current != was) updateM_DngItemUseDraw2(t->display, &t->rect[t->current], t->fits[t->current]);
  return PROC_CONTINUE;
}

void M_DngItemUseDraw2_testDel(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startM_DngItemUseDraw(ProcessRecord* parent) {
  auto* w = static_cast<DngItemUseWork*>(custom_calloc(1, sizeof(DngItemUseWork), MEM_CATEGORY_GAME, "m_dngitemuse.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_DngItemUseDraw", M_DngItemUseDraw, M_DngItemUseDrawDel, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // Done only after the process exists, since the matching call is in its delete routine.
  H_ItemScreenHud(1);
  return p;
}

DngItemUseWork* M_DngItemUseWork(ProcessRecord* chooser) { return chooser_of(chooser); }
DngItemUseHelpWork* M_DngItemUseHelpWork(ProcessRecord* help) { return help_of(help); }

void M_DngItemUse_SetInitType(ProcessRecord* chooser, s32 kind) {
  DngItemUseWork* w = chooser_of(chooser);
  // firstKind is read in state 0 alone, so a later change is ignored. Without this call it is 0
  // and the event items open first.
  if (w && w->state == 0) w->firstKind = u16(kind);
}

s32 syncM_DngItemUseDraw(ProcessRecord* chooser, s16* kind, s16* index) {
  DngItemUseWork* w = chooser_of(chooser);
  if (!w || w->state != 4) return 0;
  if (kind) *kind = w->kind;
  if (index) *index = w->index;
  // The results are copied out before this, because killing the chooser frees w. After a return of
  // 1 the handle must not be used.
  killProcess(chooser);
  return 1;
}

// The rectangle is copied, so the caller need not keep it; a null one leaves it all zero.
ProcessRecord* startM_DngItemUseDraw2(ProcessRecord* parent, u16 item, const ObjDtlRect* rect, s32 fits, s32 others) {
  auto* w = static_cast<DngItemUseDraw2Work*>(custom_calloc(1, sizeof(DngItemUseDraw2Work), MEM_CATEGORY_GAME, "m_dngitemuse.c", __LINE__));
  if (!w) return nullptr;
  w->item = item;
  if (rect) w->rect = *rect;
  w->fits = fits;
  w->others = others;
  ProcessRecord* p = regProcess__(parent, 2113, "M_DngItemUseDraw2", M_DngItemUseDraw2, M_DngItemUseDraw2Del, w);
  if (!p) custom_free(w);
  return p;
}

DngItemUseDraw2Work* M_DngItemUseDraw2Work(ProcessRecord* display) {
  return alive(display) && display->proc == M_DngItemUseDraw2 ? static_cast<DngItemUseDraw2Work*>(display->data) : nullptr;
}

void updateM_DngItemUseDraw2(ProcessRecord* display, const ObjDtlRect* rect, s32 fits) {
  DngItemUseDraw2Work* w = M_DngItemUseDraw2Work(display);
  if (!w || !rect) return;
  // Kept apart from the live values, which the running entrance still reads.
  w->pendingRect = *rect;
  w->pendingFits = fits;
  w->update = 1;
}

void endM_DngItemUseDraw2(ProcessRecord* display) {
  if (DngItemUseDraw2Work* w = M_DngItemUseDraw2Work(display)) w->end = 1;
}

ProcessRecord* startM_DngItemUseDraw2_test(ProcessRecord* parent) {
  auto* t = static_cast<ItemUseTestWork*>(custom_calloc(1, sizeof(ItemUseTestWork), MEM_CATEGORY_GAME, "m_dngitemuse.c", __LINE__));
  if (!t) return nullptr;
  for (s32 i = 0; i < 3; ++i) {
    // The first two values run from 128 to 383 and 128 to 319, the last two from 64 to 191.
    t->rect[i] = ObjDtlRect{s32(128 + RpRandom() % 256), s32(128 + RpRandom() % 192), s32(64 + RpRandom() % 128),
                            s32(64 + RpRandom() % 128)};
    t->fits[i] = s32(RpRandom() % 2);
  }
  const u16 item = u16(RpRandom() % 64);
  ProcessRecord* p = regProcess__(parent, 2113, "M_DngItemUseDraw2_test", M_DngItemUseDraw2_test, M_DngItemUseDraw2_testDel, t);
  if (!p) {
    custom_free(t);
    return nullptr;
  }
  // Started after registration because the test process is its parent.
  t->display = startM_DngItemUseDraw2(p, item, &t->rect[0], t->fits[0], 1);
  return p;
}
