// The mini-game's state block, its two processes, the top state machine and the per-frame dispatch
// by game mode; the sound and music wrappers and the hand-over of the parameter gains.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/h_snd.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwraster.h"
#include "minigame/rf_main.h"
#include "minigame/rf_work.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"
#include "ui2d/h_dbprt.h"

// Runs the mini-game from one RfWork block, with rfbtl and rfmon pointing inside it.
// rf_init_darivere must have made the block before rf_initDariVereProc is called, or that only
// starts a process that ends at once. On each pass _darivere steps the state machine on
// rf_top_code, advances the timers and stops sounds that are due, while a child process does the
// drawing. The value returned by _title_loop or _game_loop becomes the next rf_top_code, and
// within the game rf->mode picks the handler. Code 6 leads to the end, and the block is released
// by _darivereDell.
RfWork* rf;
rf_sa_fmt rf_sa;
RfBattleState* rfbtl;
RfRiddleState* rfmon;
s32 rf_top_code;

namespace {

// State 2 is running and 3 asks _darivere to end on its next pass. The controller is set only by
// rf_initTestProc and is null otherwise.
struct ProcWork {
  s32 state;
  ProcessRecord* controller;
};
struct DrawWork {
  s32 state;
};

ProcessRecord* rf_proc;  // the mini-game process, for the draw process's ending

// The four subsystems are shut down while rf still exists. rfbtl and rfmon point into the same
// block, so they are cleared along with it.
void rf_free_blocks() {
  rf_WindowTerm();
  rf_MessageTerminate();
  rf_ParaTerminate();
  rf_BltTerminate();
  if (rf) SAFE_DELETE_func(rf);
  rf = nullptr;
  rfbtl = nullptr;
  rfmon = nullptr;
}

}  // namespace

// ---- data accessors -------------------------------------------------------------------------------------

u32 rf_map_cell(s32 f, s32 x, s32 y) {
  // A cell outside the floors or the grid, or a missing block, reads as 0xFFFF, so callers may
  // probe past the edge of the map.
  if (!rf || f < 0 || f >= RF_FLOORS || !rf_in_grid(x, y)) return 0xFFFF;
  return rf_u32(rf->map, rf_cell_off(f, x, y));
}
void rf_map_set(s32 f, s32 x, s32 y, u32 code) {
  if (!rf || f < 0 || f >= RF_FLOORS || !rf_in_grid(x, y)) return;
  rf_put32(rf->map, rf_cell_off(f, x, y), code);
}

// These three checks guard the record accessors below: with a bad index or no block, readers give
// 0, false or an empty string and writers do nothing.
static bool item_ok(s32 i) { return rf && i >= 0 && i < s32(RF_ITM_COUNT); }
static bool kind_ok(s32 k) { return rf && k >= 0 && k < s32(RF_ENM_COUNT); }
static bool event_ok(s32 e) { return rf && e >= 0 && e < s32(RF_EVE_COUNT); }

const char* rf_itm_name(s32 item) { return item_ok(item) ? rf_text(rf->itm, rf_itm_off(item), 32) : ""; }
u8 rf_itm_count(s32 item) { return item_ok(item) ? rf_u8(rf->itm, rf_itm_off(item) + 32) : 0; }
void rf_itm_set_count(s32 item, s32 n) {
  // Held to what the byte can store: -1 becomes 0 and 300 becomes 255. The limit of 99 belongs to
  // the item code, not to this setter.
  if (item_ok(item)) rf_put8(rf->itm, rf_itm_off(item) + 32, u8(n < 0 ? 0 : n > 255 ? 255 : n));
}
s8 rf_itm_s8(s32 item, u32 field) { return item_ok(item) ? rf_s8(rf->itm, rf_itm_off(item) + field) : 0; }
u16 rf_itm_power(s32 item) { return item_ok(item) ? rf_u16(rf->itm, rf_itm_off(item) + 36) : 0; }
s16 rf_itm_s16(s32 item, u32 field) { return item_ok(item) ? rf_s16(rf->itm, rf_itm_off(item) + field) : 0; }
bool rf_itm_equipped(s32 item) { return item_ok(item) && rf_u8(rf->itm, rf_itm_off(item) + 41) != 0; }
void rf_itm_set_equipped(s32 item, bool on) {
  if (item_ok(item)) rf_put8(rf->itm, rf_itm_off(item) + 41, on ? 1 : 0);
}
const char* rf_enm_name(s32 kind) { return kind_ok(kind) ? rf_text(rf->enm, rf_enm_off(kind), 32) : ""; }
s8 rf_enm_s8(s32 kind, u32 field) { return kind_ok(kind) ? rf_s8(rf->enm, rf_enm_off(kind) + field) : 0; }
s16 rf_enm_s16(s32 kind, u32 field) { return kind_ok(kind) ? rf_s16(rf->enm, rf_enm_off(kind) + field) : 0; }
u32 rf_enm_u32(s32 kind, u32 field) { return kind_ok(kind) ? rf_u32(rf->enm, rf_enm_off(kind) + field) : 0; }
s8 rf_eve_s8(s32 e, u32 field) { return event_ok(e) ? rf_s8(rf->eve, rf_eve_off(e) + field) : 0; }
s16 rf_eve_s16(s32 e, u32 field) { return event_ok(e) ? rf_s16(rf->eve, rf_eve_off(e) + field) : 0; }
const char* rf_eve_text(s32 e) { return event_ok(e) ? rf_text(rf->eve, rf_eve_off(e) + 58, 64) : ""; }

// 128 flags are packed into words of 32 bits: flag 84 is bit 20 of word 2. A number out of range
// reads as false.
bool rf_ChkEventFlag(s32 n) { return rf && n >= 0 && n < 128 && (rf->eflag[n / 32] >> (n % 32) & 1); }
void rf_SetEventFlag(s32 n) {
  if (rf && n >= 0 && n < 128) rf->eflag[n / 32] |= 1u << (n % 32);
}
void rf_ClrEventFlag(s32 n) {
  if (rf && n >= 0 && n < 128) rf->eflag[n / 32] &= ~(1u << (n % 32));
}

u16 rf_pad_new() { return padinfo[0].pressed; }
u16 rf_pad_rep() { return padinfo[0].repeat; }
// Clears the shared pad state itself, so whatever reads these two fields later in the same frame
// sees no key.
void rf_pad_drop() {
  padinfo[0].pressed = 0;
  padinfo[0].repeat = 0;
}

// ---- allocation, debug, sounds, gains --------------------------------------------------------------

void* SAVE_NEW_func(u32 size) { return custom_calloc(1, size, MEM_CATEGORY_GAME, "rf_main", __LINE__); }
void SAFE_DELETE_func(void* p) { custom_free(p); }

// The first two arguments are ignored. The text replaces the last one in rf->text and is cut to
// that buffer's size.
void rfDBGD(s32, s32, const char* fmt, ...) {
  if (!rf) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(rf->text, sizeof rf->text, fmt, ap);
  va_end(ap);
}

void rfPLAY_SE(s32 n, u32 frames) {
  ReqSe(n + 72);
  // With frames given, the stop time is noted on timer[0]: 30 frames asked at 100 gives 130, and
  // _darivere then stops the sound. With 0 no stop is scheduled here.
  if (frames && rf && n >= 0 && n < 50) rf->seStop[n] = rf->timer[0] + frames;
}
void rfSTOP_SE(s32 n) { StopSe(n + 72); }

// rf->music holds what was last requested: -1 for none, 0 for the title, 1 for the dungeon. The
// test lets callers ask on every frame without restarting the piece.
void rfTitleBGMcall() {
  if (rf->music != 0) {
    ReqBgm(54);
    rf->music = 0;
    rf->timer[4] = 0;
  }
}
void rfTitleBGMstop() {
  if (rf->music != -1) {
    StopBgm();
    rf->music = -1;
  }
}
void _dungeon_bgm_play() {
  if (rf->music != 1) {
    ReqBgm(58);
    rf->music = 1;
  }
}
void _dungeon_bgm_stop() {
  // Stops the music only if it is the dungeon's, so a title piece plays on.
  if (rf->music == 1) {
    StopBgm();
    rf->music = -1;
  }
}

void RF_ClrRF2VOSTpara() {
  std::memset(rf->gains, 0, sizeof rf->gains);
  rf->gainsFlag = 0;
}
void RF_CpySaveRF2VOSTpara() {
  // Each gain is narrowed to 16 bits here. gainsFlag then marks the copy as filled, while
  // RF_CpyLoadRF2VOSTpara writes the gains back without looking at it.
  for (s32 i = 0; i < 23; ++i) rf->gains[i] = s16(GetRF2VOSTpara(i));
  rf->gainsFlag = 1;
}
void RF_CpyLoadRF2VOSTpara() {
  for (s32 i = 0; i < 23; ++i) SetRF2VOSTpara(i, rf->gains[i]);
}

void rf_TimerAdditional() {
  if (!rf) return;
  // Every timer goes up by one per pass, so code that wants to measure a wait sets its timer to 0
  // first.
  for (u32& t : rf->timer) ++t;
}

void rf_Set_SUB_GM_COMMAND_to_GM_COMMAND() {
  rf_SetMessage(1000 + rf->cmdCursor);
  // Mode 16 is the lowest of the range that _game_loop hands to rf_CommandMenu.
  rf->mode = 16;
}
void rf_Set_SUB_GM_COMMAND_to_GM_START() {
  rf_ClearMessage();
  rf->mode = 1;
}

// ---- start and end ----------------------------------------------------------------------------------------

void rf_init_darivere() {
  rf = static_cast<RfWork*>(SAVE_NEW_func(sizeof(RfWork)));
  // On failure rf stays null, which rf_initDariVereProc tests for. The two inner pointers are set
  // before _InitValue, so they are valid during the set-up.
  if (!rf) return;
  rfbtl = &rf->btl;
  rfmon = &rf->mon;
  _InitValue();
  ClrRF2VOSTpara();
}

void _InitValue() {
  rf_ParaInitialize();
  rf->resume = 0;
  rf->offX = rf->offY = 0;
  rf->grpOffX[0] = rf->grpOffX[1] = rf->grpOffY[0] = rf->grpOffY[1] = 0;
  rf->stepX = rf->stepY = 0;
  rf->winOpen = 0;
  // Must be -1, not 0: 0 stands for the title music, and rfTitleBGMcall would then skip its first
  // request.
  rf->music = -1;
  rf_SetFade(0);
  rf_top_code = 0;
  rf->titleCursor = 0;
  rf->cmdCursor = rf->sysCursor = rf->itemCursor = rf->btlCursor = rf->tgtCursor = rf->ynCursor = 0;
  rf->selCursor = rf->cmdWord[0] = rf->cmdWord[1] = 0;
  std::memset(rf->spare, 0, sizeof rf->spare);
  std::memset(rf->timer, 0, sizeof rf->timer);
  std::memset(rf->seStop, 0, sizeof rf->seStop);
  rf->msgReq = rf->msgShown = -1;
  rf->msgReveal = 0;
  rf->itemScroll = 0;
  rf->pushKey = 0;
  rf->explain = 0;
  rf->btl.encount = 1;
  // The 2x screen: a copy raster of the main camera's size, its camera and the screen quad.
  RwCamera* main = getVostCameraA();
  // An existing copy raster is kept, so a second start does not create another one with its camera
  // and quad.
  if (bs && main && RwCameraGetRaster(main) && !bs->copy) {
    RwRaster* fb = RwCameraGetRaster(main);
    bs->copy = RwRasterCreate(RwRasterGetWidth(fb), RwRasterGetHeight(fb), RwRasterGetDepth(fb),
                              rwRASTERTYPECAMERATEXTURE);
    _Create2PathCamera(activeWorldIdx, bs->copy);
    rfCreateScreenPoly(main);
  }
}

static void _darivereDell(ProcessRecord* self) {
  rf_free_blocks();
  custom_free(self->data);
  rf_proc = nullptr;
}

static void _darivereDrDell(ProcessRecord* self) { custom_free(self->data); }

// Code 0 waits for the start controller, 2 for rf_HzChange_Loop, 3 is the title, 5 the game and 6
// the end. Other codes do nothing.
static void _darivere_sub_main(ProcessRecord*, ProcWork* w) {
  switch (rf_top_code) {
    case 0:
      if (w->controller) {
        s32 st = rf_tsk_GetDarivereStartStatus(w->controller);
        // 1 goes on to code 2 and -1 to the end; with any other status the wait continues. The
        // controller is killed once and its pointer cleared.
        if (st == 1 || st == -1) {
          killProcess(w->controller);
          w->controller = nullptr;
          rf_top_code = st == 1 ? 2 : 6;
        }
      }
      break;
    case 2:
      if (rf_HzChange_Loop()) {
        rfTitleBGMcall();
        rf_top_code = 3;
      }
      break;
    case 3:
      rf->explain = 0;
      rf_top_code = _title_loop(3);
      break;
    case 5:
      rf_top_code = _game_loop(5);
      break;
    case 6:
      w->state = 3;
      break;
  }
}

static ProcWord _darivere(ProcessRecord* self) {
  auto* w = static_cast<ProcWork*>(self->data);
  // State 3 was set during the pass before. The test for rf comes first because everything below
  // uses the block.
  if (w->state == 3 || !rf) {
    H_DbgPrtCls();
    H_SetNextGmSeq(3);
    return PROC_END;
  }
  _darivere_sub_main(self, w);
  rf_TimerAdditional();
  for (s32 n = 0; n < 50; ++n)
    if (rf->seStop[n] != 0 && rf->seStop[n] <= rf->timer[0]) {
      rf->seStop[n] = 0;
      rfSTOP_SE(n);
    }
  return PROC_CONTINUE;
}

static ProcWord _darivereDraw(ProcessRecord* self) {
  auto* w = static_cast<DrawWork*>(self->data);
  if (!rf) return PROC_CONTINUE;
  // The first pass only marks the process as started and draws nothing.
  if (w->state == 0) {
    w->state = 1;
    return PROC_CONTINUE;
  }
  rf_WindowSync();
  if (rf->explain) rf_BltRect(9, 0, 0, 0, 0, 256, 256);
  rf_BltDraw();
  if (rf_top_code >= 3) rf_ScreenOut();
  return PROC_CONTINUE;
}

// Returns the main process, or null with nothing left running. Until regProcess__ succeeds, w is
// freed here; afterwards it belongs to the process and _darivereDell frees it.
static ProcessRecord* start_processes(ProcessRecord* parent, const char* procName, const char* drawName) {
  auto* w = static_cast<ProcWork*>(custom_calloc(1, sizeof(ProcWork), MEM_CATEGORY_GAME, "rf_main", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, procName, _darivere, _darivereDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  rf_proc = p;
  // An existing window set is kept rather than set up a second time.
  if (!rfWin) rf_WindowInit();
  w->state = 2;
  auto* d = static_cast<DrawWork*>(custom_calloc(1, sizeof(DrawWork), MEM_CATEGORY_GAME, "rf_main", __LINE__));
  ProcessRecord* dp = d ? regProcess__(p, 2113, drawName, _darivereDraw, _darivereDrDell, d) : nullptr;
  if (!dp) {
    custom_free(d);
    // Without its drawing child the main process is of no use, so it is killed as well; w must not
    // be freed here too.
    killProcess(p);
    return nullptr;
  }
  return p;
}

// Without the blocks of a successful start there is nothing to play: back to the room at once.
static ProcWord _no_start(ProcessRecord*) {
  H_SetNextGmSeq(3);
  return PROC_END;
}

ProcessRecord* rf_initDariVereProc(ProcessRecord* parent) {
  if (!rf) return regProcess__(parent, 10, "Rel.DariVere proc", _no_start, nullptr, nullptr);
  ProcessRecord* p = start_processes(parent, "Rel.DariVere proc", "Rel.DariVere draw");
  // Starts at code 2, as there is no controller on this path to move code 0 along.
  if (p) rf_top_code = 2;
  return p;
}

ProcessRecord* rf_initTestProc() {
  ProcessRecord* p = start_processes(nullptr, "peliquar RF proc", "peliquar RF draw");
  if (!p) return nullptr;
  auto* w = static_cast<ProcWork*>(p->data);
  w->controller = rf_CreateDarivereStart_Controler(p);
  rf_top_code = 0;
  return p;
}

// ---- the game loop ---------------------------------------------------------------------------------------

static void walking_screen() {
  rf_ScreenPartsPut();
  rf_DungeonWindowPut();
  rf_CompasMiniMapPut();
  rf_TresurePlatePut();
}

// True after 361 ticks of timer[9], or from tick 61 on with circle, so a key pressed too early
// does not skip the screen.
static bool game_over_wait_done() {
  u32 t = rf->timer[9];
  return t >= 361 || (t >= 61 && (rf_pad_new() & PAD_CIRCLE));
}

// Runs one frame of the current mode and returns the next rf_top_code: the given state to carry
// on, 3 for the title or 6 to leave.
s32 _game_loop(s32 state) {
  rf->flash = 0;
  const s32 m = rf->mode;
  // These two ranges belong to the command menu, which draws over the dungeon view and decides the
  // returned code itself.
  if ((m >= 16 && m <= 161 && m != 256 && m != 257) || (m >= 0x8031 && m <= 0x8072)) {
    rf_ScreenPartsPut();
    rf_DungeonWindowPut();
    return rf_CommandMenu(state);
  }
  switch (m) {
    case 0:
      if (rf_ADV_Event(0)) rf->mode = 1041;
      break;
    case 1:
      _dungeon_bgm_play();
      rf_ScreenPartsPut();
      rf_DungeonWindowPut();
      rf_CompasMiniMapPut();
      rf_GameScreen();
      rf_TresurePlatePut();
      rf_DamagePut();
      break;
    case 2:
      rf->explain = 0;
      walking_screen();
      rf_DamagePut();
      if (game_over_wait_done()) rf_SetGameover();
      break;
    case 256:
      rf_EnemyDraw();
      rf_BattleMode();
      rf_MessagePut();
      rf_StatusPut();
      rf_DamagePut();
      break;
    case 257:
      rf->explain = 0;
      rf_EnemyDraw();
      rf_MessagePut();
      rf_StatusPut();
      rf_DamagePut();
      if (game_over_wait_done()) rf_SetGameover();
      break;
    case 336:
      rf_ScreenPartsPut();
      if (rf_ProcLadder()) rf_Set_SUB_GM_COMMAND_to_GM_START();
      rf_DungeonWindowPut();
      rf_CompasMiniMapPut();
      rf_TresurePlatePut();
      break;
    case 416:
      walking_screen();
      if (rf_ProcPitfall()) rf->mode = 1;
      break;
    case 768: {
      s32 r = rf_ProcWordInput();
      if (r == 1) {
        rf->mode = 1;
      } else if (r == 2) {
        rf->mode = 1;
        // Result 2 may have cost HP, so death is checked after the mode is set, which lets
        // rf_GameOverFlag have the last word.
        if (rf->pl->hp <= 0) rf_GameOverFlag(0);
      }
      break;
    }
    case 1024:
      walking_screen();
      if (rf_ProcMessageEvent()) {
        if (rf_trapDeath) {
          // Cleared as it is used, or the next message event to finish would end the game again.
          rf_trapDeath = 0;
          rf_GameOverFlag(0);
        } else {
          rf->mode = 1;
        }
      }
      break;
    case 1040:
      walking_screen();
      if (rf_ProcADVEvent(1)) {
        const s32 slot = rf->sceneCall[1];
        _dungeon_bgm_stop();
        // The slot comes from event data, so both its range and its table entry are checked before
        // the call.
        if (slot >= 0 && slot < 72 && _SN01_call_scene[slot]) {
          rf_ScriptEntry_CallScene(rf->sceneCall[0], slot);
          rf->mode = 0;
        } else {
          // A scene slot the table does not fill would leave the scene screen empty for ever.
          rf->timer[2] = 0;
          rf->mode = 1041;
        }
      }
      break;
    case 1041:
      walking_screen();
      if (rf_ProcADVEvent(0)) {
        rf->mode = 1;
        rf->pushKey = 0;
      }
      break;
    case 2048:
      rf_InitStaffroll();
      _dungeon_bgm_stop();
      // Starts the count for the white fade in mode 2049.
      rf->timer[9] = 0;
      rf_BltRect_NT(0, 0, 256, 256, 255, 255, 255, 255);
      rf->mode = 2049;
      break;
    case 2049: {
      // Falls by 32 every 8 ticks: 255 at ticks 0-7, 223 at 8, 31 at 56. At 64 it would be -1, so
      // the call below holds it to 0.
      s32 a = 255 - 32 * s32(rf->timer[9] / 8);
      rf_BltRect_NT(0, 0, 256, 256, 255, 255, 255, a < 0 ? 0 : a);
      if (rf->timer[9] >= 65) rf->mode = 2050;
      break;
    }
    case 2050:
      if (rf_ProcStaffroll()) {
        // Stops whatever is playing, where _dungeon_bgm_stop would act only on the dungeon music,
        // and records that none is left.
        StopBgm();
        rf->music = -1;
        rf->mode = 2560;
      }
      break;
    case 2560:
      rf_SetEnding();
      rf->mode = 2561;
      // Run once already here, so the frame that sets up the ending also shows it.
      rf_ProcEnding();
      break;
    case 2561:
      rf_ProcEnding();
      // Circle counts only from tick 91. Game flag 2600 is set on the way back to the title, so it
      // records an ending seen through to this key press.
      if (rf->timer[9] >= 91 && (rf_pad_new() & PAD_CIRCLE)) {
        rfTitleBGMcall();
        SetGameFlag(2600, "rf_main", __LINE__);
        return 3;
      }
      break;
    case 4094:
      rf->explain = 0;
      if (rf_ProcGameover()) {
        rfTitleBGMcall();
        return 3;
      }
      break;
    case 4095:
      // Code 6 makes _darivere_sub_main set state 3, and the process ends on its next pass.
      return 6;
    default:
      break;
  }
  return state;
}
