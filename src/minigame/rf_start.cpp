// The room computer's start controller: the play-disk carousel, the install of the pictures and the five
// data files with a progress bar, and the checks that refuse short or damaged data before play.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/h_snd.h"
#include "core/vosttask.h"
#include "minigame/rf_main.h"
#include "minigame/rf_work.h"
#include "platform/vmath.h"
#include "ui2d/h_blbrd.h"

namespace {

struct CtlWork {
  // state is 0 for setup, 1 while the sounds load and 2 while the carousel runs.
  s32 state, status;
};

struct StartSystem {
  // step runs from 0 (waiting for sprites) through 1 (disks appear), 2 (choice) and 3 (install) to
  // 14 (finish), with 15 for cancelling. real is the install's true percentage and shown the one
  // on the bar.
  s32 current, cursor, count, step, chosen, real, shown, animDone;
  f32 angleStep;
  s32 requests;
  f32 angle[3];
  ProcessRecord* trail[3];
  f32 target;
  CDvdReadReq* req[5];
  f32 pos[14][2];
  // Entries 0 to 10 are the panel pictures and 11 to 13 the disks. Entry 4 is never created, so
  // users have to allow for null.
  BlbrdSprite* spr[14];
  // What the install delivered: each data file's size, and whether the completion ran.
  u32 size[5];
  u8 copied[5];
  s32 completed;
};
StartSystem* _ssp;

struct Row {
  // Type 1 loads an image into slot, type 0 reads data file number slot into area target, and -1
  // ends the list.
  s32 type, slot;
  char name[32];
  s32 target;
};
// 10 named images, 20 enemy images, 5 data files and the end row.
constexpr s32 kRows = 36;
Row scenario_list1[kRows];
const Row scenario_list_end[1] = {{-1, 0, "", 0}};
bool list_built;

void build_list() {
  if (list_built) return;
  const struct {
    s32 slot;
    const char* name;
  } images[10] = {{0, "image/rf_title"}, {2, "image/gameover"}, {3, "image/theend"},  {6, "image/gion"},
                  {7, "image/effect"},   {8, "image/dwin"},     {9, "image/setumei"}, {96, "image/treasure"},
                  {98, "image/font"},    {10, "image/dunparts"}};
  s32 n = 0;
  for (const auto& im : images) {
    scenario_list1[n] = Row{1, im.slot, "", -1};
    std::snprintf(scenario_list1[n].name, 32, "%s", im.name);
    ++n;
  }
  for (s32 k = 0; k < 20; ++k) {
    scenario_list1[n] = Row{1, 50 + k, "", -1};
    std::snprintf(scenario_list1[n].name, 32, "image/ene%03d", k + 1);
    ++n;
  }
  const char* data[5] = {"scenario/rf01.enm", "scenario/rf01.itm", "scenario/rf01.map", "scenario/rf01.eve",
                         "scenario/rf01.wrd"};
  for (s32 k = 0; k < 5; ++k) {
    scenario_list1[n] = Row{0, k, "", k};
    std::snprintf(scenario_list1[n].name, 32, "%s", data[k]);
    ++n;
  }
  scenario_list1[n] = Row{-1, 0, "", 0};
  list_built = true;
}

// Only disk 0 has contents. Another disk gets the empty list, which asks for nothing and so counts
// as fully installed.
const Row* list_of(s32 disk) {
  build_list();
  return disk == 0 ? scenario_list1 : scenario_list_end;
}

// Gives the destination of a data file and its capacity, which the caller uses to limit the copy.
u8* target_area(s32 t, u32* cap) {
  switch (t) {
    case 0: *cap = RF_ENM_AREA; return rf->enm;
    case 1: *cap = RF_ITM_AREA; return rf->itm;
    case 2: *cap = RF_MAP_AREA; return rf->map;
    case 3: *cap = RF_EVE_AREA; return rf->eve;
    case 4: *cap = RF_WRD_AREA; return rf->wrd;
    default: *cap = 0; return nullptr;
  }
}

f32 disk_scale_at(f32 a) { return _ScaleCalc(a); }
void disk_offset(f32 a, f32* px, f32* py) {
  // The quarter turn puts angle 0 at 270 degrees, which is offset 0,-80: the top of the ellipse,
  // where _ScaleCalc gives full size.
  s32 A = s32(360.0f + (a - 90.0f)) % 360;
  if (A < 0) A += 360;
  f32 th = 3.14159265f * f32(A) / 180.0f;
  *px = 130.0f * vm_cosf(th);
  *py = 80.0f * vm_sinf(th);
}
void place_disk(s32 i, f32 px, f32 py, f32 s, bool alpha) {
  BlbrdSprite* sp = _ssp->spr[11 + i];
  if (!sp) return;
  // 88 and 76 are taken off in proportion to the scale, so the disk grows and shrinks about its
  // centre.
  sp->x = 256.0f + px - 88.0f * s;
  sp->y = 240.0f + py - 76.0f * s;
  sp->scaleX = sp->scaleY = s;
  sp->playMode = 3;
  if (alpha) M_SetAlphaBLBRD(0, sp, u8(s == 1.0f ? 255 : s32(255.0f * 0.8f * s)));
}
void show(s32 anim, bool on) {
  BlbrdSprite* sp = _ssp->spr[anim];
  if (!sp) return;
  sp->playMode = on ? 3 : 4;
  if (on) sp->x = _ssp->pos[anim][0], sp->y = _ssp->pos[anim][1];
}

// If the allocation fails _ssp stays null, and the controller reports -1 when it reaches state 2.
void _StartSystemInit() {
  _ssp = static_cast<StartSystem*>(custom_calloc(1, sizeof(StartSystem), MEM_CATEGORY_GAME, "rf_start", __LINE__));
  if (!_ssp) return;
  _ssp->count = 1;
  _ssp->angleStep = 360.0f / f32(_ssp->count);
  _H_SetupBlbrdFile(28, "rf_start", __LINE__);
}

// Destroys the sprites before releasing the billboard file they were made from, and frees reads
// still pending when the carousel ends early. A null _ssp is accepted.
void _StartSystemTerm() {
  if (!_ssp) return;
  for (BlbrdSprite*& s : _ssp->spr)
    if (s) H_DestroyBlbrd(s), s = nullptr;
  for (CDvdReadReq*& r : _ssp->req)
    if (r) H_CDvdFree(r), r = nullptr;
  _H_ReleaseBlbrdFile(28, "rf_start", __LINE__);
  custom_free(_ssp);
  _ssp = nullptr;
}

void _ProgressBarDraw(s32 x, s32 y, s32 w, s32 h, s32 pct) {
  if (pct < 0) pct = 0;
  if (pct > 100) pct = 100;
  rf_BltRect_NT(x, y, (w * pct) / 100, h, 0, 0, 160, 255);
}

s32 _StartSystemProc(ProcessRecord* self);

void _DarivereStartControlDell(ProcessRecord* self) {
  auto* w = static_cast<CtlWork*>(self->data);
  _StartSystemTerm();
  // With status 1 the mini-game's data stays alive for the play that follows. For any other ending
  // the controller still owns it and tears it down here, with rf_ParaTerminate before rf itself is
  // deleted.
  if (w && w->status != 1) {
    rf_BltTerminate();
    rf_MessageTerminate();
    if (rf) {
      rf_ParaTerminate();
      SAFE_DELETE_func(rf);
      rf = nullptr;
      rfbtl = nullptr;
      rfmon = nullptr;
    }
  }
  custom_free(self->data);
}

ProcWord _DarivereStartControl(ProcessRecord* self) {
  auto* w = static_cast<CtlWork*>(self->data);
  switch (w->state) {
    case 0:
      _StartSystemInit();
      rf_BltInitialize();
      rf_MessageInitialize();
      rf_init_darivere();
      SetupSe(2, 5);
      w->state = 1;
      break;
    case 1:
      if (SyncSetupSe(2)) w->state = 2;
      break;
    case 2: {
      if (!rf || !_ssp || !bs) {
        w->status = -1;
        break;
      }
      // Once a result is set the carousel no longer runs, but the process stays so that the status
      // can still be read.
      if (w->status != 0) break;
      s32 r = _StartSystemProc(self);
      if (r == 1) {
        w->status = 1;
        rf_HzChange_Init();
      } else if (r == -1) {
        w->status = -1;
      }
      rf_BltDraw();
      break;
    }
  }
  rf_TimerAdditional();
  return PROC_CONTINUE;
}

// Runs one step of the carousel and returns 0 while it goes on, 1 when the data is ready and -1
// when cancelled or refused. timer[9] is the clock of the steps; t9 is a reference, so setting it
// to 0 restarts the real timer.
s32 _StartSystemProc(ProcessRecord* self) {
  StartSystem* s = _ssp;
  u32& t9 = rf->timer[9];
  const s32 n = s->count;
  s32 result = 0;
  switch (s->step) {
    case 0: {
      // No sprite is created until the billboard file has finished loading.
      if (H_ChkSetupEndBlbrd(28) != 1) break;
      static const f32 kPos[14][2] = {{79, 254},  {102, 344}, {105, 285}, {105, 285}, {0, 0},     {168, 285}, {168, 285},
                                      {168, 285}, {168, 285}, {168, 285}, {192, 304}, {640, 640}, {640, 640}, {640, 640}};
      for (s32 a = 0; a < 14; ++a) {
        if (a == 4) continue;
        s->pos[a][0] = kPos[a][0];
        s->pos[a][1] = kPos[a][1];
        f32 depth = a == 0 ? 2.0f : a >= 11 ? 3.0f : 1.9f;
        s->spr[a] = H_CreateBlbrd(28, a, kPos[a][0], kPos[a][1], 3, depth);
      }
      for (s32 i = 0; i < 3; ++i) {
        s->trail[i] = s->spr[11 + i] ? startM_FollowBlbrd(self, s->spr[11 + i], 2, 5) : nullptr;
        if (s->trail[i]) M_FollowBlbrd_ResetPos(s->trail[i]);
      }
      for (s32 a = 0; a < 11; ++a) show(a, false);
      for (s32 i = 0; i < 3; ++i)
        if (i >= n && s->spr[11 + i]) s->spr[11 + i]->playMode = 4;
      s->angle[0] = 0;
      s->angle[1] = s->angleStep;
      s->angle[2] = 2 * s->angleStep;
      s->step = 1;
      t9 = 0;
      break;
    }
    case 1: {
      const f32 t = f32(t9);
      for (s32 i = 0; i < n && i < 3; ++i) {
        f32 px, py, S = disk_scale_at(s->angle[i]);
        disk_offset(s->angle[i], &px, &py);
        // For the first 30 ticks the disk grows from nothing at the centre. Over the next 30 it
        // moves out to its place while its scale goes from 1 to S; at tick 45 it is halfway in
        // both.
        if (t9 < 30) place_disk(i, 0, 0, t / 30.0f, false);
        else if (t9 < 60) {
          f32 k = (t - 30.0f) / 30.0f;
          place_disk(i, px * k, py * k, 1.0f - (1.0f - S) * k, false);
        }
      }
      if (t9 >= 60) {
        rf->timer[8] = 0;
        s->step = 2;
      }
      break;
    }
    case 2: {
      for (s32 i = 0; i < n && i < 3; ++i) {
        f32 px, py;
        disk_offset(s->angle[i], &px, &py);
        place_disk(i, px, py, disk_scale_at(s->angle[i]), true);
        if (s->spr[11 + i]) s->spr[11 + i]->brightness = 1.0f;
      }
      BlbrdSprite* front = s->spr[11 + s->current];
      // For 30 ticks the front disk fades from brightness 1.5 back to normal, and the break means
      // the buttons are not read during that time.
      if (rf->timer[8] < 30) {
        if (front) front->brightness = 1.5f - f32(rf->timer[8]) / 60.0f;
        break;
      }
      const u16 neu = padinfo[0].pressed;
      if (neu & PAD_CIRCLE) {
        rfPLAY_SE(1, 0);
        if (front) front->brightness = 1.0f;
        // This has to be set before _DataInstall, which picks its file list by s->chosen.
        s->chosen = s->current;
        s->step = 3;
        s->real = _DataInstall(0);
        s->shown = 0;
        s->animDone = 0;
        t9 = 0;
      } else if (neu & PAD_CROSS) {
        t9 = 0;
        s->step = 15;
        rfPLAY_SE(2, 0);
      }
      break;
    }
    case 3:
    case 15: {
      const f32 t = f32(t9);
      // Accepting and cancelling share this ending: 15 ticks back to the centre, 15 to shrink
      // away, then the disk is hidden.
      for (s32 i = 0; i < n && i < 3; ++i) {
        f32 px, py, S = disk_scale_at(s->angle[i]);
        disk_offset(s->angle[i], &px, &py);
        if (t9 < 15) place_disk(i, px * (15.0f - t) / 15.0f, py * (15.0f - t) / 15.0f, S + (1.0f - S) * t / 30.0f, false);
        else if (t9 < 30) place_disk(i, 0, 0, 1.0f - (t - 15.0f) / 15.0f, false);
        else if (s->spr[11 + i]) s->spr[11 + i]->playMode = 4;
      }
      if (s->step == 15) {
        if (t9 >= 30) {
          for (ProcessRecord* tr : s->trail)
            if (tr) M_FollowBlbrd_SetVisible(tr, 0);
          result = -1;
        }
        break;
      }
      // animDone makes this happen once, and the install cannot finish on screen before it.
      if (t9 >= 45 && !s->animDone) {
        for (ProcessRecord* tr : s->trail)
          if (tr) M_FollowBlbrd_ResetPos(tr), M_FollowBlbrd_SetVisible(tr, 0);
        s->animDone = 1;
      }
      if (t9 >= 16) {
        s->real = _DataInstall(1);
        s->shown += 2;
        show(0, true);
        show(3, true);
        show(1, true);
        // The bar gains at most 2 per call and never passes the true progress: with real at 40 it
        // goes from 38 to 40 and stays there. Even an instant install therefore takes 50 calls to
        // fill.
        if (s->real < s->shown) s->shown = s->real;
        if (s->shown >= 100 && s->animDone) {
          s->shown = 100;
          t9 = 0;
          s->step = 14;
        }
      }
      break;
    }
    case 14:
      // The full bar stays up for 31 ticks before the data is checked.
      if (t9 >= 31) {
        show(0, false);
        show(3, false);
        show(1, false);
        // The data passed the install's checks only when every file arrived whole.
        const char* why = nullptr;
        if (!rf_CheckInstalledData(s->size, &why)) {
          std::fprintf(stderr, "vost: minigame: %s; back to the room\n", why);
          // The refusal uses the same result as a cancel, so the controller then releases
          // everything that was installed.
          result = -1;
        } else {
          result = 1;
        }
      }
      break;
    default: break;
  }
  BlbrdSprite* frame = s->spr[1];
  if (s->shown >= 1 && frame && frame->playMode != 4) _ProgressBarDraw(104, 346, 303, 21, s->shown);
  return result;
}

}  // namespace

// Scale of a disk by angle, from how far the angle lies from 180: 0 degrees gives 1.0, 90 gives
// 0.4 + 0.6 * 0.707 = 0.82, and 180 would give 0.4 but is raised to 0.42.
f32 _ScaleCalc(f32 a) {
  s32 A = s32(360.0f + a) % 360;
  if (A < 0) A += 360;
  s32 d = A - 180 < 0 ? 180 - A : A - 180;
  f32 v = d <= 90 ? vm_sinf(3.14159265f * f32(d) / 360.0f) : vm_cosf(3.14159265f * f32(180 - d) / 360.0f);
  f32 S = 0.4f + 0.6f * v;
  return S < 0.42f ? 0.42f : S;
}

// Mode 0 queues every load of the chosen disk and returns 0. Any other mode polls them, copies the
// data files that have arrived and returns the percentage done.
s32 _DataInstall(s32 mode) {
  StartSystem* s = _ssp;
  const Row* list = list_of(s->chosen);
  if (mode == 0) {
    rfPLAY_SE(33, 0);
    s->requests = 0;
    for (const Row* r = list; r->type != -1; ++r) {
      if (r->type == 1) {
        rf_LoadImage_N(r->slot, r->name);
        ++s->requests;
      } else if (r->slot >= 0 && r->slot < 5) {
        std::snprintf(rf->text, sizeof rf->text, "adv/rf/%s", r->name);
        s->req[r->slot] = H_ReqCDvdRead(rf->text, 0);
        // A refused read is left out of the total, so the percentage can still reach 100. The
        // file's size then stays 0, which rf_CheckInstalledData compares with the size it needs.
        if (s->req[r->slot]) ++s->requests;
      }
    }
    return 0;
  }
  s32 done = 0;
  for (const Row* r = list; r->type != -1; ++r) {
    if (r->type == 1) {
      if (rf_SyncImage(r->slot)) ++done;
      continue;
    }
    if (r->slot < 0 || r->slot >= 5) continue;
    // done is counted afresh on each call, so a file copied earlier is counted by its flag, its
    // request being gone already.
    if (s->copied[r->slot]) {
      ++done;
      continue;
    }
    CDvdReadReq* q = s->req[r->slot];
    if (!q) continue;
    if (!H_ReqCdvdReadSync(q)) continue;
    char path[64];
    std::snprintf(path, sizeof path, "adv/rf/%s", r->name);
    u32 size = 0, cap = 0;
    const u8* data = H_NameToPtrCDvd(path, &size);
    u8* dst = target_area(r->target, &cap);
    // The copy stops at the capacity of the area, while the size noted below is that of the whole
    // file, or 0 when no data was found.
    if (data && dst) std::memcpy(dst, data, size < cap ? size : cap);
    s->size[r->slot] = data ? size : 0;
    H_CDvdFree(q);
    s->req[r->slot] = nullptr;
    s->copied[r->slot] = 1;
    ++done;
  }
  s32 pct = s->requests == 0 ? 100 : done * 100 / s->requests;
  // rf_AfterInstall may run only once, since a second run would add another "@h" to the names.
  if (pct >= 100 && !s->completed) {
    s->completed = 1;
    rfSTOP_SE(33);
    rf_AfterInstall();
  }
  return pct;
}

// Once the files are in: every item and enemy name gets "@h" after it (names are cut to 29 bytes first,
// so the code never runs into the field after the name), and the map is kept as installed.
void rf_AfterInstall() {
  auto mark = [](u8* area, u32 cap, u32 off) {
    if (off + 32 > cap) return;
    char* name = reinterpret_cast<char*>(area + off);
    size_t n = strnlen(name, 32);
    // 29 bytes of name, 2 of code and the closing zero fill the 32-byte field exactly.
    if (n > 29) n = 29;
    std::memcpy(name + n, "@h", 2);
    name[n + 2] = 0;
  };
  for (s32 i = 0; i < s32(RF_ITM_COUNT); ++i) mark(rf->itm, RF_ITM_AREA, rf_itm_off(i));
  for (s32 k = 0; k < s32(RF_ENM_COUNT); ++k) mark(rf->enm, RF_ENM_AREA, rf_enm_off(k));
  std::memcpy(rf->map0, rf->map, sizeof rf->map0);
}

// The new process takes over the work record and frees it when it ends; if registering fails it is
// freed here and null is returned.
ProcessRecord* rf_CreateDarivereStart_Controler(ProcessRecord* parent) {
  auto* w = static_cast<CtlWork*>(custom_calloc(1, sizeof(CtlWork), MEM_CATEGORY_GAME, "rf_start", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "RF-StartCTL", _DarivereStartControl, _DarivereStartControlDell, w);
  if (!p) custom_free(w);
  return p;
}

s32 rf_tsk_GetDarivereStartStatus(ProcessRecord* controller) {
  // A controller that no longer exists reads as cancelled.
  if (!controller || !existProcess(controller)) return -1;
  return static_cast<CtlWork*>(controller->data)->status;
}

// Needs rf_AfterInstall to have run, because the map checks read the copy in rf->map0. It also
// sets the riddle word count as it goes.
bool rf_CheckInstalledData(const u32 sizes[5], const char** why) {
  static const struct {
    u32 need;
    const char* what;
  } kNeed[5] = {{RF_ENM_NEED, "scenario/rf01.enm is shorter than its 20 enemy records"},
                {RF_ITM_NEED, "scenario/rf01.itm is shorter than its 100 item records"},
                {RF_MAP_NEED, "scenario/rf01.map is shorter than its 10 floors"},
                {RF_EVE_NEED, "scenario/rf01.eve is shorter than its 100 event records"},
                {RF_WRD_NEED, "scenario/rf01.wrd holds no riddle word"}};
  for (s32 i = 0; i < 5; ++i)
    if (sizes[i] < kNeed[i].need) {
      *why = kNeed[i].what;
      return false;
    }
  // The size check above has to come first, because 8 is subtracted from an unsigned size. Only
  // whole records count, and the number is capped at the maximum.
  rf->wrdCount = s32((sizes[4] - 8) / RF_WRD_REC);
  if (rf->wrdCount > s32(RF_WRD_MAX)) rf->wrdCount = RF_WRD_MAX;
  if (!rf_MapValid(rf->map0, why)) return false;
  for (s32 f = 0; f < RF_FLOORS; ++f) {
    // Each floor has 8 bytes of settings after the first 8 bytes of the map, so floor 2 starts at
    // 24. Bytes 0 to 2 name enemy kinds, where a negative value passes, and byte 6 is the largest
    // group.
    const u32 fo = 8 + 8 * u32(f);
    for (u32 i = 0; i < 3; ++i) {
      s8 k = rf_s8(rf->map0, fo + i);
      if (k >= s32(RF_ENM_COUNT)) {
        *why = "scenario/rf01.map names an enemy kind beyond the 20 records";
        return false;
      }
    }
    if (rf_s8(rf->map0, fo + 6) > 8) {
      *why = "scenario/rf01.map allows more than 8 enemies in a group";
      return false;
    }
  }
  return true;
}
