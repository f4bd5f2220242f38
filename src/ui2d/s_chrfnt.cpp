// Text canvases and printing.
#include "ui2d/s_chrfnt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/ui2d_draw.h"

// Keeps the text of a canvas as a linked list of entries, one per font code, and draws it as
// textured quads. A print converts its text to codes, appends them while taking a glyph cell for
// each visible one, and then lays the list out into stored vertices, which the canvas's process
// draws on each run. Changes of position, colour, tint or scale therefore show only after
// setOriginalStrObj has run again. The replacing prints first empty the list with
// releaseDrwpktbuf, while the adding ones continue behind the old text.
const u8 S_CHRFNT_ColorData[3][3] = {{255, 255, 255}, {0, 0, 255}, {255, 0, 0}};

namespace {

f32 clamp01(f32 v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Nested name prints stop here: a name holding a control word that prints the name again would
// otherwise never end.
constexpr u8 kNestMax = 4;

ProcWord tskConstructor(ProcessRecord* self);
void tskDestructor(ProcessRecord* self);

// Common body of the two public creators, which differ only in the process name. font indexes
// FntInfo, hence the check for 0 to 7 before anything is allocated. Returns null on failure.
ProcessRecord* create_canvas(const char* name, ProcessRecord* parent, s32 font, u8 vertical, u32 colour, f32 x, f32 y,
                             f32 w, f32 h, f32 pitch, f32 lineSpacing, f32 depth, f32 r, f32 g, f32 b, f32 a) {
  if (font < 0 || font > 7) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  auto* c = static_cast<ChrFntCanvas*>(custom_calloc(1, sizeof(ChrFntCanvas), MEM_CATEGORY_GAME, "s_chrfnt", 896));
  if (!c) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  c->font = font;
  c->info = &FntInfo[font];
  c->vertical = vertical;
  c->colour = colour;
  c->x = x;
  c->y = y;
  c->areaW = w;
  c->areaH = h;
  c->pitch = pitch;
  c->lineSpacing = lineSpacing;
  c->depth = depth;
  c->fr = clamp01(r);
  c->fg = clamp01(g);
  c->fb = clamp01(b);
  c->fa = clamp01(a);
  // The zeroed block would otherwise scale each glyph to nothing.
  c->sx = c->sy = 1.0f;
  ProcessRecord* p = regProcess(parent, name, 3146, tskConstructor, tskDestructor, c);
  // No destructor runs for a process that was not made, so the canvas is freed here.
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(c);
  }
  return p;
}

// Appends at the tail and copies the canvas's current tint, so that one glyph can later be tinted
// apart from the rest. Returns null when memory runs out, leaving the list as it was.
ChrFntEntry* new_entry(ChrFntCanvas* c, u8 kind, u16 code) {
  auto* e = static_cast<ChrFntEntry*>(custom_calloc(1, sizeof(ChrFntEntry), MEM_CATEGORY_GAME, "s_chrfnt", 951));
  if (!e) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  e->kind = kind;
  e->code = code;
  // 0 is a valid name index, so "none" has to be negative.
  e->nameIndex = -1;
  e->fr = c->fr;
  e->fg = c->fg;
  e->fb = c->fb;
  e->fa = c->fa;
  e->prev = c->last;
  if (c->last)
    c->last->next = e;
  else
    c->first = e;
  c->last = e;
  return e;
}

// Does not give back a glyph cell, so it suits only entries without one, such as the end code that
// add_entries removes.
void unlink_free(ChrFntCanvas* c, ChrFntEntry* e) {
  if (e->prev)
    e->prev->next = e->next;
  else
    c->first = e->next;
  if (e->next)
    e->next->prev = e->prev;
  else
    c->last = e->prev;
  custom_free(e);
}

// The kind is tested too, because a parameter entry may hold the same number as the end code.
bool is_end(const ChrFntEntry* e) { return e && e->kind == CHRFNT_CTRL && e->code == S_CODE_END; }

void keep_text(ChrFntCanvas* c, const char* text, bool loud) {
  std::memset(c->kept, 0, sizeof c->kept);
  size_t n = std::strlen(text);
  if (n >= sizeof c->kept) {
    std::fputs(loud ? "★★★★★★ ERROR ★★★★★★ Font Area Over!!\n"_sj : "Font Area Over!!\n", stdout);
    n = sizeof c->kept - 1;  // the text is cut; the field keeps its terminator
  }
  // Copies no terminator; the memset above has already supplied it.
  std::memcpy(c->kept, text, n);
}

// Declared early because printing and appending call each other: add_entries prints names through
// nested_print, which runs print_text again.
void add_entries(ChrFntCanvas* c, const u16* codes, s32 rule);

// The whole print pipeline on a formatted text; kept is the string the canvas keeps.
void print_text(ChrFntCanvas* c, const char* formatted, const char* kept, bool loud, bool ruby) {
  char text[CHRFNT_FORMAT_SIZE];
  std::snprintf(text, sizeof text, "%s", formatted);
  if (ruby) Y_ReSpecialRubiFontCheck(text);
  std::snprintf(text, sizeof text, "%s", ReFontChangeCode(0, text));
  u16 codes[S_FONT_CODE_MAX];
  s32 count = S_FONTUTIL_Sjis2IFCode(c->font, codes, text, S_FONT_CODE_MAX);
  if (count >= s32(S_FONT_CODE_MAX)) VOST_ASSERT_FAIL();
  keep_text(c, kept, loud);
  c->codeCount = u16(count);
  add_entries(c, codes, c->font <= 1 ? FNTRAS_RULE_CLEAR : FNTRAS_RULE_NAME_AREA);
  // Has to run before the layout, which reads the join and nameIndex values set here.
  Y_FontOriginalCodeChecker(c);
  setOriginalStrObj(c);
}

// The outermost print is not counted, so names may nest four deep inside it; a fifth level appends
// nothing, and neither does a null text.
void nested_print(ChrFntCanvas* c, const char* text) {
  if (!text || c->nest >= kNestMax) return;
  ++c->nest;
  print_text(c, text, text, false, c->font == 1 && !c->vertical);
  --c->nest;
}

// Takes at most five codes, or just one with firstOnly, and stops early at an end code. The sixth
// slot leaves room for the end code that add_entries needs.
void add_name_codes(ChrFntCanvas* c, const u16* table, bool firstOnly) {
  u16 codes[6];
  u32 n = 0;
  for (u32 i = 0; i < 5 && table[i] != S_CODE_END && (!firstOnly || n < 1); ++i) codes[n++] = table[i];
  codes[n] = S_CODE_END;
  Y_CHRFNT_AddPrint(c, codes);
}

// Appends codes up to and including the end code. A control code keeps an entry of its own,
// followed either by its parameters or, for a name code, by the name it stands for.
void add_entries(ChrFntCanvas* c, const u16* codes, s32 rule) {
  if (!c || !codes) {
    VOST_ASSERT_FAIL();
    return;
  }
  // The old end code goes first; otherwise a reader that stops at it, such as one looping over
  // S_CHRFNT_GetDrawBufCode, would miss the added text.
  if (is_end(c->last)) unlink_free(c, c->last);
  const bool vform = c->vertical && ((c->font >= 2 && c->font <= 5) || c->font == 7);
  for (u32 i = 0; i < S_FONT_CODE_MAX;) {
    u16 code = codes[i];
    if (!S_IsCtrlCode(code)) {
      // Converted before the cell is requested, so that the cell holds the upright-writing form of
      // the character.
      if (vform) code = cnvertHtoVCode(c->font, code);
      ChrFntEntry* e = new_entry(c, CHRFNT_GLYPH, code);
      if (e) {
        e->cell = S_FNTRAS_AcquireGlyph(c->font, code, rule);
        ++c->glyphCount;
      }
      ++i;
      continue;
    }
    if (!new_entry(c, CHRFNT_CTRL, code)) return;
    u32 params = S_CtrlParamCount(code);
    u16 p0 = params && i + 1 < S_FONT_CODE_MAX ? codes[i + 1] : 0;
    char part[64];
    bool nested = true;
    // Each font's name table holds five codes for horizontal writing, followed by five for
    // vertical.
    const u16 set = c->vertical ? 5 : 0;
    switch (code) {
      case S_CODE_LNAME_READ: nested_print(c, St_GetRubiName(0x8000)); break;
      case S_CODE_FNAME_READ: nested_print(c, St_GetRubi1StName(0x8000)); break;
      case S_CODE_LNAME_1READ: nested_print(c, S_FONTUTIL_GetRubiNameN(0, part, 0, sizeof part)); break;
      case S_CODE_FNAME_1READ: nested_print(c, S_FONTUTIL_GetRubiNameN(1, part, 0, sizeof part)); break;
      case S_CODE_FREAD_1ST:
        S_FONTUTIL_GetRubiNameN(1, part, 0, sizeof part);
        // Leaves two bytes, which is one double-byte Shift-JIS character.
        part[2] = 0;
        nested_print(c, part);
        break;
      // The parameter counts from 0 and the argument from 1 with the top bit set: parameter 2
      // becomes 0x8003.
      case S_CODE_CALLNAME: nested_print(c, St_GetCallPcName(u16(0x8000 | (p0 + 1)), 0)); break;
      case S_CODE_LNAME: add_name_codes(c, &lNameCode[c->font][set], false); break;
      case S_CODE_FNAME: add_name_codes(c, &fNameCode[c->font][set], false); break;
      case S_CODE_LNAME_1ST: add_name_codes(c, &lNameCode[c->font][set], true); break;
      case S_CODE_FNAME_1ST: add_name_codes(c, &fNameCode[c->font][set], true); break;
      default:
        nested = false;
        for (u32 k = 1; k <= params && i + k < S_FONT_CODE_MAX; ++k) new_entry(c, CHRFNT_PARAM, codes[i + k]);
        if (code == S_CODE_END) return;
        break;
    }
    // The nested text's end must not end the outer one.
    if (nested && is_end(c->last)) c->last->code = S_CODE_VOID;
    // Steps over the parameters as well, so they are not read as codes: with one parameter the
    // index moves on by 2. Those of a name code get no entries.
    i += 1 + params;
  }
}

// Despite its name this is the draw callback, run again for as long as the canvas lives. It only
// reads the stored vertices and never ends the process itself.
ProcWord tskConstructor(ProcessRecord* self) {
  auto* c = static_cast<ChrFntCanvas*>(self->data);
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, c->info->ras.raster);
  for (ChrFntEntry* e = c->first; e; e = e->next) {
    // A glyph without a cell is still drawn if it has a name index, since its picture is then
    // found by that index.
    if (e->kind != CHRFNT_GLYPH || (!e->cell && e->nameIndex < 0)) continue;
    if (c->shadow) {
      // Effect scripts give the amount as any byte; a colour byte is 0 from a shift of 8 on, so the
      // shift is held at 31, within the integer.
      const s32 shift = c->shadow < 31 ? c->shadow : 31;
      RwIm2DVertex sv[4];
      for (int k = 0; k < 4; ++k) {
        // Works on a copy, so the stored vertices keep their colour and place. A shift of 1 turns
        // 255 into 127; alpha is left alone, and the shadow lies one pixel right and down, drawn
        // before its glyph.
        sv[k] = e->v[k];
        sv[k].r = f32(s32(sv[k].r) >> shift);
        sv[k].g = f32(s32(sv[k].g) >> shift);
        sv[k].b = f32(s32(sv[k].b) >> shift);
        sv[k].x += 1.0f;
        sv[k].y += 1.0f;
      }
      RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, sv, 4);
    }
    RwIm2DVertex v[4] = {e->v[0], e->v[1], e->v[2], e->v[3]};
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
  }
  return PROC_CONTINUE;
}

// The list goes first, because giving back its cells needs the canvas's font.
void tskDestructor(ProcessRecord* self) {
  auto* c = static_cast<ChrFntCanvas*>(self->data);
  if (!c) return;
  releaseDrwpktbuf(c);
  custom_free(c);
}

// Counts glyph entries only, from 0, passing over control codes and parameters. Null when n is
// negative or past the last glyph.
ChrFntEntry* glyph_n(ChrFntCanvas* c, s32 n) {
  for (ChrFntEntry* e = c->first; e; e = e->next)
    if (e->kind == CHRFNT_GLYPH && n-- == 0) return e;
  return nullptr;
}

}  // namespace

// Returns the characters actually stored, not the length the text wanted: 12 characters into a
// buffer of 8 give 7. A formatting error leaves an empty string and returns 0.
u32 ui2d_format(char* buf, u32 size, const char* fmt, ...) {
  if (!buf || !size) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, size, fmt ? fmt : "", ap);
  va_end(ap);
  if (n < 0) {
    buf[0] = 0;
    return 0;
  }
  return u32(n) < size ? u32(n) : size - 1;
}

ProcessRecord* S_CHRFNT_CreateCanvas(ProcessRecord* parent, s32 font, u8 vertical, u32 colour, f32 x, f32 y, f32 w,
                                     f32 h, f32 pitch, f32 lineSpacing, f32 depth, f32 r, f32 g, f32 b, f32 a) {
  return create_canvas("Char Font Canvas", parent, font, vertical, colour, x, y, w, h, pitch, lineSpacing, depth, r, g,
                       b, a);
}
ProcessRecord* Y_FONT_CreateCanvas(ProcessRecord* parent, s32 font, u8 vertical, u32 colour, f32 x, f32 y, f32 w,
                                   f32 h, f32 pitch, f32 lineSpacing, f32 depth, f32 r, f32 g, f32 b, f32 a) {
  return create_canvas("Y_Font Canvas", parent, font, vertical, colour, x, y, w, h, pitch, lineSpacing, depth, r, g, b,
                       a);
}

// The cast is unchecked, so the process passed must be a canvas. Null comes back for no process or
// no work, which most setters below quietly ignore.
ChrFntCanvas* S_CHRFNT_Work(ProcessRecord* canvas) {
  return canvas ? static_cast<ChrFntCanvas*>(canvas->data) : nullptr;
}

// Makes a canvas and prints on it in one step. text is not a format, so percent signs appear as
// they stand.
ProcessRecord* S_CHRFNT_SjisPrintText(ProcessRecord* parent, s32 font, u32 colour, const ChrFntPlace& at,
                                      const char* text, u8 vertical) {
  ProcessRecord* p = S_CHRFNT_CreateCanvas(parent, font, vertical, colour, at.x, at.y, 512.0f, 448.0f, at.pitch, 0.0f,
                                           at.depth, 1.0f, 1.0f, 1.0f, at.alpha);
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  if (!c) return p;
  releaseDrwpktbuf(c);
  // These two test the font only: their first print is substituted even on a vertical canvas.
  print_text(c, text, text, true, font == 1);
  return p;
}

// Continues behind the text already on the canvas, and lays the whole list out again.
void S_CHRFNT_AddSjisPrint(ProcessRecord* canvas, const char* fmt, ...) {
  ChrFntCanvas* c = S_CHRFNT_Work(canvas);
  if (!c) {
    VOST_ASSERT_FAIL();
    return;
  }
  char buf[CHRFNT_FORMAT_SIZE];
  va_list ap;
  va_start(ap, fmt);
  if (std::vsnprintf(buf, sizeof buf, fmt ? fmt : "", ap) < 0) buf[0] = 0;
  va_end(ap);
  // The canvas keeps the format string itself, not the formatted result. Ruby substitution is
  // limited to font 1 on horizontal canvases.
  print_text(c, buf, fmt ? fmt : "", false, c->font == 1 && !c->vertical);
}

namespace {
void printf_replace(ProcessRecord* canvas, const char* fmt, va_list ap) {
  ChrFntCanvas* c = S_CHRFNT_Work(canvas);
  if (!c) {
    VOST_ASSERT_FAIL();
    return;
  }
  // Emptying the list first is all that separates this from S_CHRFNT_AddSjisPrint.
  releaseDrwpktbuf(c);
  char buf[CHRFNT_FORMAT_SIZE];
  if (std::vsnprintf(buf, sizeof buf, fmt ? fmt : "", ap) < 0) buf[0] = 0;
  print_text(c, buf, fmt ? fmt : "", false, c->font == 1 && !c->vertical);
}
// Appends rather than replaces; a null name counts as an empty text.
void print_name(ProcessRecord* canvas, const char* name) {
  ChrFntCanvas* c = S_CHRFNT_Work(canvas);
  if (!c) {
    VOST_ASSERT_FAIL();
    return;
  }
  const char* n = name ? name : "";
  print_text(c, n, n, false, c->font == 1 && !c->vertical);
}
}  // namespace

void S_CHRFNT_SjisPrintf(ProcessRecord* canvas, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  printf_replace(canvas, fmt, ap);
  va_end(ap);
}
void Y_FONT_SjisPrintf(ProcessRecord* canvas, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  printf_replace(canvas, fmt, ap);
  va_end(ap);
}
void S_CHRFNT_AddLNamePrint(ProcessRecord* canvas) { print_name(canvas, GetPlayerName()); }
void S_CHRFNT_AddFNamePrint(ProcessRecord* canvas) { print_name(canvas, GetPlayer1StName()); }
void S_CHRFNT_AddLNameRubiPrint(ProcessRecord* canvas) { print_name(canvas, St_GetRubiName(0x8000)); }
void S_CHRFNT_AddFNameRubiPrint(ProcessRecord* canvas) { print_name(canvas, St_GetRubi1StName(0x8000)); }

// This and the next two differ only in the rule for acquiring glyph cells. None of them lays the
// text out, so the new glyphs have no vertices until setOriginalStrObj runs.
void Y_CHRFNT_AddPrint(ChrFntCanvas* c, const u16* codes) { add_entries(c, codes, FNTRAS_RULE_PLAIN); }
void Y_CHRFNT_AddPrintSysFntVer(ChrFntCanvas* c, const u16* codes) { add_entries(c, codes, FNTRAS_RULE_CLEAR); }
void Y_CHRFNT_AddPrintExtra2(ChrFntCanvas* c, const u16* codes) { add_entries(c, codes, FNTRAS_RULE_NAME_AREA); }

// Marks which entries show a character of the player's name and which vertical bars must reach the
// next one. It covers codeCount entries from the start of the list.
void Y_FontOriginalCodeChecker(ChrFntCanvas* c) {
  const s32 N = c->codeCount;
  const char* bar = "│"_sj;
  s32 n = 0;
  for (ChrFntEntry* e = c->first; e && n < N; e = e->next, ++n) {
    e->join = 0;
    e->nameIndex = c->font == 7 ? s16(-1) : RePlayerNameData(c, n);
  }
  n = 0;
  const size_t kept = std::strlen(c->kept);
  // Takes entry n as bytes 2n and 2n + 1 of the kept text, so entry 3 is compared at bytes 6 to 9.
  // Only a bar directly followed by another is joined, which is why the last entry is left out.
  for (ChrFntEntry* e = c->first; e && n < N - 1; e = e->next, ++n) {
    size_t a = size_t(n) * 2, b = a + 2;
    e->join = b + 1 < kept && c->kept[a] == bar[0] && c->kept[a + 1] == bar[1] && c->kept[b] == bar[0] &&
              c->kept[b + 1] == bar[1];
  }
}

// Rebuilds the vertices of all glyphs from the canvas origin, carrying a pen position and a
// current colour along the list. Control codes move the pen or change the colour and get no quad.
void setOriginalStrObj(ChrFntCanvas* c) {
  const FntInfoData& f = *c->info;
  const f32 cw = f.cw, ch = f.ch, W = f.rw, H = f.rh, P = c->pitch, L = c->lineSpacing;
  const bool big = f.cw == 24 && f.ch == 26;
  const f32 z = RwIm2DGetNearScreenZ() - c->depth, rz = Ui2dRecipZ();
  u32 colour = c->colour;
  f32 x = c->x, y = c->y;
  for (ChrFntEntry* e = c->first; e; e = e->next) {
    if (e->kind == CHRFNT_PARAM) continue;
    if (e->kind == CHRFNT_CTRL) {
      switch (e->code) {
        case S_CODE_COLOR: {
          // The index is in the parameter entry behind the code, or 0 if there is none. An index
          // of 3 or more keeps the current colour. Index 2 gives 0xFF0000FF, red in the lowest
          // byte, and alpha becomes 255 whatever the canvas colour had.
          u16 idx = e->next && e->next->kind == CHRFNT_PARAM ? e->next->code : 0;
          if (idx < 3)
            colour = S_CHRFNT_ColorData[idx][0] | (S_CHRFNT_ColorData[idx][1] << 8) |
                     (S_CHRFNT_ColorData[idx][2] << 16) | (255u << 24);
          break;
        }
        case S_CODE_FULL_SPACE:
          if (c->vertical)
            y += ch + P;
          else
            x += cw + P;
          break;
        case S_CODE_HALF_SPACE:
          if (c->vertical)
            y += ch / 2 + P;
          else
            x += cw / 2 + P;
          break;
        case S_CODE_NEWLINE:
          // Vertical text starts its next column to the left, back at the top. Lines break only at
          // this code; the layout does not wrap at the canvas area.
          if (c->vertical) {
            y = c->y;
            x -= cw + L;
          } else {
            x = c->x;
            y += ch + L;
          }
          break;
        default: break;
      }
      continue;
    }
    // The tint scales each colour byte and the fraction is dropped: 255 at 0.5 gives 127.
    const f32 r = f32(s32(f32(colour & 255) * e->fr)), g = f32(s32(f32((colour >> 8) & 255) * e->fg)),
              b = f32(s32(f32((colour >> 16) & 255) * e->fb)), a = f32(s32(f32(colour >> 24) * e->fa));
    // A joined bar is 8 pixels taller, 34 instead of 26, to close the gap to the next one; the pen
    // does not move further for it.
    const f32 h = ch + (big ? 8.0f * e->join : 0.0f);
    f32 tu = 0, tv = 0;
    if (big && e->nameIndex >= 0) {
      // Name characters lie side by side in the top row of the texture, 24 texels each, so index 2
      // starts at texel 48.
      tu = 24.0f * e->nameIndex / W;
    } else if (e->cell) {
      tu = e->cell->x / W;
      tv = e->cell->y / H;
    }
    // The far edges lie one pixel short of the full size: a cell 24 wide at x 100 ends at 123.
    const f32 x1 = x + cw * c->sx - 1.0f, y1 = y + h * c->sy - 1.0f;
    const f32 px[4] = {x, x1, x, x1}, py[4] = {y, y, y1, y1};
    const f32 pu[4] = {tu, tu + cw / W, tu, tu + cw / W}, pv[4] = {tv, tv, tv + ch / H, tv + ch / H};
    for (int k = 0; k < 4; ++k) {
      e->v[k] = RwIm2DVertex{};
      e->v[k].x = px[k];
      e->v[k].y = py[k];
      e->v[k].z = z;
      e->v[k].recipZ = rz;
      e->v[k].u = pu[k];
      e->v[k].v = pv[k];
      e->v[k].r = r;
      e->v[k].g = g;
      e->v[k].b = b;
      e->v[k].a = a;
    }
    // Scale affects the glyph's size but not the pitch. A glyph that has no cell still takes up
    // its place.
    if (c->vertical)
      y += P + ch * c->sy;
    else
      x += P + cw * c->sx;
  }
}

// Gives each held cell back before its entry is freed, since the entry is the only record of it
// here. The canvas ends up empty and ready for another print.
void releaseDrwpktbuf(ChrFntCanvas* c) {
  ChrFntEntry* e = c->first;
  while (e) {
    ChrFntEntry* next = e->next;
    if (e->kind == CHRFNT_GLYPH && e->cell) S_FNTRAS_ReleaseGlyph(c->font, e->cell);
    custom_free(e);
    e = next;
  }
  c->glyphCount = 0;
  c->first = c->last = nullptr;
}

// The stored vertices hold absolute positions and depth, so moving the canvas means laying out all
// its text again.
void S_CHRFNT_SetXyz(ProcessRecord* p, f32 x, f32 y, f32 depth) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) {
    c->x = x;
    c->y = y;
    c->depth = depth;
    setOriginalStrObj(c);
  }
}
void S_CHRFNT_SetXy(ProcessRecord* p, f32 x, f32 y) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) {
    c->x = x;
    c->y = y;
    setOriginalStrObj(c);
  }
}
void Y_CHRFNT_SetX(ProcessRecord* p, f32 x) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) {
    c->x = x;
    setOriginalStrObj(c);
  }
}
void Y_CHRFNT_SetY(ProcessRecord* p, f32 y) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) {
    c->y = y;
    setOriginalStrObj(c);
  }
}
// Leaves out untouched when there is no canvas, so the caller should fill it beforehand.
void Y_CHRFNT_ReCoordinate(f32* out, ProcessRecord* p) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) {
    out[0] = c->x;
    out[1] = c->y;
  }
}
void S_CHRFNT_SetRgba(ProcessRecord* p, s32 r, s32 g, s32 b, s32 a) {
  // Values are masked, not clamped: a red of 300 becomes 44.
  M_CHRFNT_SetRgba(p, u32(r & 255) | (u32(g & 255) << 8) | (u32(b & 255) << 16) | (u32(a) << 24));
}
// Sets the colour the text starts with; a colour code in the text still overrides it from there
// on, and the tints are kept.
void M_CHRFNT_SetRgba(ProcessRecord* p, u32 colour) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) {
    c->colour = colour;
    setOriginalStrObj(c);
  }
}
// Overwrites the tint of every entry, including any set for single glyphs, and becomes the tint of
// text printed later.
void S_CHRFNT_SetRgbaP(ProcessRecord* p, f32 r, f32 g, f32 b, f32 a) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  if (!c) return;
  c->fr = clamp01(r);
  c->fg = clamp01(g);
  c->fb = clamp01(b);
  c->fa = clamp01(a);
  for (ChrFntEntry* e = c->first; e; e = e->next) {
    e->fr = c->fr;
    e->fg = c->fg;
    e->fb = c->fb;
    e->fa = c->fa;
  }
  setOriginalStrObj(c);
}
void M_CHRFNT_GetRgbaP(f32* out, ProcessRecord* p) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) {
    out[0] = c->fr;
    out[1] = c->fg;
    out[2] = c->fb;
    out[3] = c->fa;
  }
}
// Like S_CHRFNT_SetRgbaP for alpha alone. The effect text sets 0 here to hide its line, then
// brings glyphs back one at a time with S_CHRFNT_SetAlphaPN.
void M_CHRFNT_SetAlphaP(ProcessRecord* p, f32 a) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  if (!c) return;
  c->fa = clamp01(a);
  for (ChrFntEntry* e = c->first; e; e = e->next) e->fa = c->fa;
  setOriginalStrObj(c);
}
f32 M_CHRFNT_GetAlphaP(ProcessRecord* p) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  return c ? c->fa : 0.0f;
}
// n counts glyphs from 0 and is ignored when out of range. The canvas's own tint stays, so text
// added later does not inherit this one.
void S_CHRFNT_SetRgbaPN(ProcessRecord* p, s32 n, f32 r, f32 g, f32 b, f32 a) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  ChrFntEntry* e = c ? glyph_n(c, n) : nullptr;
  if (!e) return;
  e->fr = clamp01(r);
  e->fg = clamp01(g);
  e->fb = clamp01(b);
  e->fa = clamp01(a);
  setOriginalStrObj(c);
}
void S_CHRFNT_SetAlphaPN(ProcessRecord* p, s32 n, f32 a) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  ChrFntEntry* e = c ? glyph_n(c, n) : nullptr;
  if (!e) return;
  e->fa = clamp01(a);
  setOriginalStrObj(c);
}
// n counts all entries here, control codes and parameters too, unlike the glyph number of
// S_CHRFNT_SetAlphaPN. Positions outside the list read as the end code, so a loop that waits for
// it will stop.
u16 S_CHRFNT_GetDrawBufCode(ProcessRecord* p, s32 n) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  if (!c || n < 0) return S_CODE_END;
  for (ChrFntEntry* e = c->first; e; e = e->next)
    if (n-- == 0) return e->code;
  return S_CODE_END;
}
f32 M_CHRFNT_GetPitch(ProcessRecord* p) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  return c ? c->pitch : 0.0f;
}
f32 M_CHRFNT_GetDepth(ProcessRecord* p) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  return c ? c->depth : 0.0f;
}
// Needs no new layout, as the draw callback reads the value on each run. 0 turns the shadow off,
// and larger values make it darker.
void S_CHRFNT_SetShadow(ProcessRecord* p, u8 value) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) c->shadow = value;
}
// The text grows from the canvas origin, since both the glyph sizes and the pen steps between
// glyphs are scaled.
void Y_CHRFNT_FontScale(ProcessRecord* p, f32 sx, f32 sy) {
  if (ChrFntCanvas* c = S_CHRFNT_Work(p)) {
    c->sx = sx;
    c->sy = sy;
    setOriginalStrObj(c);
  }
}
// Gives the horizontal scale for 0 and the vertical one for any other value; 0 without a canvas.
f32 Y_CHRFNT_ReScaleSize(ProcessRecord* p, s32 which) {
  ChrFntCanvas* c = S_CHRFNT_Work(p);
  return c ? (which ? c->sy : c->sx) : 0.0f;
}
