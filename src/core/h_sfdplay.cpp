/*
 * Plays a movie as a process: each decoded frame is copied into a texture raster and drawn as a
 * four-vertex strip over the screen. startH_SfdPlay prepares the work block and the vertices, and
 * H_SfdPlay then steps a state: 0 creates the player and raster, 1 to 3 play with fade-in, steady
 * picture and fade-out, and 4 ends. Movie 3 first loads a character display through states 5 and
 * 6, and movie 4 closes with an effect in states 7 and 8. Movie 2 is followed by movie 5 in the
 * same process, so the player, its memory and the raster are released between them.
 */
#include "core/h_sfdplay.h"

#include <cstdint>
#include <cstring>

#include "adventure/h_chardisp.h"
#include "adventure/pending.h"
#include "core/h_cdvd.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwraster.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skyvu1.h"
#include "platform/adx/adxm.h"

// Indexed by movie number; startH_SfdPlay refuses numbers outside 0 to 5, so a new row needs that
// limit raised too.
const MoveDataRow MoveData[6] = {
    {0, "test\\wexlin\\staff000.sfd", 0x21, 256, 512, 0, 0, 0},
    {1, "sound\\event001.sfd", 0, 512, 448, 0, 0, 0},
    {1, "sound\\event002.sfd", 0, 512, 448, 0, 0, 0},
    {0, "sound\\tshop_in.sfd", 0x21, 256, 448, 0, 0, 0},
    {0, "sound\\tshop_out.sfd", 0x21, 256, 448, 0, 0, 0},
    {1, "sound\\open.sfd", 0, 512, 448, 0, 0, 0},
};

namespace {

constexpr u32 kCategory = 0x40000;

// Pixel k of a large movie's macroblock lies at column k mod 16 and row k / 16 of a 512-pixel row.
struct XxYy {
  u16 at[256];
};
constexpr XxYy make_xx_yy() {
  XxYy t{};
  // Pixel 35 of a block is in its row 2, column 3, so it goes to 2 * 512 + 3 = 1027.
  for (u32 k = 0; k < 256; ++k) t.at[k] = u16((k / 16) * 512 + k % 16);
  return t;
}
constexpr XxYy xx_yy_tbl = make_xx_yy();

SfdPlayWork* work_of(ProcessRecord* p) { return static_cast<SfdPlayWork*>(p->data); }

void set_alpha(SfdPlayWork* w, f32 a) {
  for (RwIm2DVertex& v : w->v) v.a = a;
}

// Gives back the player, the work block and the raster, and forgets them, so nothing is given back
// twice (the chaining of movie 2 into 5 releases them before the delete function runs).
void release(SfdPlayWork* w) {
  if (w->ply) {
    // The player goes before its memory, because it works inside the block freed below.
    if (w->loop) mwPlyReleaseLp(w->ply);
    mwPlyDestroy(w->ply);
    w->ply = nullptr;
  }
  if (w->work) {
    custom_free(w->work);
    w->work = nullptr;
    w->workAddr = nullptr;
  }
  if (w->raster) {
    RwRasterDestroy(w->raster);
    w->raster = nullptr;
  }
}

// The end of playing: state 4, or 7 for movie 4.
u16 ending(const SfdPlayWork* w) { return w->movie == 4 ? 7 : 4; }

// Movie 3 comes through here twice: the first time it is sent to state 5 to load the character,
// and state 6 sets charLoaded before coming back to state 0.
ProcWord start_movie(ProcessRecord* self, SfdPlayWork* w) {
  if (w->movie == 3 && !w->charLoaded) {
    w->state = 5;
    return PROC_CONTINUE;
  }
  const MoveDataRow& row = MoveData[w->movie];
  w->loop = row.loop;
  const s32 words[] = {1, 6000000, s32(row.width), s32(row.height), 2, 1};
  w->cprm = MwsfdCrePrm{};
  w->cprm.ftype = words[0];
  w->cprm.max_bps = words[1];
  w->cprm.max_width = words[2];
  w->cprm.max_height = words[3];
  w->cprm.nfrm_pool_wk = words[4];
  w->cprm.max_stm = words[5];
  const s32 size = mwPlyCalcWorkCprmSfd(&w->cprm);
  w->work = size > 0 ? custom_malloc(u32(size) + 64, kCategory, "h_sfdplay", __LINE__) : nullptr;
  // Without memory no movie is shown, but movies 3 and 4 still make the scene changes that play
  // would have started, over 2 frames instead of 60. Movie 3 also requests its music here, as it
  // never reaches state 4.
  if (!w->work) {
    switch (w->movie) {
      case 3:
        *H_GetDepthPtrCharDisp(0) = 310.0f;
        k_createFadeoutMadame(nullptr, 2);
        startH_FadeCharDisp(nullptr, 0, 0, 2);
        ReqBgm(35);
        return PROC_END;
      case 4:
        startH_FadeCharDisp(nullptr, AdvChBg ? AdvChBg->chosenBank : 0, 1, 2);
        k_createFadeinMadame(nullptr, 2);
        w->state = 7;
        return PROC_CONTINUE;
      default:
        return PROC_END;
    }
  }
  w->workAddr = w->work;
  w->cprm.work = w->work;
  w->cprm.wksize = size;
  w->cprm.compo_mode = s32(row.format);
  w->cprm.buffmt = 2;
  w->ply = mwPlyCreateSofdec(&w->cprm);
  if (w->ply) {
    _H_mwPlyStartFname(w->ply, row.path, s32(w->loop));
  } else {
    // Without a player there is nothing to show: the movie ends as at its end.
    custom_free(w->work);
    w->work = nullptr;
    w->workAddr = nullptr;
  }
  const s32 side = row.large ? 512 : 256;
  w->raster = RwRasterCreate(side, side, 32, 0x504);
  if (w->raster) {
    if (u8* px = RwRasterLock(w->raster, 0, rwRASTERLOCKWRITE)) {
      // Cleared row by row, as the stride may be larger than the visible row. Without this, the
      // raster could show leftover memory before the first frame arrives or beside the picture.
      for (s32 y = 0; y < side; ++y) std::memset(px + size_t(y) * size_t(RwRasterGetStride(w->raster)), 0, size_t(side) * 4);
      RwRasterUnlock(w->raster);
    }
  }
  for (RwIm2DVertex& v : w->v) v.r = v.g = v.b = 255.0f;
  if (row.fadeIn) {
    set_alpha(w, 0.0f);
    w->fadeLength = row.fadeLength;
    w->fadeCounter = 0;
    w->state = 1;
  } else {
    set_alpha(w, 255.0f);
    w->state = 2;
  }
  (void)self;
  return PROC_CONTINUE;
}

// The decoder's picture is a run of 16 by 16 blocks of 256 pixels, stored column by column. At
// height 448 a column has 28 blocks, so the block at column 2, row 3 is number 2 * 28 + 3 = 59 and
// lands at pixel x 32, y 48.
void copy_frame(SfdPlayWork* w, const MwsfdFrmObj& f, u8* px) {
  const u32* src = f.bufadr;
  const s32 rows = f.height / 16;
  if (MoveData[w->movie].large) {
    u32* dst = reinterpret_cast<u32*>(px);
    // Covers 32 by 28 blocks, or 512 by 448 pixels, and takes raster rows to be 512 pixels apart,
    // which matches the side chosen in start_movie.
    for (s32 r = 0; r < 28; ++r)
      for (s32 c = 0; c < 32; ++c) {
        const u32* blk = src + size_t(c * rows + r) * 256;
        u32* at = dst + size_t(r) * 16 * 512 + size_t(c) * 16;
        for (u32 k = 0; k < 256; ++k) at[xx_yy_tbl.at[k]] = blk[k];
      }
  } else {
    const s32 stride = RwRasterGetStride(w->raster);
    // Stops at 16 block rows, the height of the 256-pixel raster. The full row count still goes
    // into the block number, because it is the distance from one column to the next.
    for (s32 r = 0; r < 16 && r < rows; ++r)
      for (s32 c = 0; c < 16; ++c) {
        const u32* blk = src + size_t(c * rows + r) * 256;
        for (u32 k = 0; k < 256; ++k)
          std::memcpy(px + size_t(r * 16 + k / 16) * size_t(stride) + size_t(c * 16 + k % 16) * 4, &blk[k], 4);
      }
  }
}

// Takes at most one new frame per call. Without one, the raster keeps the last picture, which is
// drawn again, and fades stand still, since they advance with frames and not with calls.
ProcWord play(SfdPlayWork* w) {
  if (w->movie == 5 && (padinfo[0].pressed & PAD_START)) {
    w->state = 4;
    return PROC_CONTINUE;
  }
  if (w->loop) ADXM_ExecMain();
  MwsfdFrmObj f{};
  if (w->ply) mwPlyGetCurFrm(w->ply, &f);
  if (f.bufadr) {
    if (!MoveData[w->movie].large) mwPlyFxCnvFrmMbARGB8888(w->ply, &f);
    // Movies 3 and 4 are tied to the character display by frame number. Frame 1 starts one
    // 60-frame fade, and frame 90 starts the other along with the movie's own fade-out, state 3.
    if (w->movie == 3) {
      if (f.fno == 1) {
        *H_GetDepthPtrCharDisp(0) = 310.0f;
        k_createFadeoutMadame(nullptr, 60);
      } else if (f.fno == 90) {
        w->state = 3;
        w->fadeLength = 60;
        w->fadeCounter = 0;
        startH_FadeCharDisp(nullptr, 0, 0, 60);
      }
    } else if (w->movie == 4) {
      if (f.fno == 1) {
        startH_FadeCharDisp(nullptr, AdvChBg ? AdvChBg->chosenBank : 0, 1, 60);
      } else if (f.fno == 90) {
        k_createFadeinMadame(nullptr, 60);
        w->state = 3;
        w->fadeLength = 60;
        w->fadeCounter = 0;
      }
    }
    u8* px = w->raster ? RwRasterLock(w->raster, 0, rwRASTERLOCKWRITE) : nullptr;
    if (px) copy_frame(w, f, px);
    // A fade of no length is over at once (no division by it).
    if (w->state == 1) {
      if (w->fadeCounter < w->fadeLength) ++w->fadeCounter;
      if (w->fadeCounter >= w->fadeLength) w->state = 2;
      set_alpha(w, w->fadeLength ? f32(w->fadeCounter * 255 / w->fadeLength) : 255.0f);
    } else if (w->state == 3) {
      if (w->fadeCounter < w->fadeLength) ++w->fadeCounter;
      // With a length of 60, a counter of 30 gives 30 * 255 / 60, about 127, and 60 gives 0, at
      // which point the movie ends even if the player has frames left.
      set_alpha(w, w->fadeLength ? f32((w->fadeLength - w->fadeCounter) * 255 / w->fadeLength) : 0.0f);
      if (w->fadeCounter >= w->fadeLength) w->state = ending(w);
    }
    w->frm = f;
    // The frame's pixels belong to the player, so it is released only after the copy. This also
    // happens when the raster could not be locked and nothing was copied.
    mwPlyRelCurFrm(w->ply);
    if (px) RwRasterUnlock(w->raster);
  }
  // A missing player counts as an error, which takes the movie straight to its ending state.
  const s32 stat = w->ply ? mwPlyGetStat(w->ply) : MWSFD_STAT_ERROR;
  if (stat == MWSFD_STAT_PLAYEND || stat == MWSFD_STAT_ERROR) {
    w->state = ending(w);
    return PROC_CONTINUE;
  }
  w->stat = stat;
  // The fade-out finished in this call, so the picture is not drawn once more.
  if (w->state == 4 || w->state == 7) return PROC_CONTINUE;
  _rwSkySetRenderState(6, reinterpret_cast<void*>(1));
  _rwSkySetRenderState(7, reinterpret_cast<void*>(2));
  _rwSkySetRenderState(8, reinterpret_cast<void*>(1));
  _rwSkySetRenderState(10, reinterpret_cast<void*>(5));
  _rwSkySetRenderState(11, reinterpret_cast<void*>(9));
  _rwSkySetRenderState(9, reinterpret_cast<void*>(1));
  _rwSkySetRenderState(12, reinterpret_cast<void*>(1));
  // The raster filled above becomes the texture, so it has to be unlocked before this point.
  _rwSkySetRenderState(1, w->raster);
  SkyIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->v, 4);
  return PROC_CONTINUE;
}

}  // namespace

ProcessRecord* startH_SfdPlay(ProcessRecord* parent, s32 movie) {
  if (movie < 0 || movie > 5) return nullptr;
  auto* w = static_cast<SfdPlayWork*>(custom_calloc(1, sizeof(SfdPlayWork), kCategory, "h_sfdplay", __LINE__));
  if (!w) return nullptr;
  w->movie = u16(movie);
  const f32 z = RwIm2DGetNearScreenZ();
  RwCamera* cam = getVostCameraA();
  // Falls back to 1 when there is no camera or its near plane is 0, which would otherwise be a
  // division by zero.
  const f32 recip = cam && RwCameraGetNearClipPlane(cam) != 0.0f ? 1.0f / RwCameraGetNearClipPlane(cam) : 1.0f;
  const f32 pos[4][2] = {{0, 0}, {511, 0}, {0, 447}, {511, 447}};
  // The picture fills 448 of the large raster's 512 rows, and 448 / 512 = 0.875.
  const f32 uv[4][2] = {{0, 0}, {1, 0}, {0, 0.875f}, {1, 0.875f}};
  for (int i = 0; i < 4; ++i) {
    RwIm2DVertex& v = w->v[i];
    v.x = pos[i][0];
    v.y = pos[i][1];
    v.z = z;
    v.recipZ = recip;
    v.u = uv[i][0];
    v.v = uv[i][1];
    v.r = v.g = v.b = 255.0f;
    v.a = 255.0f;
  }
  ProcessRecord* p = regProcess(parent, "H_SfdPlay", 3146, H_SfdPlay, H_SfdPlayDell, w);
  // Ownership passes to the process only when it was registered; otherwise the block is freed here
  // and null is returned.
  if (!p) custom_free(w);
  return p;
}

intptr_t H_SfdPlay(ProcessRecord* self) {
  SfdPlayWork* w = work_of(self);
  switch (w->state) {
    case 0:
      return start_movie(self, w);
    case 1:
    case 2:
    case 3:
      return play(w);
    case 4:
      if (w->movie == 2) {
        // Must come before state 0 runs again, because start_movie overwrites the player, memory
        // and raster pointers without freeing what they held.
        release(w);
        w->movie = 5;
        w->state = 0;
        return PROC_CONTINUE;
      }
      if (w->movie == 3) ReqBgm(35);
      return PROC_END;
    case 5:
      // Started once; state 6 then polls until the load is complete.
      H_ReadCharDisp(0, 30, 0);
      w->state = 6;
      return PROC_CONTINUE;
    case 6:
      if (H_ReadSyncDispCharDisp(0)) {
        w->charLoaded = 1;
        w->state = 0;
      }
      return PROC_CONTINUE;
    case 7:
      w->returnEffect = k_createReturnMadame(nullptr);
      w->state = 8;
      return PROC_CONTINUE;
    case 8:
      // Waits for the effect's process to end before the character display is released. An effect
      // that could not be created is null and is not waited for.
      if (w->returnEffect && existProcess(w->returnEffect)) return PROC_CONTINUE;
      w->returnEffect = nullptr;
      H_ReleaseCharDisp(0);
      w->state = 4;
      return PROC_CONTINUE;
    default:
      return PROC_END;
  }
}

void H_SfdPlayDell(ProcessRecord* self) {
  SfdPlayWork* w = work_of(self);
  if (!w) return;
  // Comes before the block is freed, since the pointers it gives back are stored there. Clearing
  // data afterwards makes a second call return at the null check.
  release(w);
  custom_free(w);
  self->data = nullptr;
}
