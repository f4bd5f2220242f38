#include "core/vostharness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/d_sysm.h"
#include "core/dbgmenu.h"
#include "core/h_cdvd.h"
#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwerror.h"
#include "engine/ps2/pds.h"
#include "particles/t_particle.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"
#include "engine/ps2/skydevice.h"
#include "platform/disc/adxf.h"
#include "platform/disc/disc.h"
#include "platform/host0/host0.h"
#include "platform/disc/rofs.h"
#include "platform/dma/dma.h"
#include "platform/gif/gif.h"
#include "platform/kernel/kernel.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/h_dvlicon.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_font.h"
#include "ui2d/s_numfont.h"

namespace {

bool g_up = false;
VostHarness g_how;
bool g_fonts = false;
// The disc the harness put in, and what the drive held before: a harness down puts that back while
// the harness's disc is still in, so a later game without a disc of its own does not start on it.
std::string g_mounted, g_before;

bool failed(const char* step) {
  std::fprintf(stderr, "vost harness: %s failed\n", step);
  return false;
}

// An empty disc, made once per process: the root waits for its sound banks, and reads wait for a
// disc while the drive is empty, so a game without a disc of its own gets one that holds nothing.
const char* emptyDisc() {
  static struct EmptyDisc {
    EmptyDisc() {
      char tmpl[] = "/tmp/vost-empty-disc-XXXXXX";
      if (mkdtemp(tmpl)) dir = tmpl;
    }
    ~EmptyDisc() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
  } disc;
  return disc.dir.c_str();
}

bool startGame(const VostHarness& how) {
  if (how.disc) {
    const std::string before = disc_root();
    if (!disc_set_root(how.disc)) {
      std::fprintf(stderr, "vost harness: no disc folder at %s (built by the sample_disc target)\n", how.disc);
      return false;
    }
    g_before = before;
    g_mounted = disc_root();
  }
  if (!how.disc && !disc_present()) disc_set_root(emptyDisc());
  if (how.host0 && !host0_set_root(how.host0)) {
    std::fprintf(stderr, "vost harness: no host0 folder at %s (built by the devdata target)\n", how.host0);
    return false;
  }
  vostConsoleUp(how.sink);
  initializePS2();
  initializeRWG();
  initializeUser();
  g_fonts = true;
  // Without a disc the start-up's reads fail and leave their error pending: a caller looks at the
  // errors of its own calls.
  RwError e;
  RwErrorGet(&e);
  if (how.root && !(rootProcessId = initRootTask())) return failed("the root process");
  return true;
}

bool startEngine(const VostHarness& how) {
  vostConsoleUp(how.sink);
  if (!RwEngineInit(nullptr, 0, how.arena)) return failed("RwEngineInit");
  if (how.worldPlugin) {
    // As the game does: the pipeline registry's base pipes come before the world library, whose
    // default pipelines are taken from it when the engine opens.
    RpPDSPluginAttach(7);
    for (int i = 0; i < 7; ++i) RpPDSRegisterPipe(&rwPDSGamePipes[i]);
    if (!RpWorldPluginAttach()) return failed("RpWorldPluginAttach");
  }
  if (how.attach) how.attach();
  RwEngineOpenParams params{nullptr};
  if (!RwEngineOpen(&params)) return failed("RwEngineOpen");
  if (how.videoMode >= 0 && !RwEngineSetVideoMode(how.videoMode)) return failed("RwEngineSetVideoMode");
  if (!how.start) return true;
  if (!RwEngineStart()) return failed("RwEngineStart");
  if (how.fonts) {
    S_CHRFNT_Init();
    g_fonts = true;
  }
  return true;
}

bool engineRunning() { return RwEngineInstance && RWSRCGLOBAL(engineStatus) == rwENGINESTATUSSTARTED; }

bool sameEngine(const VostHarness& a, const VostHarness& b) {
  return a.what == VOST_HARNESS_ENGINE && b.what == VOST_HARNESS_ENGINE && a.arena == b.arena &&
         a.worldPlugin == b.worldPlugin && a.attach == b.attach && a.videoMode == b.videoMode && a.start &&
         b.start && a.sink == b.sink;
}

// Things that own engine objects and go back cleanly while the engine still runs.
void releaseWhileTheEngineRuns() {
  for (FntInfoData& f : FntInfo)
    if (f.ras.raster || f.ras.cells) Y_FNTRAS_Free(&f.ras);
}

// Every once-per-program global of the game, back to its value at program start. The engine's
// objects went with the engine and the console's memory with the console, so nothing here is freed:
// it is forgotten. A subsystem whose globals outlive a shut-down (a handle of an engine object, a
// block of the console's memory, a once-only step of the start-up) adds its line here, once.
void forgetOncePerProgramGlobals() {
  // The spine: the first frame only counts, the root's start-up wait counts from zero, the camera,
  // worlds and lights are made again by the start-up.
  vostIdleFirstFrame = true;
  VOST_WAIT_TMR = 0;
  CameraA = nullptr;
  World[0] = World[1] = nullptr;
  Collision[0] = Collision[1] = nullptr;
  activeWorldIdx = 0;
  vostBgColorA = RwRGBA{};
  AmbientLight = MainLight = nullptr;
  // The particle controller: opened again by the next start-up, with an empty pattern table.
  _T_ParticleControlEngineReset();
  cameraImage = nullptr;
  cameraImageCopy = 0;
  // Fonts: the next start-up must not free the glyph rasters again.
  for (FntInfoData& f : FntInfo) f.ras = FntRasManager{};
  for (RwRaster*& r : AddFRaster) r = nullptr;
  // Billboards: the next game starts with every group unloaded and both lists empty.
  for (BlbrdGroupSlot& g : h_blbrd_file) g = BlbrdGroupSlot{};
  h_blbrd_ptr = h_blbrd_last_ptr = h_blbrd2_ptr = h_blbrd2_last_ptr = nullptr;
  // The 2D layer's textures: the debug print's, the number font's, the scroll bar's and the status
  // icons'.
  H_DbgRaster = nullptr;
  PTexRaster = nullptr;
  ScrBar_Tex = nullptr;
  for (RwTexture*& t : H_DvlIconTexture) t = nullptr;
  for (RwWrapReq*& c : H_DvlIconCb) c = nullptr;
  H_DvlIconPack = nullptr;
  H_DvlIconMode = DVLICON_NOT_LOADED;
  H_DvlIconNum = 0;
  // The disc request queue and the in-memory file list: their requests lived in the console's memory.
  H_TopCDVD.prev = H_TopCDVD.next = nullptr;
  for (H_FILE_LIST& f : h_file_list) f = H_FILE_LIST{};
  // The device's settings that its start does not set, as at program start: fog and culling, and the
  // clippers the game selects.
  skyTransType = 0;
  skyFogcol = 0;
  // The debug menu's switches and the system menus' next position and colour.
  vostBattle_debug = 0;
  talven_event_debug_sw = 1;
  // The dungeon work: its lists lived in the console's memory.
  k_clearDngWkAll();
  d_sysm_pos[0] = d_sysm_pos[1] = 0.0f;
  const u8 menuColour[4] = {0, 0, 0, 0x40};
  std::memcpy(d_sysm_color, menuColour, 4);
  d_sysm_locking_process = nullptr;
  RpSkySelectTrueTSClipper(0);
  RpSkySelectTrueTLClipper(1);
}

}  // namespace

void vostConsoleUp(const GifSink* sink) {
  ee_kernel_init(1);
  ee_gfx_init();
  if (sink) gif_set_sink(sink);
}

bool vostHarnessUp(const VostHarness& how) {
  vostHarnessDown();
  g_up = true;
  g_how = how;
  g_fonts = false;
  return how.what == VOST_HARNESS_GAME ? startGame(how) : startEngine(how);
}

bool vostHarnessKeepUp(const VostHarness& how) {
  if (!g_up || !sameEngine(g_how, how) || !engineRunning()) return vostHarnessUp(how);
  if (how.fonts && !g_fonts) {
    S_CHRFNT_Init();
    g_fonts = true;
  }
  return true;
}

void vostHarnessDown() {
  vost_task_reset();
  if (engineRunning()) releaseWhileTheEngineRuns();
  _rwEngineShutdownForRestart();
  forgetOncePerProgramGlobals();
  gif_set_sink(nullptr);
  ee_kernel_shutdown();
  // The file layer and its volumes go with the console, as at program start: a later engine alone
  // finds no volume, rather than one whose disc has gone.
  adxf_reset();
  ROFS_Init(0, 1, 0, nullptr);
  if (!g_mounted.empty() && disc_root() == g_mounted) disc_set_root(g_before.empty() ? nullptr : g_before.c_str());
  g_mounted.clear();
  g_before.clear();
  host0_set_root(nullptr);
  g_up = false;
  g_fonts = false;
}
