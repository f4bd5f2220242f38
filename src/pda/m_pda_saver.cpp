// The PDA's screen saver and the automatic PDA driver.
#include "pda/m_pda_saver.h"

#include <cstdio>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/rprandom.h"
#include "pda/m_pda.h"
#include "pda/m_pda_page.h"
#include "pda/m_pda_util.h"
#include "ui2d/h_blbrd.h"

// Two independent processes work here. The saver keeps a backdrop up and loops over random
// pictures: it requests a file, turns it into a texture, runs a fade-and-drift cycle, frees the
// picture and starts again until asked to end. The driver opens a PDA as its child, waits until it
// is ready, then writes button presses into the key task's pad data to choose a page, step through
// tabs and rows and press CIRCLE. It then sets the key lock to 0 and waits for the PDA to close.
// Each row of this table holds one page's menu presses, and entries after CIRCLE are not reached.
const u16 M_PDA_Auto_MenuCmd[5][3] = {
    {PAD_CIRCLE, 0, 0},
    {PAD_RIGHT, PAD_CIRCLE, 0},
    {PAD_RIGHT, PAD_RIGHT, PAD_CIRCLE},
    {PAD_DOWN, PAD_CIRCLE, 0},
    {PAD_DOWN, PAD_RIGHT, PAD_CIRCLE},
};

namespace {

constexpr u32 PDA_PRIORITY = 2113;

template <typename W>
W* work(ProcessRecord* p) {
  return static_cast<W*>(getProcessData(p));
}

void destroy_texture(RwTexture*& t) {
  if (t) RwTextureDestroy(t);
  t = nullptr;
}

// ---- the saver ----

void drop_picture(PDASaverWork* w) {
  // The sprite goes before the texture it shows. Pointers are cleared because the delete callback
  // runs this again.
  H_DestroyBlbrd(w->picture);
  w->picture = nullptr;
  destroy_texture(w->texture);
  if (w->disc) H_CDvdFree(w->disc);
  w->disc = nullptr;
}

void report(const PDASaverWork* w, const char* why) { std::fprintf(stderr, "vost: pda: %s: %s\n", w->path, why); }

// One 600-frame cycle: fade up to 180, rest, drift 180 pixels while fading out, stay away.
bool pattern(ProcessRecord* p, PDASaverWork* w) {
  const s32 t = w->frame;
  BlbrdSprite* s = w->picture;
  if (t == 0) {
    // Successive pictures drift opposite ways: an even cycle takes x from 159 to 339, an odd one
    // to -21.
    w->direction = s16(w->cycle & 1);
    M_PDA_Alpha(s, 0);
    if (s) s->x = 159.0f;
    w->follower = s ? startM_FollowBlbrd(p, s, 5, 10) : nullptr;
  }
  if (t < 180) {
    M_SetAlphaBLBRD(1, s, 1);
  } else if (t >= 360 && t < 540) {
    M_SetAlphaBLBRD(2, s, 1);
    if (s) s->x += w->direction ? -1.0f : 1.0f;
  }
  // The counter runs without a sprite too, so a failed picture still takes up its full cycle.
  if (++w->frame < PDA_SAVER_CYCLE) return false;
  w->frame = 0;
  // The follower has to go before the caller destroys the sprite it follows.
  if (w->follower && existProcess(w->follower) && getProcessStat(w->follower) != PROC_STATE_ENDING) killProcess(w->follower);
  w->follower = nullptr;
  return true;
}

ProcWord M_PDA_ScreenSaverDraw(ProcessRecord* p) {
  auto* w = work<PDASaverWork>(p);
  // A request made while a picture is loading stays set until state 4, so the read in flight is
  // finished first. State 5 then ends the process in this same frame.
  if (w->endRequest && w->state >= 4) w->state = 5;
  switch (w->state) {
    case 0:
      w->backdrop = H_CreateBlbrd(PDA_BLBRD, 36, 71, 76, BLBRD_PLAY_LOOP, 15);
      // The mask gives 0-7, so PDS_00 to PDS_07; the same picture can come up twice running.
      w->number = s16(RpRandom() & 7u);
      w->cycle = 0;
      w->texture = nullptr;
      w->disc = nullptr;
      w->state = 1;
      [[fallthrough]];
    case 1:
      std::snprintf(w->path, sizeof w->path, "BLBRD/PDASAVER/PDS_%02d.TMX", w->number);
      w->disc = H_ReqCDvdRead(w->path, 0);
      w->state = 2;
      break;
    case 2:
      if (!H_ReqCdvdReadSync(w->disc)) break;
      if (w->disc->missing) report(w, "not on the disc");
      w->read = __H_ReqRwWrapRead(RWWRAP_TEXTURE, w->path);
      w->state = 3;
      break;
    case 3:
      w->texture = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &w->readDone, nullptr));
      if (!w->readDone) break;
      // Cleared so that the delete callback does not reap a finished read; readDone is reset for
      // the next picture's poll.
      w->read = nullptr;
      w->readDone = 0;
      // A picture that cannot be read leaves its cycle empty: the saver goes on with the next.
      if (w->texture) {
        w->picture = H_CreateBlbrdTex(w->texture, 81, 89, 256, 256, 0, 14);
        M_PDA_Alpha(w->picture, 0);
      } else if (!w->disc || !w->disc->missing) {
        report(w, "not a picture the texture reader accepts");
      }
      w->frame = 0;
      w->state = 4;
      break;
    case 4:
      if (!pattern(p, w)) break;
      drop_picture(w);
      w->number = s16(RpRandom() & 7u);
      // Wraps from 99 to 0, odd to even, so the drift direction keeps alternating.
      w->cycle = s16(w->cycle + 1 >= 100 ? 0 : w->cycle + 1);
      w->state = 1;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_PDA_ScreenSaverDrawDel(ProcessRecord* p) {
  auto* w = work<PDASaverWork>(p);
  if (!w) return;
  H_DestroyBlbrd(w->backdrop);
  if (w->read) {
    // The reap takes the disc request as well. Both pointers are cleared before drop_picture,
    // which would otherwise free the request again.
    M_PDA_ReapRead(w->read, w->disc);
    w->read = nullptr;
    w->disc = nullptr;
  }
  drop_picture(w);
  custom_free(w);
}

// ---- the driver ----

PadInfo* driver_pad(PDAAutoWork* w) { return M_PDA_PadInfo(M_PDA_KeyOf(w->keyLink)); }

// Directions go into repeat and other buttons into pressed, the fields where the memo page looks
// for them. The value replaces whatever the field held, and without a pad nothing happens.
void inject(PDAAutoWork* w, u16 button) {
  PadInfo* pad = driver_pad(w);
  if (!pad) return;
  if (button & (PAD_UP | PAD_RIGHT | PAD_DOWN | PAD_LEFT))
    pad->repeat = button;
  else
    pad->pressed = button;
}
void clear(PDAAutoWork* w) {
  if (PadInfo* pad = driver_pad(w)) pad->pressed = pad->repeat = 0;
}
void clear_pressed(PDAAutoWork* w) {
  if (PadInfo* pad = driver_pad(w)) pad->pressed = 0;
}

bool pda_gone(ProcessRecord* p) { return !p || !existProcess(p) || getProcessStat(p) == PROC_STATE_ENDING; }

// The menu's presses: press k at counter 15 (k + 1), cleared the frame after; the row ends with
// its first CIRCLE.
void menu_step(PDAAutoWork* w) {
  // Page 3, for example, presses DOWN at 15, clears it at 16, presses CIRCLE at 30 and moves on at
  // 31.
  const u16* row = M_PDA_Auto_MenuCmd[w->page];
  for (s32 k = 0; k < 3; ++k) {
    if (w->frame == 15 * (k + 1)) inject(w, row[k]);
    if (w->frame == 15 * (k + 1) + 1) {
      clear(w);
      if (row[k] == PAD_CIRCLE) {
        w->frame = 2;
        w->state = 3;
        return;
      }
    }
  }
  ++w->frame;
}

ProcWord M_PDA_AutoProc(ProcessRecord* p) {
  auto* w = work<PDAAutoWork>(p);
  switch (w->state) {
    case 0:
      w->pda = startM_PDAProc2(p);
      w->state = 1;
      break;
    case 1:
      if (pda_gone(w->pda)) {
        w->state = 9;
      } else if (M_PDA_SyncWait(w->pda)) {
        // Fetched only once the PDA reports ready; each later press reaches the pad through this
        // link.
        w->keyLink = M_PDA_KeyTask(w->pda);
        w->frame = 2;
        w->state = 2;
      }
      break;
    case 2:
      menu_step(w);
      break;
    case 3:
      if (M_PDA_Menu_SyncWait(w->pda)) {
        w->frame = 2;
        w->presses = 0;
        w->state = 4;
      }
      break;
    case 4:
      // Entering with frame 2 keeps the remainder from matching 0 or 1 at once. With tabs 2, R1
      // goes in at 15 and 30, 45 is an empty beat and 46 moves on; with tabs 0 only the empty beat
      // remains.
      if (w->frame % 15 == 0) {
        if (w->presses < w->tabs) inject(w, PAD_R1);
        ++w->presses;
      } else if (w->frame % 15 == 1) {
        clear_pressed(w);
        if (w->presses >= w->tabs + 1) {
          w->frame = 2;
          w->presses = 0;
          w->state = 6;
          break;
        }
      }
      ++w->frame;
      break;
    case 6:
      // With rows 4, DOWN goes in at 15, 30, 45 and 60 and CIRCLE at 75; frame 76 moves on to
      // state 7.
      if (w->frame % 15 == 0) {
        if (w->presses < w->rows)
          inject(w, PAD_DOWN);
        else if (w->presses == w->rows)
          inject(w, PAD_CIRCLE);
        ++w->presses;
      } else if (w->frame % 15 == 1) {
        clear(w);
        if (w->presses >= w->rows + 1) {
          w->frame = 0;
          w->presses = 0;
          w->state = 7;
          break;
        }
      }
      ++w->frame;
      break;
    case 7:
      if (w->frame == 0) {
        clear(w);
        M_PDA_SetKeyLock(M_PDA_KeyOf(w->keyLink), 0);
      }
      if (++w->frame >= 30) w->state = 8;
      break;
    case 8:
      if (pda_gone(w->pda)) w->state = 9;
      break;
    default:
      return PROC_END;
  }
  // The player may close the PDA before the script is done: the driver then has nothing to drive.
  if (w->state >= 2 && w->state <= 7 && pda_gone(w->pda)) w->state = 9;
  return PROC_CONTINUE;
}

void M_PDA_AutoProcDel(ProcessRecord* p) { custom_free(getProcessData(p)); }

}  // namespace

ProcessRecord* startM_PDA_ScreenSaverDraw(ProcessRecord* parent) {
  auto* w = static_cast<PDASaverWork*>(custom_calloc(1, sizeof(PDASaverWork), MEM_CATEGORY_GAME, "m_pda_saver", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, PDA_PRIORITY, "M_PDA_ScreenSaverDraw", M_PDA_ScreenSaverDraw,
                                  M_PDA_ScreenSaverDrawDel, w);
  if (!p) custom_free(w);
  return p;
}

void endM_PDA_ScreenSaverDraw(ProcessRecord* saver) {
  if (!saver || !existProcess(saver)) return;
  if (auto* w = work<PDASaverWork>(saver)) w->endRequest = 1;
}

ProcessRecord* startM_PDA_AutoProc(ProcessRecord* parent, s32 page, s32 tabs, s32 rows) {
  // The page indexes the five-row menu table, so anything else is refused before memory is
  // allocated.
  if (page < 0 || page > 4) {
    std::fprintf(stderr, "vost: pda: automatic PDA on page %d: only pages 0-4 have a key script\n", page);
    return nullptr;
  }
  auto* w = static_cast<PDAAutoWork*>(custom_calloc(1, sizeof(PDAAutoWork), MEM_CATEGORY_GAME, "m_pda_saver", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  w->page = page;
  w->tabs = tabs < 0 ? 0 : tabs;
  w->rows = rows < 0 ? 0 : rows;
  // For page 3 the caller's rows is a memo page, and two pages share a list row: 0 gives 0, 7 and
  // 8 give 4, 25 gives 13.
  if (page == 3) w->rows = (w->rows + 1) / 2;
  ProcessRecord* p = regProcess__(parent, PDA_PRIORITY, "M_PDA_AutoProc", M_PDA_AutoProc, M_PDA_AutoProcDel, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

// Presses DOWN, RIGHT and CIRCLE in the menu, then R1 once, DOWN three times and CIRCLE.
ProcessRecord* startM_PDA_AutoProc_Test(ProcessRecord* parent) { return startM_PDA_AutoProc(parent, 4, 1, 3); }
