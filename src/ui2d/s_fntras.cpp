// Fonts and their glyph caches: the eight font descriptors, font images and font files, the cache
// raster manager and the glyph acquisition every printer performs.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/h_cdvd.h"
#include "core/h_cdvd_report.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/ps2/skyraster.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_font.h"

// Keeps the glyphs that texts are showing in one 256 x 256 4-bit raster per font, copying each
// from the font image the first time it is needed. S_FNT_TakeImage checks an image and points the
// descriptor into it, S_FNTRAS_SetupRasterManager cuts the raster into cells, and
// S_FNTRAS_AcquireGlyph and S_FNTRAS_ReleaseGlyph then count the users of each cell. A cell is
// blank, used or cached; a cached one keeps its glyph until no blank cell is left. S_CHRFNT_Init
// must run first; it prepares fonts 1 to 5 at once and font 0 through a disc-reading process.
FntInfoData FntInfo[8] = {
    {sys16x18dat, "/fonts/SYS16X18.FNT", 16, 18, 256, 256, nullptr, {}, 0, 0, 0, nullptr, nullptr},
    {rub12x12dat, "/fonts/RUB12X12.FNT", 12, 12, 256, 256, nullptr, {}, 0, 0, 0, nullptr, nullptr},
    {adv24x26dat, "/ADV24X26.FNT", 24, 26, 256, 256, nullptr, {}, 0, 0, 0, nullptr, nullptr},
    {adv24x26dat, "/ADV24X26.FNT", 24, 26, 256, 256, nullptr, {}, 0, 0, 0, nullptr, nullptr},
    {adv24x26dat, "/ADV24X26.FNT", 24, 26, 256, 256, nullptr, {}, 0, 0, 0, nullptr, nullptr},
    {adv24x26dat, "/ADV24X26.FNT", 24, 26, 256, 256, nullptr, {}, 0, 0, 0, nullptr, nullptr},
    {name_entry, "/NAME_ENTRY.FNT", 16, 18, 256, 256, nullptr, {}, 0, 0, 0, nullptr, nullptr},
    {adv_name_entry, "/ADV_DUMMY.FNT", 24, 26, 256, 256, nullptr, {}, 0, 0, 0, nullptr, nullptr},
};

// Row is y & 7, column is x & 15, and the entry is a nibble offset inside a group of 32. Rows y
// and y + 2 of a band of four share a group, one taking the even nibbles and the other the odd
// ones.
const u8 pxlMapAccessTbl[8][16] = {
    {0, 4, 8, 12, 16, 20, 24, 28, 2, 6, 10, 14, 18, 22, 26, 30},
    {0, 4, 8, 12, 16, 20, 24, 28, 2, 6, 10, 14, 18, 22, 26, 30},
    {17, 21, 25, 29, 1, 5, 9, 13, 19, 23, 27, 31, 3, 7, 11, 15},
    {17, 21, 25, 29, 1, 5, 9, 13, 19, 23, 27, 31, 3, 7, 11, 15},
    {16, 20, 24, 28, 0, 4, 8, 12, 18, 22, 26, 30, 2, 6, 10, 14},
    {16, 20, 24, 28, 0, 4, 8, 12, 18, 22, 26, 30, 2, 6, 10, 14},
    {1, 5, 9, 13, 17, 21, 25, 29, 3, 7, 11, 15, 19, 23, 27, 31},
    {1, 5, 9, 13, 17, 21, 25, 29, 3, 7, 11, 15, 19, 23, 27, 31},
};

namespace {

// Reads a little-endian word byte by byte, so p needs no alignment: 66 A3 31 01 gives 0x0131A366.
u32 rd32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

// An even address is the low half of its byte, an odd one the high half; the other half is left as
// it was.
void set_nibble(u8* pixels, u32 addr, u8 v, bool orIn) {
  u8& b = pixels[addr >> 1];
  if (addr & 1)
    b = u8(orIn ? (b | (v << 4)) : ((b & 0x0F) | (v << 4)));
  else
    b = u8(orIn ? (b | v) : ((b & 0xF0) | v));
}

// How the raster locked last keeps its texels: in the layout of a 16-bit transfer (a packet raster),
// or in plain rows of `g_rowNibbles` texels. The glyph writers address nibbles by it.
bool g_transferLayout = true;
u32 g_rowNibbles = 256;

u32 texel_nibble(u32 x, u32 y) { return g_transferLayout ? S_FNTRAS_NibbleAddress(x, y) : y * g_rowNibbles + x; }

// The system font's file request while it is read, and the font's copy of the file.
CDvdReadReq* g_sysFontReq;
u8* g_sysFontCopy;

}  // namespace

u32 S_FNTRAS_NibbleAddress(u32 x, u32 y) {
  // Example for (17, 5): the table gives 20, the second 16-texel column adds 32, the second band
  // of four rows adds 1024 and the odd row 512, so the nibble is 1588. The largest result, at
  // (255, 255), is 65535, the last nibble of 32768 bytes.
  u32 a = pxlMapAccessTbl[y & 7][x & 15] + 32 * (x >> 4) + 1024 * (y >> 2);
  if (y & 1) a += 512;
  return a;
}

void S_FNTRAS_OrGlyph(u8* pixels, u32 x, u32 y, const u8* glyph, u32 cw, u32 ch) {
  for (u32 r = 0; r < ch; ++r)
    for (u32 c = 0; c < cw; ++c) {
      // Glyph rows follow each other without padding, so the index runs on from row to row and the
      // left pixel of a pair is the low nibble.
      u8 v = u8((glyph[(r * cw + c) / 2] >> (4 * (c & 1))) & 15);
      // Zero pixels are skipped and the others are ORed in, so the target must already be clear or
      // the old and new indices would mix.
      if (v && x + c < 256 && y + r < 256) set_nibble(pixels, texel_nibble(x + c, y + r), v, true);
    }
}

void S_FNTRAS_ClearRect(u8* pixels, u32 x, u32 y, u32 w, u32 h) {
  for (u32 r = 0; r < h; ++r)
    for (u32 c = 0; c < w; ++c)
      if (x + c < 256 && y + r < 256) set_nibble(pixels, texel_nibble(x + c, y + r), 0, false);
}

// The layout is shared by all the glyph writers, so it holds for one raster at a time: lock a
// raster, write to it and unlock it before locking the next.
void S_FNTRAS_UseLayout(bool transferLayout, u32 rowNibbles) {
  g_transferLayout = transferLayout;
  g_rowNibbles = rowNibbles ? rowNibbles : 256;
}

u8* S_FNTRAS_Lock(RwRaster* raster) {
  if (!raster) return nullptr;
  u8* p = RwRasterLock(raster, 0, 9);
  // A raw lock hands out the texels as the device stores them: a raster whose texels are kept for a
  // 16-bit transfer has them in that order, any other in plain rows.
  S_FNTRAS_UseLayout((RASTEREXTFROMRASTER(raster)->flags & 4) != 0, u32(raster->stride > 0 ? raster->stride : 0) * 2);
  return p;
}
void S_FNTRAS_Unlock(RwRaster* raster) {
  if (raster) RwRasterUnlock(raster);
}

void clearRaster(RwRaster* raster, u32 width, u32 height) {
  if (u8* p = S_FNTRAS_Lock(raster)) {
    std::memset(p, 0, width / 2 * height);
    S_FNTRAS_Unlock(raster);
  }
}

void setRasterClt(RwRaster* raster, const u8* palette) {
  if (!raster || !palette) return;
  if (u8* p = RwRasterLockPalette(raster, 1)) {
    std::memcpy(p, palette, 16 * 4);
    RwRasterUnlockPalette(raster);
  }
}

// Returns every cell to the blank list, left to right and top to bottom, and forgets all glyphs.
// The cells and map arrays must already be large enough for this geometry and glyph count. Texels
// are not touched, so the raster has to be cleared separately.
void Y_FNTRAS_AllClean(FntRasManager* m, u32 glyphCount, u32 cw, u32 ch, u32 rw, u32 rh) {
  if (!m || !m->cells) return;
  m->width = u16(rw);
  m->height = u16(rh);
  m->cw = u8(cw);
  m->ch = u8(ch);
  m->glyphCount = glyphCount;
  u32 n = 0;
  FntRasCell* prev = nullptr;
  m->blank = nullptr;
  // Only whole cells count: 24 x 26 cells in 256 x 256 give 10 columns by 9 rows, 90 cells, and
  // the strip left at the right and bottom is unused.
  for (u32 y = 0; y + ch <= rh; y += ch)
    for (u32 x = 0; x + cw <= rw; x += cw) {
      FntRasCell* c = &m->cells[n++];
      *c = FntRasCell{};
      c->x = u16(x);
      c->y = u16(y);
      c->glyph = FNTRAS_NO_GLYPH;
      c->state = FNTRAS_BLANK;
      if (prev)
        prev->next = c;
      else
        m->blank = c;
      c->prev = prev;
      prev = c;
    }
  if (n != m->cellCount) VOST_ASSERT_FAIL();
  m->cacheHead = m->cacheTail = nullptr;
  if (m->map) std::memset(m->map, 0, sizeof(FntRasCell*) * glyphCount);
}

// Overwrites the manager without freeing what it held, so a manager already in use must go through
// Y_FNTRAS_Free first.
s32 S_FNTRAS_SetupRasterManager(FntRasManager* m, u32 glyphCount, u32 cw, u32 ch, u32 rw, u32 rh) {
  if (!m || !cw || !ch) return 0;
  *m = FntRasManager{};
  m->raster = RwRasterCreate(s32(rw), s32(rh), 4, 0x4504);
  if (!m->raster) VOST_ASSERT_FAIL();
  // Must be set before Y_FNTRAS_AllClean, which compares the number of cells it lays out with this
  // one.
  m->cellCount = (rw / cw) * (rh / ch);
  m->cells = static_cast<FntRasCell*>(
      custom_calloc(m->cellCount, sizeof(FntRasCell), MEM_CATEGORY_GAME, "s_fntras", 53));
  m->map = static_cast<FntRasCell**>(
      custom_calloc(glyphCount ? glyphCount : 1, sizeof(FntRasCell*), MEM_CATEGORY_GAME, "s_fntras", 83));
  if (!m->cells || !m->map) {
    VOST_ASSERT_FAIL();
    Y_FNTRAS_Free(m);
    return 0;
  }
  Y_FNTRAS_AllClean(m, glyphCount, cw, ch, rw, rh);
  return 1;
}

// Every FntRasCell pointer still held by a text becomes invalid here. The zeroed manager has no
// cells, which makes S_FNTRAS_AcquireGlyph return null until the next setup.
void Y_FNTRAS_Free(FntRasManager* m) {
  if (!m) return;
  custom_free(m->map);
  custom_free(m->cells);
  if (m->raster) RwRasterDestroy(m->raster);
  *m = FntRasManager{};
}

void Y_FNTRAS_ReInitProc(s32 font) {
  if (font < 0 || font > 7) return;
  FntInfoData& f = FntInfo[font];
  Y_FNTRAS_AllClean(&f.ras, f.ras.glyphCount, f.cw, f.ch, f.rw, f.rh);
  // Blank cells are normally drawn into without being cleared, so their texels have to be zero
  // again once all cells are back on the blank list.
  clearRaster(f.ras.raster, f.rw, f.rh);
}

FntRasCell* S_FNTRAS_GetBlankPkt(FntRasManager* m) {
  FntRasCell* c = m->blank;
  if (c) {
    m->blank = c->next;
    if (m->blank) m->blank->prev = nullptr;
    c->next = c->prev = nullptr;
  }
  return c;
}

// Unlinks a cell from any position. The head and tail move only if they point at this cell.
void S_FNTRAS_LinkoffCash(FntRasManager* m, FntRasCell* c) {
  if (c->prev)
    c->prev->next = c->next;
  else if (m->cacheHead == c)
    m->cacheHead = c->next;
  if (c->next)
    c->next->prev = c->prev;
  else if (m->cacheTail == c)
    m->cacheTail = c->prev;
  c->next = c->prev = nullptr;
}

FntRasCell* S_FNTRAS_GetCashPkt(FntRasManager* m) {
  FntRasCell* c = m->cacheHead;
  if (c) S_FNTRAS_LinkoffCash(m, c);
  return c;
}

// Appends at the tail while S_FNTRAS_GetCashPkt takes from the head, so the glyph released longest
// ago is overwritten first. The caller sets the state.
void S_FNTRAS_AddLinkCash(FntRasManager* m, FntRasCell* c) {
  c->next = nullptr;
  c->prev = m->cacheTail;
  if (m->cacheTail)
    m->cacheTail->next = c;
  else
    m->cacheHead = c;
  m->cacheTail = c;
  c->ref = 0;
}

FntRasCell* S_FNTRAS_AcquireGlyph(s32 font, u16 g, s32 rule) {
  if (font < 0 || font > 7) return nullptr;
  FntInfoData& f = FntInfo[font];
  FntRasManager* m = &f.ras;
  // Both counts are checked because the map is sized by the manager's count and the glyph images
  // by the descriptor's.
  if (!m->cells || !f.glyphs || g >= m->glyphCount || g >= f.glyphCount) return nullptr;
  if (FntRasCell* c = m->map[g]) {
    // A cached cell still holds its texels, so leaving the cache list is enough and nothing is
    // redrawn. It must leave, or it could be given to another glyph while shown.
    if (c->state == FNTRAS_CACHED) {
      S_FNTRAS_LinkoffCash(m, c);
      c->state = FNTRAS_USED;
    }
    ++c->ref;
    return c;
  }
  auto in_name_area = [&](const FntRasCell* c) { return c->y == 0 && c->x < 6u * f.cw; };
  FntRasCell* c = nullptr;
  bool fromCache = false;
  // Blank cells go first so that cached glyphs survive as long as possible. Each pass takes one
  // cell off a list, so the loop ends even when name cells are skipped.
  for (;;) {
    c = S_FNTRAS_GetBlankPkt(m);
    fromCache = false;
    if (!c) {
      c = S_FNTRAS_GetCashPkt(m);
      fromCache = c != nullptr;
    }
    if (!c) break;
    if (fromCache) {
      if (c->ref > 0) VOST_ASSERT_FAIL();
      // The old glyph must lose its map entry, or a later request for it would return a cell
      // showing something else.
      if (c->glyph < m->glyphCount && m->map[c->glyph] == c) m->map[c->glyph] = nullptr;
      c->glyph = FNTRAS_NO_GLYPH;
    }
    // The first six cells of row 0 hold the player's name: they leave circulation for good.
    if (rule == FNTRAS_RULE_NAME_AREA && in_name_area(c)) {
      // Now on neither list and in no map entry, the cell cannot be handed out again until
      // Y_FNTRAS_AllClean rebuilds the lists.
      c->state = FNTRAS_USED;
      continue;
    }
    break;
  }
  if (!c) {
    // Every cell is shown by some text: the glyph is not drawn.
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  // A recycled cell still shows its former glyph, and S_FNTRAS_OrGlyph only adds bits.
  bool clear = fromCache || rule == FNTRAS_RULE_CLEAR;
  c->next = c->prev = nullptr;
  c->glyph = g;
  c->state = FNTRAS_USED;
  c->ref = 1;
  if (m->map[g]) VOST_ASSERT_FAIL();
  m->map[g] = c;
  if (u8* px = S_FNTRAS_Lock(m->raster)) {
    if (clear) S_FNTRAS_ClearRect(px, c->x, c->y, f.cw, f.ch);
    // Glyph images lie back to back: at 24 x 26 each takes 312 bytes, so glyph 2 starts at byte
    // 624.
    S_FNTRAS_OrGlyph(px, c->x, c->y, f.glyphs + size_t(g) * f.bytesPerGlyph, f.cw, f.ch);
    S_FNTRAS_Unlock(m->raster);
  }
  return c;
}

// Pair each call with one successful acquire, since releasing a cell that is already cached would
// link it a second time. The map entry stays, so asking for the glyph again revives the cell.
void S_FNTRAS_ReleaseGlyph(s32 font, FntRasCell* c) {
  if (!c || font < 0 || font > 7) return;
  if (--c->ref <= 0) {
    S_FNTRAS_AddLinkCash(&FntInfo[font].ras, c);
    c->state = FNTRAS_CACHED;
  }
}

// The descriptor is written only after every check has passed, so a refused image leaves the
// previous one in use. The image is not copied: it must stay in memory as long as the font uses
// it.
s32 S_FNT_TakeImage(s32 font, u8* image, u32 size, const char* file) {
  if (font < 0 || font > 7 || !image) return 0;
  FntInfoData& f = FntInfo[font];
  // A font file read from the disc is named by its path; a compiled-in image by its font's name.
  auto refuse = [&](const char* why) {
    if (file)
      H_CDvdRefuse(file, "font %d refused: %s", font, why);
    else
      std::fprintf(stderr, "vost: font %d (%s): %s\n", font, f.name, why);
    return 0;
  };
  if (size < FNT_HEADER_SIZE) return refuse("image shorter than its header");
  if (rd32(image) != FNT_MAGIC) {
    VOST_ASSERT_FAIL();
    return refuse("not a font image (wrong magic)");
  }
  u32 count = rd32(image + 4), bpg = rd32(image + 8), pal = rd32(image + 12), gly = rd32(image + 16);
  // Two pixels share a byte, so a 16 x 18 cell needs exactly 144 bytes.
  if (bpg != u32(f.cw) * f.ch / 2) return refuse("bytes per glyph do not match the font's cell size");
  if (count < S_FONT_NAME_SLOTS) return refuse("fewer glyphs than the player-name slots");
  // Testing the offset first keeps the unsigned subtraction from wrapping.
  if (pal > size || size - pal < FNT_PALETTE_SIZE) return refuse("palette beyond the end of the image");
  // The product is taken in 64 bits so that a huge count cannot wrap round to a small size and
  // pass.
  if (gly > size || u64(count) * bpg > size - gly) return refuse("glyphs beyond the end of the image");
  f.image = image;
  f.imageSize = size;
  f.glyphCount = count;
  f.bytesPerGlyph = bpg;
  f.palette = image + pal;
  f.glyphs = image + gly;
  return 1;
}

// The size a compiled-in image declares for itself.
static u32 compiled_size(const u8* image) { return FNT_HEADER_SIZE + FNT_PALETTE_SIZE + rd32(image + 4) * rd32(image + 8); }

// The cache is rebuilt because its map has one entry per glyph and the new image may have another
// count. An image refused by the checks leaves the old cache untouched.
s32 S_FNT_TakeFile(s32 font, u8* image, u32 size, const char* file) {
  if (!S_FNT_TakeImage(font, image, size, file)) return 0;
  FntInfoData& f = FntInfo[font];
  if (f.ras.cells) Y_FNTRAS_Free(&f.ras);
  if (!S_FNTRAS_SetupRasterManager(&f.ras, f.glyphCount, f.cw, f.ch, f.rw, f.rh)) return 0;
  clearRaster(f.ras.raster, f.rw, f.rh);
  setRasterClt(f.ras.raster, f.palette);
  return 1;
}

namespace {

struct SysFontReadWork {
  u8 state;
  CDvdReadReq* req;
};
constexpr const char* kSysFontPath = "fonts/SysFontAll.fnt";

// Moves at most one state per call: request the file, poll until the read is done, then copy it
// and install it as font 0. State 4 falls to the default case and just ends.
ProcWord Y_SysFontReadProc(ProcessRecord* self) {
  auto* w = static_cast<SysFontReadWork*>(self->data);
  switch (w->state) {
    case 0:
      w->req = H_ReqCDvdRead(kSysFontPath, 0);
      g_sysFontReq = w->req;
      w->state = 1;
      break;
    case 1:
      if (H_ReqCdvdReadSync(w->req)) w->state = 2;
      break;
    case 2: {
      u32 size = 0;
      u8* data = H_NameToPtrCDvd(kSysFontPath, &size);
      // The font lives for the whole run: it keeps a copy of the file, so that the disc request (and
      // the queue) is free again.
      u8* copy = data && size ? static_cast<u8*>(custom_malloc(size, MEM_CATEGORY_GAME, "s_chrfnt", 455)) : nullptr;
      if (copy) std::memcpy(copy, data, size);
      H_CDvdFree(w->req);
      w->req = g_sysFontReq = nullptr;
      if (!copy) {
        std::fprintf(stderr, "vost: font: %s is not loaded; the system font stays without glyphs\n", kSysFontPath);
      } else if (!S_FNT_TakeFile(0, copy, size, kSysFontPath)) {
        custom_free(copy);
      } else {
        // The old copy can go only now, because until S_FNT_TakeFile succeeded the descriptor's
        // palette and glyphs could still point into it.
        custom_free(g_sysFontCopy);
        g_sysFontCopy = copy;
      }
      w->state = 4;
      return PROC_END;
    }
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void Y_SysFontReadDellProc(ProcessRecord* self) { custom_free(self->data); }

}  // namespace

ProcessRecord* Y_SysFontReadTask(ProcessRecord* parent) {
  auto* w = static_cast<SysFontReadWork*>(custom_calloc(1, sizeof(SysFontReadWork), MEM_CATEGORY_GAME, "s_chrfnt", 470));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "SYS_FONT_READ", Y_SysFontReadProc, Y_SysFontReadDellProc, w);
  // With no process there is no delete callback to free the work block.
  if (!p) custom_free(w);
  return p;
}

void S_CHRFNT_Init() {
  // Fonts 2 to 5 share one compiled-in image, but each gets its own raster and cells. A refused
  // image skips only its own font.
  for (s32 font = 1; font <= 5; ++font) {
    FntInfoData& f = FntInfo[font];
    if (!S_FNT_TakeImage(font, f.compiled, compiled_size(f.compiled))) continue;
    if (f.ras.cells) Y_FNTRAS_Free(&f.ras);
    S_FNTRAS_SetupRasterManager(&f.ras, f.glyphCount, f.cw, f.ch, f.rw, f.rh);
    clearRaster(f.ras.raster, f.rw, f.rh);
    setRasterClt(f.ras.raster, f.palette);
    S_CHRFNT_SetDefaultNameSlots(font);
  }
  // The file arrives over later process runs; until it is installed, font 0 has no glyphs from it
  // to hand out.
  Y_SysFontReadTask(nullptr);
  Y_InitFontWriteAppointRaster();
}
