// The PDA shell: the device, its key task, the main menu and the page protocol.
#include "pda/m_pda.h"

#include <cstdio>
#include <cstring>

#include "adventure/adv_draw.h"
#include "adventure/y_advmes.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_page.h"
#include "pda/m_pda_util.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_numfont.h"
#include "state/vost_dat.h"

// Copied into the key task when the body creates it at frame 35. Later changes to a running task
// go through M_PDA_SetKeyLock.
s32 g_keyLock = 0;
// Points to the body's work, not to the key process. M_PDA_KeyOf follows it to the process, so
// holders see null once the body has dropped its key task.
void* g_pTskKey = nullptr;

// Indexed by the menu's select, so the order must match the icons in kIcon and the cases in
// M_PDA_MenuCount.
const PDAPageStart m_pda_func[PDA_PAGES] = {startM_PDA_MailProc, startM_PDA_DicProc,  startM_PDA_EnemyProc,
                                            startM_PDA_MemoProc, startM_PDA_HelpProc, startM_PDA_ConfigProc};
// The last page has no wait function, which is why M_PDA_Menu_SyncWait stops at PDA_PAGES - 1.
const PDAPageWait m_pda_wait_func[PDA_PAGES - 1] = {M_PDA_Mail_SyncWait, M_PDA_Dic_SyncWait, M_PDA_Enemy_SyncWait,
                                                    M_PDA_Memo_SyncWait, M_PDA_Help_SyncWait};

namespace {

constexpr u32 PDA_PRIORITY = 2113;
constexpr s32 PDA_COMMON_BLBRD = 0;
constexpr u32 PDA_NUM_COLOUR = 0xFF3ACC14u;  // R 20, G 204, B 58

// Indexed by the run count, 0 to 6. M_PDA_HunterPoint clamps the count before it reads here.
const s32 kRunBonus[7] = {0, 2000, 4000, 8000, 16000, 32000, 64000};

// Counts come from the save record as they were stored; the text shows what a signed number of
// them reads.
s32 count(u32 v) { return s32(v > 0x7FFFFFFFu ? 0x7FFFFFFFu : v); }

// A process that is ending counts as gone even while its record still exists, so callers stop
// using its work early.
bool gone(ProcessRecord* p) { return !p || getProcessStat(p) == PROC_STATE_ENDING || !existProcess(p); }

template <typename W>
W* work(ProcessRecord* p) {
  return static_cast<W*>(getProcessData(p));
}

template <typename W>
ProcessRecord* start(ProcessRecord* parent, const char* name, ProcFunc f, DellFunc d, W** out) {
  // The work arrives zeroed, so each task starts in state 0 with null pointers. Once registration
  // succeeds, the task's delete function is what frees it.
  auto* w = static_cast<W*>(custom_calloc(1, sizeof(W), MEM_CATEGORY_GAME, "m_pda", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, PDA_PRIORITY, name, f, d, w);
  // No delete function will run for a task that was not registered, so the work is freed here and
  // *out is left as the caller set it.
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
    return nullptr;
  }
  if (out) *out = w;
  return p;
}

// ---- the HUD behind the PDA ----

void hud_visible(s32 on) {
  // These tasks are looked up by name on each call, and those not running are skipped.
  if (ProcessRecord* p = searchProcessName("H_RadarDraw")) H_SetVisibleRadarDraw(p, on);
  if (ProcessRecord* p = searchProcessName("H_BtlVitalDraw")) SetVisibleH_PcVaital(p, on);
  if (ProcessRecord* p = searchProcessName("H_CmdIconDraw")) SetVisibleH_CmdIconDraw(p, on);
  if (ProcessRecord* p = searchProcessName("H_TalkBuddyTask")) H_DispBuddyDraw(p, on);
  if (ProcessRecord* p = searchProcessName("H_VoiceDraw")) SetVisibleH_VoiceDraw(p, on);
}

// ---- the key task ----

struct LampPlace {
  f32 x, y;
  u16 button;
};
// The position sets both the animation, 3 + k, and the lamp's number, so the order must agree with
// the PDA_LAMP constants. The four directions have to come first for the loop in M_PDA_KeyDraw.
const LampPlace kLamps[PDA_LAMPS] = {
    {108, 361, PAD_UP},       {129, 385, PAD_RIGHT},  {86, 384, PAD_LEFT},   {108, 409, PAD_DOWN},
    {381, 362, PAD_TRIANGLE}, {359, 385, PAD_SQUARE}, {381, 410, PAD_CROSS}, {402, 385, PAD_CIRCLE},
};

// Only asks the saver to end. w->saver stays set until the check at the end of state 2 finds it
// gone, and the menu takes no input until then.
void saver_off(PDAKeyWork* w) {
  if (!w->saverOn) return;
  w->saverOn = 0;
  if (w->saver && existProcess(w->saver)) endM_PDA_ScreenSaverDraw(w->saver);
}

void lamp_on(PDAKeyWork* w, s32 k) { M_PDA_Alpha(w->lamp[k], 255); }

ProcWord M_PDA_KeyDraw(ProcessRecord* p) {
  auto* w = work<PDAKeyWork>(p);
  switch (w->state) {
    case 0:
      for (s32 k = 0; k < PDA_LAMPS; ++k)
        w->lamp[k] = H_CreateBlbrd(PDA_BLBRD, 3 + k, kLamps[k].x, kLamps[k].y, BLBRD_PLAY_LOOP, 11.0f);
      w->frame = 0;
      w->state = 1;
      break;
    case 1:
      for (BlbrdSprite* s : w->lamp) M_SetAlphaBLBRD(2, s, 8);
      // Thirty steps of 8 come to 240, so the lamps are then set to 0 outright.
      if (++w->frame >= 30) {
        for (BlbrdSprite* s : w->lamp) M_PDA_Alpha(s, 0);
        w->state = 2;
      }
      break;
    case 2: {
      // While locked, the pad is not refreshed from the controller. It keeps what is put there
      // through the pointer from M_PDA_PadInfo.
      if (!w->keyLock) w->pad = padinfo[0];
      // Fading comes before the button tests, so a lamp lit in this pass shows at its full 255. It
      // then takes 17 steps of 15 to go dark.
      for (BlbrdSprite* s : w->lamp) M_SetAlphaBLBRD(2, s, 15);
      const u16 rep = w->pad.repeat, pr = w->pad.pressed;
      if (rep & (PAD_UP | PAD_RIGHT | PAD_DOWN | PAD_LEFT)) {
        for (s32 k = PDA_LAMP_UP; k <= PDA_LAMP_DOWN; ++k)
          if (rep & kLamps[k].button) lamp_on(w, k);
        saver_off(w);
        if (!searchProcessName("M_PDA_ContProc")) ReqSe(0);
      }
      if (pr & PAD_CIRCLE) lamp_on(w, PDA_LAMP_CIRCLE), saver_off(w), ReqSe(39);
      if (pr & PAD_CROSS) lamp_on(w, PDA_LAMP_CROSS), saver_off(w), ReqSe(41);
      if (pr & PAD_TRIANGLE) lamp_on(w, PDA_LAMP_TRIANGLE), saver_off(w), ReqSe(41);
      if (pr & PAD_SQUARE) {
        lamp_on(w, PDA_LAMP_SQUARE);
        // The saver cannot be toggled while the keys are locked, though the lamp still lights.
        if (!w->keyLock) {
          w->saverOn ^= 1;
          if (w->saverOn) {
            if (!w->saver) w->saver = startM_PDA_ScreenSaverDraw(p);
          } else if (w->saver && existProcess(w->saver)) {
            endM_PDA_ScreenSaverDraw(w->saver);
          }
          ReqSe(39);
        }
      }
      // Clearing the pointer is what lets M_PDA_MenuDraw take input again, since it tests
      // k->saver.
      if (w->saver && gone(w->saver)) w->saver = nullptr;
      break;
    }
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_PDA_KeyDrawDel(ProcessRecord* p) {
  auto* w = work<PDAKeyWork>(p);
  if (w)
    for (BlbrdSprite* s : w->lamp) H_DestroyBlbrd(s);
  custom_free(w);
}

// ---- the body ----

void vtx(RwIm2DVertex& v, f32 x, f32 y, f32 z, f32 a) { adv_vtx(v, x, y, z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, a); }

void M_PDA_MaskInit(PDABodyWork* w) {
  // Each row is x, y, width and height. Together they frame an opening from x 72 to 441 and y 77
  // to 340, where the screen sprite comes to rest.
  static const f32 kRect[4][4] = {{0, 0, 512, 77}, {0, 77, 72, 263}, {441, 77, 74, 263}, {0, 340, 512, 110}};
  const f32 z = adv_near_z() - 13.0f;
  for (s32 m = 0; m < 4; ++m) {
    const f32 x0 = kRect[m][0], y0 = kRect[m][1], x1 = x0 + kRect[m][2], y1 = y0 + kRect[m][3];
    vtx(w->mask[m][0], x0, y0, z, 0.0f);
    vtx(w->mask[m][1], x1, y0, z, 0.0f);
    vtx(w->mask[m][2], x0, y1, z, 0.0f);
    vtx(w->mask[m][3], x1, y1, z, 0.0f);
  }
  // The shade covers the full 512 by 448 area and starts transparent. Its corners are in the order
  // that the triangle strip in draw_shade needs.
  const f32 zs = adv_near_z() - 500.0f;
  vtx(w->shade[0], 0, 0, zs, 0.0f);
  vtx(w->shade[1], 512, 0, zs, 0.0f);
  vtx(w->shade[2], 0, 448, zs, 0.0f);
  vtx(w->shade[3], 512, 448, zs, 0.0f);
}

// The clamp lets callers pass a plain ramp without guarding its ends.
void shade_alpha(PDABodyWork* w, s32 a) {
  for (RwIm2DVertex& v : w->shade) v.a = f32(a < 0 ? 0 : a > 255 ? 255 : a);
}

void draw_shade(PDABodyWork* w) {
  adv_state(rwRENDERSTATESHADEMODE, adv_rs(rwSHADEMODEGOURAUD));
  adv_state(rwRENDERSTATESRCBLEND, adv_rs(rwBLENDSRCALPHA));
  adv_state(rwRENDERSTATEDESTBLEND, adv_rs(rwBLENDINVSRCALPHA));
  adv_state(rwRENDERSTATEVERTEXALPHAENABLE, adv_rs(1));
  adv_set_raster(nullptr);
  // A copy is handed over, so w->shade keeps its own values between passes.
  RwIm2DVertex v[4] = {w->shade[0], w->shade[1], w->shade[2], w->shade[3]};
  adv_prim(rwPRIMTYPETRISTRIP, v, 4);
}

void show(BlbrdSprite* s) { M_PDA_Alpha(s, 255); }

ProcWord M_PDA_BodyDraw(ProcessRecord* p) {
  // State 2 opens, 3 is open, 4 closes and 5 is closed. M_PDAProc waits for 3 and 5 and sets 4
  // itself, so these numbers are shared between the two.
  auto* w = work<PDABodyWork>(p);
  switch (w->state) {
    case 0: {
      w->body = H_CreateBlbrd(PDA_BLBRD, 1, -491, 6, BLBRD_PLAY_LOOP, 12);
      w->s11 = H_CreateBlbrd(PDA_BLBRD, 11, 141, 32, BLBRD_PLAY_LOOP, 11);
      w->s51 = H_CreateBlbrd(PDA_BLBRD, 51, 58, 31, BLBRD_PLAY_LOOP, 11);
      w->s61 = H_CreateBlbrd(PDA_BLBRD, 61, -441, 76, BLBRD_PLAY_LOOP, 11);
      w->screen = H_CreateBlbrd(PDA_BLBRD, 36, -441, 76, BLBRD_PLAY_LOOP, 98);
      w->s59 = H_CreateBlbrd(PDA_BLBRD, 59, 71, 76, BLBRD_PLAY_LOOP, 18);
      for (BlbrdSprite* s : {w->body, w->s11, w->s51, w->s61, w->screen, w->s59}) M_PDA_Alpha(s, 0);
      if (w->screen)
        for (BlbrdRGBA& c : w->screen->colour) c.r = 120, c.g = 60, c.b = 140;
      M_PDA_MaskInit(w);
      // The sprite slides in from the left, and the mask limits it to the opening until state 4
      // lifts it.
      M_SetMaskBlbrd(w->screen, w->mask[0], w->mask[1], w->mask[2], w->mask[3]);
      w->state = 2;
      w->frame = 0;
      break;
    }
    case 2: {
      const s32 f = w->frame;
      if (w->dungeon) {
        // Reaches (47 - 30) * 15 = 255 at frame 47, so the 3D drawing is switched off at frame 48
        // behind a fully opaque shade.
        if (f >= 30 && f <= 47) shade_alpha(w, (f - 30) * 15);
        if (f == 48) vost3dDrawFlag(0);
        draw_shade(w);
      }
      if (f == 0) {
        show(w->body), show(w->s61), show(w->screen);
        // All three sprites travel 512 pixels, -491 to 21 and -441 to 71, at the same rate, so
        // they move as one piece.
        startM_MoveBlbrd(p, w->body, 21, 6, 0.4f);
        startM_MoveBlbrd(p, w->s61, 71, 76, 0.4f);
        startM_MoveBlbrd(p, w->screen, 71, 76, 0.4f);
      }
      if (f == 20) show(w->s51);
      if (f == 30) show(w->s11);
      if (f == 32) {
        startM_PDA_AccessDraw(p, 0);
        ReqSe(27);
      }
      if (f == 35) {
        PDAKeyWork* k = nullptr;
        w->key = start<PDAKeyWork>(p, "M_PDA_KeyDraw", M_PDA_KeyDraw, M_PDA_KeyDrawDel, &k);
        // The lock is taken at this point, which is why the start functions can set g_keyLock
        // after start_pda has returned.
        if (k) k->keyLock = g_keyLock;
        g_pTskKey = w;
      }
      // Red is the low byte here: 0x78, 0x3C and 0x8C are the 120, 60 and 140 given in state 0.
      if (f == 45) startM_ChgRgbaBlbrd(p, w->screen, 15, 0xFF8C3C78u, 0xFFFFFFFFu, 1);
      if (f == 60) {
        show(w->s59);
        ReqSe(1591);
        w->state = 3;
        // State 3 does not count frames, so this zero is what state 4 starts from.
        w->frame = 0;
        break;
      }
      ++w->frame;
      break;
    }
    case 3:
      if (w->dungeon) {
        shade_alpha(w, 255);
        draw_shade(w);
      }
      break;
    case 4: {
      const s32 f = w->frame;
      if (w->dungeon) {
        // The 3D drawing comes back while the shade is still opaque. The shade then falls by 15 a
        // pass and reaches 0 at frame 17.
        if (f == 0) vost3dDrawFlag(1);
        if (f <= 17) shade_alpha(w, 255 - 15 * f);
        draw_shade(w);
      }
      if (f == 0) {
        for (BlbrdSprite* s : {w->s11, w->s51, w->s59}) M_PDA_Alpha(s, 0);
        if (w->key && existProcess(w->key)) killProcess(w->key);
        // Clearing this makes M_PDA_KeyOf return null, so whoever holds the link stops reading the
        // killed task.
        w->key = nullptr;
        M_EndMaskBlbrd(w->screen);
        startM_ChgRgbaBlbrd(p, w->screen, 30, 0xFFFFFFFFu, 0xFF8C3C78u, 1);
        ReqSe(1592);
      }
      if (f == 40) {
        startM_MoveBlbrd(p, w->body, 522, 6, 0.4f);
        startM_MoveBlbrd(p, w->s61, 572, 76, 0.4f);
        startM_MoveBlbrd(p, w->screen, 572, 76, 0.4f);
        ReqSe(28);
      }
      if (f == 60) w->state = 5;
      ++w->frame;
      break;
    }
    case 6:
      return PROC_END;
    default:
      break;
  }
  return PROC_CONTINUE;
}

void M_PDA_BodyDrawDel(ProcessRecord* p) {
  auto* w = work<PDABodyWork>(p);
  if (!w) return;
  // Covers a body that is deleted early. The flag goes off in the pass at frame 48, which leaves
  // frame at 49, so from then on drawing has to be switched back on here.
  if (w->dungeon && (w->state >= 3 || (w->state == 2 && w->frame > 48))) vost3dDrawFlag(1);
  for (BlbrdSprite* s : {w->body, w->s11, w->s51, w->s61, w->screen, w->s59}) H_DestroyBlbrd(s);
  // Cleared only if it is still this body's, so that another body's link is not lost.
  if (g_pTskKey == w) g_pTskKey = nullptr;
  custom_free(w);
}

// ---- the main menu ----

const f32 kIcon[PDA_PAGES][2] = {{91, 126}, {216, 126}, {341, 126}, {91, 236}, {216, 236}, {341, 236}};

ProcessRecord* key_of_menu(PDAMenuWork* w) { return M_PDA_KeyOf(w->keyLink); }

void M_PDA_MenuNumFnt() {
  char buf[32];
  // The last page has no counter, so the loop stops one short. The text is printed, not kept as a
  // sprite, so states 3 and 4 call this on each pass.
  for (s32 n = 0; n < PDA_PAGES - 1; ++n) {
    M_PDA_MenuNumStr(n, buf, sizeof buf);
    S_NumFontPrintText(0, PDA_NUM_COLOUR, buf, kIcon[n][0] + 36.0f, kIcon[n][1], 20.0f, 0.0f);
  }
  M_PDA_HunterPointStr(buf, sizeof buf);
  S_NumFontPrintText(0, PDA_NUM_COLOUR, buf, 280.0f, 96.0f, 16.0f, 0.0f);
}

void M_PDA_MenuCtrl(ProcessRecord* p, PDAMenuWork* w) {
  PadInfo* pad = M_PDA_PadInfo(key_of_menu(w));
  // Without a running key task there is no pad to read, and the menu stays as it is.
  if (!pad) return;
  if (pad->repeat & PAD_LEFT)
    w->column = s16(w->column == 0 ? 2 : w->column - 1);
  else if (pad->repeat & PAD_RIGHT)
    w->column = s16(w->column == 2 ? 0 : w->column + 1);
  if (pad->repeat & PAD_UP)
    w->row = s16(w->row == 0 ? 1 : 0);
  else if (pad->repeat & PAD_DOWN)
    w->row = s16(w->row == 1 ? 0 : 1);
  // Three icons to a row, so column 2 of row 1 is page 5.
  w->select = s16(w->column + 3 * w->row);
  if (pad->pressed & PAD_CIRCLE) {
    w->state = 4;
    startM_PDA_AccessRandomDraw(p);
  } else if (pad->pressed & PAD_CROSS) {
    w->state = 4;
    // In state 4, select is the answer that M_PDAProc reads, and -1 asks it to close the PDA.
    w->select = -1;
  }
}

ProcWord M_PDA_MenuDraw(ProcessRecord* p) {
  auto* w = work<PDAMenuWork>(p);
  switch (w->state) {
    case 0: {
      for (s32 n = 0; n < PDA_PAGES; ++n) {
        w->icon[n] = H_CreateBlbrd(PDA_BLBRD, 16 + n, kIcon[n][0], kIcon[n][1], BLBRD_PLAY_LOOP, 97);
        M_PDA_Alpha(w->icon[n], 0);
        if (n < PDA_PAGES - 1) {
          s32 unread = 0;
          M_PDA_MenuCount(n, &unread, nullptr);
          // Pages with nothing unread get no badge, and the slot stays null, which the fade below
          // tests.
          if (unread != 0) {
            w->badge[n] = H_CreateBlbrd(PDA_BLBRD, 22, kIcon[n][0] + 4.0f, kIcon[n][1], BLBRD_PLAY_LOOP, 21);
            M_PDA_Alpha(w->badge[n], 0);
          }
        }
      }
      const s32 page = w->select;
      w->cursor = H_CreateBlbrd(PDA_BLBRD, 35, kIcon[page][0], kIcon[page][1], BLBRD_PLAY_LOOP, 22);
      M_PDA_Alpha(w->cursor, 0);
      // Splits the starting page back into a grid place: page 4 becomes column 1, row 1.
      w->column = s16(page % 3);
      w->row = s16(page / 3);
      w->title = startM_PDA_TitleDraw(p, -1);
      w->state = 2;
      w->frame = 0;
      [[fallthrough]];
    }
    case 2:
      // One icon starts to fade in every ten frames, so frames 0 to 50 cover icons 0 to 5.
      if (w->frame % 10 == 0 && w->frame <= 50) {
        const s32 k = w->frame / 10;
        __startH_BlbrdFadeInDraw(p, w->icon[k], 0);
        if (k < PDA_PAGES - 1 && w->badge[k]) __startH_BlbrdFadeInDraw(p, w->badge[k], 0);
      }
      if (w->frame == 80) {
        show(w->cursor);
        M_PDA_MenuNumFnt();
        // M_PDAProc waits for state 3 before it moves on to watch for a choice.
        w->state = 3;
        break;
      }
      ++w->frame;
      break;
    case 3: {
      M_PDA_MenuNumFnt();
      ProcessRecord* key = key_of_menu(w);
      auto* k = key ? work<PDAKeyWork>(key) : nullptr;
      // The menu ignores input as long as a saver is held, so the press that ends the saver does
      // not also move the cursor.
      if (k && !k->saver) M_PDA_MenuCtrl(p, w);
      // After cross, select is -1 and must not index kIcon, so the cursor stays where it was.
      if (w->cursor && w->select >= 0) w->cursor->x = kIcon[w->select][0], w->cursor->y = kIcon[w->select][1];
      break;
    }
    case 4:
      // The menu has answered and only keeps its numbers on screen until M_PDAProc sets state 5.
      M_PDA_MenuNumFnt();
      break;
    case 5:
      return PROC_END;
    default:
      break;
  }
  return PROC_CONTINUE;
}

void M_PDA_MenuDrawDel(ProcessRecord* p) {
  auto* w = work<PDAMenuWork>(p);
  if (!w) return;
  H_DestroyBlbrd(w->cursor);
  for (BlbrdSprite* s : w->icon) H_DestroyBlbrd(s);
  for (BlbrdSprite* s : w->badge) H_DestroyBlbrd(s);
  custom_free(w);
}

// ---- the shell ----

s16 body_state(PDAProcWork* w) {
  // Gives -1 when there is no body, which state 8 accepts as closed.
  auto* b = w->body ? work<PDABodyWork>(w->body) : nullptr;
  return b ? b->state : -1;
}
// Gives null once the menu is ending, so callers do not write to work that may already be freed.
PDAMenuWork* menu_of(PDAProcWork* w) { return w->menu && !gone(w->menu) ? work<PDAMenuWork>(w->menu) : nullptr; }

void end_menu(PDAProcWork* w) {
  if (PDAMenuWork* m = menu_of(w)) m->state = 5;
}

ProcWord M_PDAProc(ProcessRecord* p) {
  auto* w = work<PDAProcWork>(p);
  switch (w->state) {
    case 0:
      ReqVoiceNaviSe(36);
      w->state = 1;
      [[fallthrough]];
    case 1:
      _H_SetupBlbrdFile(PDA_COMMON_BLBRD, "m_pda", __LINE__);
      _H_SetupBlbrdFile(PDA_BLBRD, "m_pda", __LINE__);
      w->state = 2;
      break;
    case 2:
      if (H_ChkSetupEndBlbrd(PDA_COMMON_BLBRD) == 1 && H_ChkSetupEndBlbrd(PDA_BLBRD) == 1) {
        PDABodyWork* b = nullptr;
        w->body = start<PDABodyWork>(p, "M_PDA_BodyDraw", M_PDA_BodyDraw, M_PDA_BodyDrawDel, &b);
        // Without its body the PDA cannot open: it ends at once.
        if (!b) return PROC_END;
        // The flag is passed on here because start_pda sets it on the shell, while the body is the
        // one that draws the shade.
        b->dungeon = w->dungeon;
        w->state = 3;
      }
      break;
    case 3:
      if (body_state(w) == 3) {
        // State 3 is also the way back from a page. pageNo is kept, so the new menu opens with its
        // cursor on the page just left.
        w->menu = startM_PDA_MenuDraw(p, w->pageNo < 0 ? 0 : w->pageNo, g_pTskKey);
        if (!w->menu) return PROC_END;
        w->state = 4;
      }
      break;
    case 4: {
      PDAMenuWork* m = menu_of(w);
      if (m && m->state == 3) w->state = 5;
      ProcessRecord* key = M_PDA_KeyOf(g_pTskKey);
      auto* k = key ? work<PDAKeyWork>(key) : nullptr;
      // Cross closes the PDA even while the icons are still fading in, unless the keys are locked.
      if (k && !k->keyLock && (padinfo[0].pressed & PAD_CROSS)) w->state = 7;
      break;
    }
    case 5: {
      PDAMenuWork* m = menu_of(w);
      // If the menu has vanished there is no answer to wait for, so the PDA closes.
      if (!m) {
        w->state = 7;
        break;
      }
      if (m->state != 4) break;
      w->pageNo = m->select;
      if (w->pageNo >= PDA_PAGES) {
        VOST_ASSERT_FAIL();
        w->pageNo = -1;
      }
      if (w->pageNo >= 0) {
        // The menu is told to end before the page starts, since the page takes its place on the
        // screen.
        m->state = 5;
        w->page = m_pda_func[w->pageNo](p, g_pTskKey);
        w->state = 6;
      } else {
        w->state = 7;
      }
      break;
    }
    case 6:
      // A page that failed to start is null and counts as gone, so the menu simply comes back.
      if (gone(w->page)) {
        w->page = nullptr;
        w->state = 3;
      }
      break;
    case 7:
      end_menu(w);
      // Only an open body can be told to close, because state 4 counts from the frame that state 2
      // reset.
      if (body_state(w) == 3) work<PDABodyWork>(w->body)->state = 4;
      w->state = 8;
      break;
    case 8:
      // Waits for the closing slide, so the shell and its sprite files outlast the body's
      // animation.
      if (body_state(w) == 5 || body_state(w) < 0) w->state = 9;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_PDAProcDel(ProcessRecord* p) {
  auto* w = work<PDAProcWork>(p);
  // State 0 goes on to the setup calls in its first pass, so above 0 both files were requested and
  // need releasing.
  if (w && w->state > 0) {
    _H_ReleaseBlbrdFile(PDA_COMMON_BLBRD, "m_pda", __LINE__);
    _H_ReleaseBlbrdFile(PDA_BLBRD, "m_pda", __LINE__);
  }
  custom_free(w);
  // Done here and not in the closing states, so the HUD comes back however the shell ends.
  hud_visible(1);
}

ProcessRecord* start_pda(ProcessRecord* parent) {
  PDAProcWork* w = nullptr;
  ProcessRecord* p = start<PDAProcWork>(parent, "M_PDAProc", M_PDAProc, M_PDAProcDel, &w);
  if (!p) return nullptr;
  const u16 gmap = St_GetGlobalMapId(0);
  // Maps 1 to 135 count as the dungeon. M_PDA_HunterPoint tests the same range, so the two should
  // change together.
  w->dungeon = gmap >= 1 && gmap <= 135 ? 1 : 0;
  return p;
}

void stop_ring() {
  s32 melody = GetPDAConfig_arrivalMelody();
  // A melody setting outside the table rings nothing to stop.
  if (melody >= 0 && melody < PDA_MELODIES) StopSe(GetPDAMelodySe(melody));
}

// Everything the PDA can hold, registered quietly.
void fill_all() {
  PDAWork* pda = St_GetPDAWork();
  const u32 announce = pda->announce;
  // The flag is saved, cleared for the loops and put back at the end. A return added in between
  // would leave it cleared.
  pda->announce = 0;
  for (s32 n = 0; n < 100; ++n) SetPDAContWork_Get(0, 0, n);
  // Each row has its own number of entries, so the inner loop takes its limit from here.
  static const s32 kRowSize[10] = {64, 32, 32, 32, 16, 32, 32, 32, 16, 8};
  for (s32 r = 0; r < 10; ++r)
    for (s32 s = 0; s < kRowSize[r]; ++s) SetPDAContWork_Get(1, r, s);
  for (s32 kind = 1; kind <= 87; ++kind) M_PDA_Flag_KillEnemy(kind, 1, 31);
  for (s32 m = 0; m < 26; ++m) SetPDAContWork_GetMemo(m, 1);
  for (s32 c = 0; c < 3; ++c)
    for (s32 e = 0; e < 20; ++e) SetPDAContWork_Get(4, c, e);
  for (s32 m = 0; m < PDA_MELODIES; ++m) M_PDA_Flag_GetMelody(m);
  pda->announce = announce;
}

}  // namespace

// Reads the first member of the body's work as the key process, so key must remain the first field
// of PDABodyWork.
ProcessRecord* M_PDA_KeyOf(void* keyLink) { return keyLink ? *static_cast<ProcessRecord**>(keyLink) : nullptr; }

// The pointer leads into the key task's own work, so it holds only while that task lives and
// should be fetched again on each pass.
PadInfo* M_PDA_PadInfo(ProcessRecord* key) {
  if (!key || !existProcess(key)) return nullptr;
  auto* w = work<PDAKeyWork>(key);
  return w ? &w->pad : nullptr;
}

// Reports 1 while the screen saver exists. A missing key task reports 0, the same as a key task
// without a saver.
s32 M_PDA_KeyInvalid(ProcessRecord* key) {
  if (!key || !existProcess(key)) return 0;
  auto* w = work<PDAKeyWork>(key);
  return w && w->saver && existProcess(w->saver) ? 1 : 0;
}

void M_PDA_SetKeyLock(ProcessRecord* key, s32 lock) {
  if (!key || !existProcess(key)) return;
  if (auto* w = work<PDAKeyWork>(key)) w->keyLock = lock;
}

ProcessRecord* startM_PDA_MenuDraw(ProcessRecord* parent, s32 page, void* keyLink) {
  if (!keyLink) VOST_ASSERT_FAIL();
  PDAMenuWork* w = nullptr;
  ProcessRecord* p = start<PDAMenuWork>(parent, "M_PDA_MenuDraw", M_PDA_MenuDraw, M_PDA_MenuDrawDel, &w);
  if (!p) return nullptr;
  w->keyLink = keyLink;
  // A page outside the table falls back to 0, since the first state uses select as an index into
  // kIcon.
  w->select = s16(page < 0 || page >= PDA_PAGES ? 0 : page);
  return p;
}

ProcessRecord* startM_PDAProc(ProcessRecord* parent) {
  ProcessRecord* p = start_pda(parent);
  if (!p) return nullptr;
  g_keyLock = 0;
  SetPlayerSpMatter(30);
  stop_ring();
  hud_visible(0);
  return p;
}

ProcessRecord* startM_PDAProc2(ProcessRecord* parent) {
  ProcessRecord* p = start_pda(parent);
  if (!p) return nullptr;
  // With the lock on, input comes from the key task's pad copy, not from the controller, and cross
  // during the menu's fade-in is ignored.
  g_keyLock = 1;
  stop_ring();
  hud_visible(0);
  return p;
}

ProcessRecord* startM_PDAProc_test(ProcessRecord* parent) {
  ProcessRecord* p = start_pda(parent);
  if (!p) return nullptr;
  g_keyLock = 0;
  fill_all();
  return p;
}

s32 M_PDA_SyncWait(ProcessRecord* pda) {
  if (!pda || !existProcess(pda)) return 0;
  auto* w = work<PDAProcWork>(pda);
  // State 5 is where the menu is up and waiting for a choice, so this is 1 only then.
  return w && w->state == 5 ? 1 : 0;
}

s32 M_PDA_Menu_SyncWait(ProcessRecord* pda) {
  if (!pda || !existProcess(pda)) return 0;
  auto* w = work<PDAProcWork>(pda);
  // The page must be alive and have a wait function. The last page is shut out because
  // m_pda_wait_func is one entry shorter than m_pda_func.
  if (!w || w->state != 6 || w->pageNo < 0 || w->pageNo >= PDA_PAGES - 1 || gone(w->page)) return 0;
  return m_pda_wait_func[w->pageNo](w->page);
}

void* M_PDA_KeyTask(ProcessRecord*) { return g_pTskKey; }

void M_PDA_MenuCount(s32 page, s32* unread, s32* total) {
  const PDAWork* p = St_GetPDAWork();
  // Pages without a counter leave both at 0. Either output pointer may be null.
  s32 u = 0, t = 0;
  switch (page) {
    case 0: u = count(p->mailRecv), t = count(p->mailNum); break;
    case 1: u = count(p->dicCnt[1]), t = count(p->dicCnt[0]); break;
    case 2: u = count(p->enemyCnt[1]), t = count(p->enemyCnt[0]); break;
    case 3: u = count(p->memoNum0), t = count(p->memoNum); break;
    case 4: u = count(p->helpCnt[1]), t = count(p->helpCnt[0]); break;
    default: break;
  }
  if (unread) *unread = u;
  if (total) *total = t;
}

void M_PDA_MenuNumStr(s32 page, char* out, u32 size) {
  if (!out || size == 0) return;
  s32 u, t;
  M_PDA_MenuCount(page, &u, &t);
  // Each number is padded to three places, so 3 of 12 reads "  3/ 12" and the columns line up.
  std::snprintf(out, size, "%3d/%3d", u, t);
}

s32 M_PDA_HunterPoint() {
  u16 gmap = St_GetGlobalMapId(0);
  if (gmap < 1 || gmap > 135) return 0;
  const GldWork* g = GetRankWork();
  s32 run = g->runCount;
  // The count is clamped after the assertion to keep the index inside the seven entries of
  // kRunBonus.
  if (run < 0 || run > 6) {
    VOST_ASSERT_FAIL();
    run = run < 0 ? 0 : 6;
  }
  // Adds the bonus for the run count to the run's points: 1500 points with a count of 2 gives 1500
  // + 4000 = 5500.
  return s32(g->runPoint + u32(kRunBonus[run]));
}

void M_PDA_HunterPointStr(char* out, u32 size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "HUNTER-POINT %6d", M_PDA_HunterPoint());
}
