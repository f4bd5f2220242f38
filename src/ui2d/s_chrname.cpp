// The player's name in the fonts: name slots (the last 16 glyphs of fonts 1-5), name cells (the first
// six cells of row 0 of the adventure caches), the name-entry font and text rendered into spare
// rasters.
#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "core/memory.h"
#include "core/h_cdvd.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwraster.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/s_chrfnt.h"

// Puts the player's name and other text into glyph data and rasters by three routes. The default
// names are copied over reserved glyphs at the end of a font, with their codes kept in lNameCode
// and fNameCode. Names are also drawn straight into row 0 of the cache rasters of fonts 2 to 5,
// first from each font's own glyphs and later from font 7, which a process loads from a file. That
// process steps through the state in g_addFont, which outside callers read and advance through
// small functions. Last, text can be written into one of the six spare rasters held in AddFRaster.
u16 lNameCode[8][10];
// Both tables are indexed by font; once filled, entries 0 to 4 describe slot set 0 and 5 to 9 set
// 1. A name has at most 4 characters, so each half ends in S_CODE_END.
u16 fNameCode[8][10];
s32 S_CHRFNT_LNameCodeLen, S_CHRFNT_FNameCodeLen;
RwRaster* AddFRaster[6];

namespace {

const char* const kDefaultLName = "汐坂"_sj;
const char* const kDefaultFName = "澪司"_sj;
const char* const kDefaultName = "汐坂澪司"_sj;
constexpr u32 kNameCells = 6;

// Copies the glyphs of a name (at most 4 characters) into the slots starting at first.
s32 copy_name(s32 font, const char* name, u32 firstA, u32 firstB) {
  FntInfoData& f = FntInfo[font];
  u16 codes[S_FONT_CODE_MAX];
  S_FONTUTIL_Sjis2IFCode(font, codes, name);
  s32 n = 0;
  for (u32 i = 0; i < S_FONT_CODE_MAX && codes[i] != S_CODE_END && n < 4; ++i) {
    if (S_IsCtrlCode(codes[i])) {
      i += S_CtrlParamCount(codes[i]);
      continue;
    }
    // A code outside the font copies nothing but still counts below, so later characters keep
    // their slot and that slot keeps its old glyph.
    if (codes[i] < f.glyphCount) {
      const u8* src = f.glyphs + size_t(codes[i]) * f.bytesPerGlyph;
      // memmove allows for a source glyph that is itself one of the name slots.
      std::memmove(f.glyphs + size_t(firstA + u32(n)) * f.bytesPerGlyph, src, f.bytesPerGlyph);
      std::memmove(f.glyphs + size_t(firstB + u32(n)) * f.bytesPerGlyph, src, f.bytesPerGlyph);
    }
    ++n;
  }
  return n;
}

struct AddFontDat {
  // The process moves through 0, 2, 3, 4, 5, 6, 7, 8, 9, 10; it waits for a command in 4 and 8.
  u8 state;
  ProcessRecord* process;
  FntInfoData* info;
  // Nonzero skips waiting states 4 and 8, so the process runs from load to end by itself.
  u8 kind;
};
AddFontDat* g_addFont;

struct AdvFontCreateWork {
  CDvdReadReq* req;
  u8* data;
  u32 size;
  // Nine bytes fit four two-byte characters, and full needs at most 9 + 9 + 1 = 19 bytes for both
  // names.
  char lname[10], fname[10], full[20];
  ProcessRecord* adv[4];
  ProcessRecord* ne[4];
};
constexpr const char* kAdvFontPath = "fonts/AdvFontAll.fnt";

// Writes the glyph at each position i of the codes into dest (a cache raster or a spare raster) at
// (step * i, 0), clearing a cw x ch rectangle first; name and reading codes are stepped over and a
// full-width space counts as one position.
void write_positions(const u16* codes, s32 srcFont, RwRaster* dest, u32 step, u32 cw, u32 ch, u32 maxPos) {
  FntInfoData& sf = FntInfo[srcFont];
  if (!dest || !sf.glyphs) return;
  u8* px = S_FNTRAS_Lock(dest);
  if (!px) return;
  u32 pos = 0;
  for (u32 i = 0; i < S_FONT_CODE_MAX && codes[i] != S_CODE_END;) {
    u16 code = codes[i];
    if (S_IsCtrlCode(code)) {
      if (code == S_CODE_FULL_SPACE) ++pos;
      i += 1 + S_CtrlParamCount(code);
      continue;
    }
    // The second test keeps the rectangle inside the 256 pixel row: with step 16 and cw 24,
    // position 14 ends at 248 and position 15 would end at 264, so writing stops.
    if (pos >= maxPos || pos * step + cw > 256) break;
    if (code < sf.glyphCount) {
      S_FNTRAS_ClearRect(px, pos * step, 0, cw, ch);
      S_FNTRAS_OrGlyph(px, pos * step, 0, sf.glyphs + size_t(code) * sf.bytesPerGlyph, sf.cw, sf.ch);
    }
    ++pos;
    ++i;
  }
  S_FNTRAS_Unlock(dest);
}

ProcWord AdvFontCreateRootProc(ProcessRecord* self) {
  auto* w = static_cast<AdvFontCreateWork*>(self->data);
  AddFontDat* d = g_addFont;
  // OrigianlFontDatFree may have dropped the shared state while the process was still registered;
  // it then ends here.
  if (!d) return PROC_END;
  switch (d->state) {
    case 0:
      w->req = H_ReqCDvdRead(kAdvFontPath, 0);
      d->state = 2;
      break;
    case 2:
      if (!H_ReqCdvdReadSync(w->req)) break;
      w->data = H_NameToPtrCDvd(kAdvFontPath, &w->size);
      d->state = 3;
      // The caches of the four fonts start over before their name cells are overwritten, so
      // earlier glyph mappings do not survive into the new contents.
      for (s32 f = 2; f <= 5; ++f) Y_FNTRAS_ReInitProc(f);
      break;
    case 3:
      if (!w->data || !S_FNT_TakeFile(7, w->data, w->size, kAdvFontPath))
        std::fprintf(stderr, "vost: font: %s is not usable; the name keeps its old glyphs\n", kAdvFontPath);
      // An unusable file does not stop the sequence: without glyphs in font 7, write_positions
      // returns before touching a raster.
      d->state = d->kind ? 5 : 4;
      break;
    case 4: break;
    case 5:
      for (s32 i = 0; i < 4; ++i) {
        // Alpha 0 keeps these canvases invisible; they serve as carriers for the font and text
        // passed to Y_FONT_SjisPrintf2.
        w->ne[i] = Y_FONT_CreateCanvas(self, 7, 1, 0xFFFFFFFFu, 100, 100, 512, 448, 0, 0, 0, 1, 1, 1, 0);
        w->adv[i] = Y_FONT_CreateCanvas(self, 2 + i, 1, 0xFFFFFFFFu, 100, 100, 512, 448, 0, 0, 0, 1, 1, 1, 0);
      }
      std::snprintf(w->lname, sizeof w->lname, "%s", GetPlayerName());
      std::snprintf(w->fname, sizeof w->fname, "%s", GetPlayer1StName());
      std::snprintf(w->full, sizeof w->full, "%s%s", w->lname, w->fname);
      std::printf("☆☆☆☆☆☆☆☆☆☆☆☆　name = %s　☆☆☆☆☆☆☆☆☆☆☆☆☆☆☆\n"_sj, w->full);
      d->state = 6;
      break;
    case 6:
      for (s32 i = 0; i < 4; ++i)
        if (!existProcess(w->adv[i])) return PROC_CONTINUE;
      // Each pass writes the same full name into the cache raster of one font, 2 + i.
      for (s32 i = 0; i < 4; ++i) Y_FONT_SjisPrintf2(w->ne[i], w->adv[i], 0, w->full);
      d->state = 7;
      break;
    case 7:
      for (s32 i = 0; i < 4; ++i) {
        if (w->ne[i] && existProcess(w->ne[i])) killProcess(w->ne[i]);
        if (w->adv[i] && existProcess(w->adv[i])) killProcess(w->adv[i]);
      }
      d->state = d->kind ? 9 : 8;
      break;
    case 8: break;
    case 9:
      H_CDvdFree(w->req);
      w->req = nullptr;
      d->state = 10;
      return PROC_END;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void AdvFontCreateDellProc(ProcessRecord* self) { custom_free(self->data); }

}  // namespace

void S_CHRFNT_SetDefaultNameSlots(s32 font) {
  FntInfoData& f = FntInfo[font];
  if (!f.glyphs || f.glyphCount < S_FONT_NAME_SLOTS) return;
  // With 1000 glyphs, set 0 puts the last name at 992 and the first name at 996; set 1 puts them
  // at 984 and 988.
  const u32 n = f.glyphCount;
  s32 ln = copy_name(font, kDefaultLName, n - 8, n - 16);
  s32 fn = copy_name(font, kDefaultFName, n - 4, n - 12);
  for (s32 i = 0; i < 5; ++i) {
    lNameCode[font][i] = i < ln ? u16(n - 8 + u32(i)) : u16(S_CODE_END);
    lNameCode[font][5 + i] = i < ln ? u16(n - 16 + u32(i)) : u16(S_CODE_END);
    fNameCode[font][i] = i < fn ? u16(n - 4 + u32(i)) : u16(S_CODE_END);
    fNameCode[font][5 + i] = i < fn ? u16(n - 12 + u32(i)) : u16(S_CODE_END);
  }
  // The lengths are shared by all fonts, so the latest successful call decides them.
  S_CHRFNT_LNameCodeLen = ln;
  S_CHRFNT_FNameCodeLen = fn;
}

// Returns the start of the last name's four slots in the given set, 0 or 1. The cell size is
// written even when the result is null.
u8* S_CHRFNT_AcsLNameImgeData(s32 font, s32 set, s32* cw, s32* ch) {
  FntInfoData& f = FntInfo[font];
  if (cw) *cw = f.cw;
  if (ch) *ch = f.ch;
  if (!f.glyphs || f.glyphCount < S_FONT_NAME_SLOTS) return nullptr;
  return f.glyphs + size_t(f.bytesPerGlyph) * (f.glyphCount - 8 * u32(set) - 8);
}
u8* S_CHRFNT_AcsFNameImgeData(s32 font, s32 set, s32* cw, s32* ch) {
  FntInfoData& f = FntInfo[font];
  if (cw) *cw = f.cw;
  if (ch) *ch = f.ch;
  if (!f.glyphs || f.glyphCount < S_FONT_NAME_SLOTS) return nullptr;
  return f.glyphs + size_t(f.bytesPerGlyph) * (f.glyphCount - 8 * u32(set) - 4);
}

s16 RePlayerNameData(ChrFntCanvas* c, s32 n) {
  // Both bytes of character n must lie inside the kept text: n = 2 needs at least 6 bytes.
  if (n < 0 || size_t(n) * 2 + 1 >= std::strlen(c->kept)) return -1;
  const char* ch = c->kept + size_t(n) * 2;
  const char* ln = GetPlayerName();
  const char* fn = GetPlayer1StName();
  const s32 lLen = ln ? s32(std::strlen(ln) / 2) : 0;
  const s32 fLen = fn ? s32(std::strlen(fn) / 2) : 0;
  // The last name is searched first, so a character found in both names gets its last name index.
  for (s32 j = 0; j < lLen && j < 3; ++j)
    if (ln[2 * j] == ch[0] && ln[2 * j + 1] == ch[1]) return s16(j);
  for (s32 j = 0; j < fLen && j < 3; ++j)
    if (fn[2 * j] == ch[0] && fn[2 * j + 1] == ch[1]) {
      // First name cells follow the last name: with a two-character last name, the first name's
      // opening character gets index 2.
      s32 k = lLen + j;
      // Six name cells: a later character has no cell of its own.
      return k < s32(kNameCells) ? s16(k) : s16(-1);
    }
  return -1;
}

void Y_PlayerNameWrittenRaster(ChrFntCanvas* c, const u16* codes) {
  if (!c || !codes) return;
  FntInfoData& f = *c->info;
  FntRasManager* m = &f.ras;
  u32 i = 0;
  for (u32 k = 0; k < S_FONT_CODE_MAX && codes[k] != S_CODE_END; ++k) {
    u16 g = codes[k];
    if (S_IsCtrlCode(g)) {
      k += S_CtrlParamCount(g);
      continue;
    }
    // The cache is keyed by the code that is drawn, so vertical text in these fonts must look up
    // the vertical form.
    if (c->vertical && c->font >= 2 && c->font <= 5) g = cnvertHtoVCode(c->font, g);
    if (i >= kNameCells || g >= m->glyphCount || !m->cells) break;
    // A repeated character is already mapped and takes no second cell, but i still advances, so
    // later characters stay at their own positions.
    if (!m->map[g]) {
      // Take a cell, move it to name cell i and draw the glyph there.
      FntRasCell* cell = S_FNTRAS_GetBlankPkt(m);
      if (!cell) cell = S_FNTRAS_GetCashPkt(m);
      if (!cell) break;
      // A reused cell may still be mapped to its former glyph; leaving that entry would make the
      // old glyph show the new pixels.
      if (cell->glyph < m->glyphCount && m->map[cell->glyph] == cell) m->map[cell->glyph] = nullptr;
      cell->x = u16(24 * i);
      cell->y = 0;
      cell->glyph = g;
      cell->state = FNTRAS_CACHED;
      // No entry uses the cell yet, so it joins the cached list with a zero count.
      cell->ref = 0;
      m->map[g] = cell;
      S_FNTRAS_AddLinkCash(m, cell);
      if (u8* px = S_FNTRAS_Lock(m->raster)) {
        S_FNTRAS_ClearRect(px, cell->x, 0, f.cw, f.ch);
        S_FNTRAS_OrGlyph(px, cell->x, 0, f.glyphs + size_t(g) * f.bytesPerGlyph, f.cw, f.ch);
        S_FNTRAS_Unlock(m->raster);
      }
    }
    ++i;
  }
}

ProcessRecord* Y_FirstPlayerNameEntry(ProcessRecord* parent, s32 font, const char* text) {
  ProcessRecord* p = S_CHRFNT_CreateCanvas(parent, font, 1, 0xFFFFFFFFu, 0, 0, 512, 448, 0, 0, 0, 1, 1, 1, 0);
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  if (!c) return p;
  releaseDrwpktbuf(c);
  char buf[CHRFNT_FORMAT_SIZE];
  std::snprintf(buf, sizeof buf, "%s", text);
  std::snprintf(buf, sizeof buf, "%s", ReFontChangeCode(0, buf));
  u16 codes[S_FONT_CODE_MAX];
  s32 count = S_FONTUTIL_Sjis2IFCode(font, codes, buf);
  if (count >= s32(S_FONT_CODE_MAX)) VOST_ASSERT_FAIL();
  std::snprintf(c->kept, sizeof c->kept, "%s", buf);
  c->codeCount = u16(count);
  Y_PlayerNameWrittenRaster(c, codes);
  return p;
}

void Y_FirstPlayerNameEntryInit() {
  for (s32 font = 2; font <= 5; ++font) {
    // A restart finds the previous name in the name cells: the cache starts over.
    if (FntInfo[font].ras.cells) Y_FNTRAS_ReInitProc(font);
    ProcessRecord* p = Y_FirstPlayerNameEntry(nullptr, font, kDefaultName);
    // The canvas was needed just to draw; the glyphs stay in the font's cache after it is gone.
    if (p) killProcess(p);
  }
}

ProcessRecord* OriginalFontDatInit(u8 kind) {
  if (!g_addFont)
    g_addFont = static_cast<AddFontDat*>(custom_calloc(1, sizeof(AddFontDat), MEM_CATEGORY_GAME, "s_chrfnt", 1600));
  if (!g_addFont) return nullptr;
  *g_addFont = AddFontDat{};
  // Set after the reset above, which also puts an existing record back to state 0.
  g_addFont->kind = kind;
  g_addFont->info = &FntInfo[7];
  auto* w =
      static_cast<AdvFontCreateWork*>(custom_calloc(1, sizeof(AdvFontCreateWork), MEM_CATEGORY_GAME, "s_chrfnt", 1610));
  if (!w) {
    g_addFont->process = nullptr;
    return nullptr;
  }
  g_addFont->process = regProcess__(nullptr, 10, "adv original font create", AdvFontCreateRootProc,
                                    AdvFontCreateDellProc, w);
  // Without a process, AdvFontCreateDellProc will not run for w, so it is freed here.
  if (!g_addFont->process) custom_free(w);
  return g_addFont->process;
}

// Returns 1 when no process is alive, 3 when it waits for OriginalFontDatCreateCom, 2 when it
// waits for ForeignLanguegeDataFreeCom, and 0 while it is busy.
s32 OriginalFontEntryStat() {
  if (!g_addFont || !g_addFont->process || !existProcess(g_addFont->process)) return 1;
  if (g_addFont->state == 4) return 3;
  if (g_addFont->state == 8) return 2;
  return 0;
}
void OriginalFontDatCreateCom() {
  if (g_addFont && g_addFont->state == 4) g_addFont->state = 5;
}
void ForeignLanguegeDataFreeCom() {
  if (g_addFont && g_addFont->state == 8) g_addFont->state = 9;
}
void OrigianlFontDatFree() {
  Y_FNTRAS_Free(&FntInfo[7].ras);
  FntInfo[7].image = nullptr;
  // With no glyphs and a zero count, the checks in this code treat font 7 as absent.
  FntInfo[7].glyphs = nullptr;
  FntInfo[7].glyphCount = 0;
  custom_free(g_addFont);
  g_addFont = nullptr;
}

// Draws text with font 7's glyphs into the cache raster of pb's font. pb also receives the kept
// text and code count, while pa just loses its entries.
void Y_FONT_SjisPrintf2(ProcessRecord* pa, ProcessRecord* pb, s32, const char* text) {
  ChrFntCanvas* a = S_CHRFNT_Work(pa);
  ChrFntCanvas* b = S_CHRFNT_Work(pb);
  if (!a || !b || !text) {
    VOST_ASSERT_FAIL();
    return;
  }
  std::memset(b->kept, 0, sizeof b->kept);
  std::snprintf(b->kept, sizeof b->kept, "%s", text);
  releaseDrwpktbuf(a);
  releaseDrwpktbuf(b);
  u16 bcodes[S_FONT_CODE_MAX], acodes[S_FONT_CODE_MAX];
  s32 count = Y_FONT_SjisCodeConversion(b->font, bcodes, text);
  if (count >= s32(S_FONT_CODE_MAX)) VOST_ASSERT_FAIL();
  b->codeCount = u16(count);
  Y_FONT_SjisCodeConversion(7, acodes, text);
  // The 24 pixel step matches the name cells laid out by Y_PlayerNameWrittenRaster, so character 2
  // lands at x = 48.
  const u32 step = b->font >= 2 && b->font <= 5 ? 24 : 16;
  // Only the six name cells take the name; later characters would land on cells in normal use.
  write_positions(acodes, 7, b->info->ras.raster, step, b->info->cw, b->info->ch, kNameCells);
}

void Y_InitFontWriteAppointRaster() {
  // Pointers are dropped without destroying anything, so rasters still held must be released
  // first.
  for (RwRaster*& r : AddFRaster) r = nullptr;
}

RwRaster* Y_FontWriteAppointRasterType(s32 slot, s32 font, const char* text, s32 length, s32* w, s32* h) {
  if (slot < 0 || slot > 5 || font < 0 || font > 7) return nullptr;
  // Reusing a slot destroys its raster, so pointers returned earlier for that slot become invalid.
  if (AddFRaster[slot]) RwRasterDestroy(AddFRaster[slot]);
  RwRaster* r = RwRasterCreate(256, 256, 4, 0x4504);
  AddFRaster[slot] = r;
  if (r) {
    // write_positions clears just the rectangles it draws, so the rest of the new raster is
    // cleared here.
    clearRaster(r, 256, 256);
    setRasterClt(r, FntInfo[font].palette);
    u16 codes[S_FONT_CODE_MAX];
    Y_FONT_SjisCodeConversion(font, codes, text ? text : "");
    FntInfoData& f = FntInfo[font];
    write_positions(codes, font, r, 16, f.cw, f.ch, 16);
  }
  // The width follows the caller's length, not the characters drawn: length 4 gives 64.
  if (w) *w = 16 * length;
  if (h) *h = 18;
  return r;
}

void Y_FontWriteAppointRasterFree(RwRaster* raster) {
  // Empty slots hold null, so a null argument would otherwise match them.
  if (!raster) return;
  for (RwRaster*& r : AddFRaster)
    if (r == raster) {
      RwRasterDestroy(r);
      r = nullptr;
    }
}
