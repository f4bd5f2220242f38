/*
 * Puts up a small debug menu and turns text lists of pictures into engine texture dictionaries.
 * h_make_dict runs one state per call: it sets up the panel, takes a number, builds the list's
 * path, reads and parses the list into the work record, then lets make_dictionary load the
 * pictures and write the result. A single run then returns to the menu, while an "all" run steps
 * through the numbers until they run out. The work record carries everything from call to call,
 * and h_make_dictDell frees it with the textures it still holds.
 */
#include "core/h_makdict.h"

#include <cstdio>
#include <cstring>

#include "core/hh_pad.h"
#include "core/k_texdic.h"
#include "core/memory.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwtexture.h"
#include "platform/host0/host0.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/h_msgdlg.h"

namespace {

constexpr const char* kSrc = "h_makdict";
// The developers' data folder: list, output and picture paths without a device lie below it.
constexpr const char* kDataDir = "host0:/qrt604/data/";

// Red goes into the lowest byte and alpha into the highest: rgba(120, 0, 0, 255) gives 0xFF000078.
u32 rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }

void refuse_line(const char* file, s32 line, const char* why) {
  std::fprintf(stderr, "vost: devtools: %s: line %d: %s\n", file, line, why);
}

// A path of the list as a device path: one without a device lies below the data folder.
bool device_path(char* out, const char* path) {
  const int n = std::strchr(path, ':') ? std::snprintf(out, MAKDICT_LINE, "%s", path)
                                       : std::snprintf(out, MAKDICT_LINE, "%s%s", kDataDir, path);
  // snprintf returns the length the whole text needs, even when it was cut, so 255 bytes pass and
  // 256 are refused.
  return n >= 0 && u32(n) < MAKDICT_LINE;
}

void release_textures(MakeDictWork* w) {
  for (s32 i = 0; i < w->texCount; ++i)
    if (w->tex[i]) RwTextureDestroy(w->tex[i]);
  // With the count back at 0, the later call from h_make_dictDell does not destroy the same
  // textures again.
  w->texCount = 0;
}

// Reads the list file through the host folder. A file of more than a megabyte is no list.
u8* read_list(const char* path, u32* size) {
  const s32 fd = sceOpen(path, SCE_RDONLY);
  if (fd < 0) return nullptr;
  const s64 len = sceLseek64(fd, 0, SCE_SEEK_END);
  u8* data = nullptr;
  if (len >= 0 && len <= s64(MAKDICT_LIST_BYTES) && sceLseek64(fd, 0, SCE_SEEK_SET) == 0) {
    // The extra byte keeps the request above zero for an empty file. It is not set to NUL, because
    // the parser goes by the size.
    data = static_cast<u8*>(custom_malloc(u32(len) + 1, MEM_CATEGORY_GAME, kSrc, __LINE__));
    // A short read counts as a failure, so that half a list is never parsed.
    if (data && sceRead(fd, data, s32(len)) != s32(len)) {
      custom_free(data);
      data = nullptr;
    }
    *size = u32(len);
  } else if (len > s64(MAKDICT_LIST_BYTES)) {
    std::fprintf(stderr, "vost: devtools: %s: larger than a list can be\n", path);
  }
  sceClose(fd);
  return data;
}

// Reads the pictures of the list into a new dictionary and writes it. The pictures come through the
// console's file functions, from the picture folder of the host.
void make_dictionary(MakeDictWork* w) {
  DictList& l = w->list;
  char folder[MAKDICT_LINE], output[MAKDICT_LINE];
  if (!device_path(folder, l.folder) || !device_path(output, l.output)) {
    std::fprintf(stderr, "vost: devtools: %s: a path of the list passes 255 bytes\n", w->listPath);
    return;
  }
  // Once this has succeeded, every way out has to call k_texdicHostFilesEnd, as the failed
  // dictionary creation below does.
  if (!k_texdicHostFilesBegin()) return;
  RwTexDictionary* previous = RwTexDictionaryGetCurrent();
  RwTexDictionary* dict = RwTexDictionaryCreate();
  if (!dict) {
    k_texdicHostFilesEnd();
    return;
  }
  RwTexDictionarySetCurrent(dict);
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, reinterpret_cast<void*>(intptr_t(6)));
  RwTextureSetMipmapping(TRUE);
  RwTextureSetAutoMipmapping(TRUE);
  RwImageSetPath(folder);
  w->texCount = 0;
  for (s32 i = 0; i < l.count; ++i) {
    char name[MAKDICT_LINE];
    std::snprintf(name, sizeof name, "%s", l.names[i]);
    // Cuts the last four bytes, so "wall01.png" is asked for as "wall01".
    name[std::strlen(name) - 4] = 0;  // the parser keeps only names longer than their extension
    RwTexture* t = RwTextureRead(name, nullptr);
    if (!t) {
      std::fprintf(stderr, "vost: devtools: %s%s: cannot be read as a picture\n", folder, l.names[i]);
      continue;
    }
    RwTextureSetFilterMode(t, 6);
    RwTexDictionaryAddTexture(dict, t);
    // Holds loaded pictures only, so texCount may end below the list's count. The parser's limit
    // of 256 names keeps it inside the array.
    w->tex[w->texCount++] = t;
  }
  if (!k_texDictionaryWrite(output)) std::fprintf(stderr, "vost: devtools: %s: cannot be written\n", output);
  // The textures go before their dictionary, because destroying the dictionary first would take
  // them with it and leave w->tex pointing at freed memory.
  release_textures(w);
  RwTexDictionaryDestroy(dict);
  RwTexDictionarySetCurrent(previous);
  RwTextureSetMipmapping(FALSE);
  RwTextureSetAutoMipmapping(FALSE);
  RwImageSetPath("");
  k_texdicHostFilesEnd();
}

}  // namespace

// The role moves on only when a line is accepted, so output, folder and pictures must come in that
// order. The end of the data closes the list just as the '#' line does.
bool H_ParseDictList(const u8* data, size_t size, const char* file, DictList* l) {
  l->output[0] = l->folder[0] = 0;
  l->count = 0;
  s32 role = 0;  // 0 the output, 1 the folder, 2 pictures, 3 past the end mark
  s32 line = 0;
  for (size_t at = 0; at < size && role < 3;) {
    // A last line without a line feed runs to the end of the data; `at` then becomes size + 1,
    // which ends the loop.
    const u8* nl = static_cast<const u8*>(std::memchr(data + at, '\n', size - at));
    const size_t end = nl ? size_t(nl - data) : size;
    ++line;
    char text[MAKDICT_LINE];
    size_t len = 0;
    bool too_long = false, control = false;
    for (size_t i = at; i < end; ++i) {
      const u8 c = data[i];
      if (c == '\r') continue;
      // A tab counts as a control byte too, while bytes from 0x80 up pass, so names in a
      // multi-byte encoding are accepted.
      if (c < 0x20 || c == 0x7F) control = true;
      if (len + 1 >= MAKDICT_LINE) too_long = true;
      else text[len++] = char(c);
    }
    text[len] = 0;
    at = end + 1;
    // A line that is too long is refused even when it begins with ';', and before the folder has
    // been read that refuses the whole list.
    if (!too_long && (len == 0 || text[0] == ';')) continue;
    const char* why = too_long ? "longer than 255 bytes" : control ? "holds a control byte" : nullptr;
    if (!why && role == 2 && text[0] == '#') {
      role = 3;
      continue;
    }
    // RwImageSetPath takes ';' as the separator between folders, so such a folder would be split
    // in two.
    if (!why && role == 1 && std::strchr(text, ';')) why = "a folder holding ';'";
    if (!why && role == 2) {
      // Folder and name are measured as one string with nothing between them: a folder of 20 bytes
      // leaves room for a name of 235.
      if (len <= 4) why = "no name before its extension";
      else if (std::strlen(l->folder) + len >= MAKDICT_LINE) why = "the folder and the name pass 255 bytes";
      else if (l->count >= MAKDICT_NAMES) why = "more than 256 pictures";
    }
    if (why) {
      refuse_line(file, line, why);
      if (role < 2) return false;
      continue;
    }
    if (role == 0) std::memcpy(l->output, text, len + 1);
    else if (role == 1) std::memcpy(l->folder, text, len + 1);
    else std::memcpy(l->names[l->count++], text, len + 1);
    if (role < 2) ++role;
  }
  if (role < 2) {
    std::fprintf(stderr, "vost: devtools: %s: line %d: %s\n", file, line, role == 0 ? "no output file" : "no picture folder");
    return false;
  }
  return true;
}

ProcWord h_make_dict(ProcessRecord* self) {
  auto* w = static_cast<MakeDictWork*>(self->data);
  const PadInfo& pad = padinfo[0];
  switch (w->state) {
    case 0: {
      static const s32 kPanel[4] = {0, 0, 168, 144}, kBar[4] = {0, 0, 168, 12};
      // State 0 is entered again after a single run, so the old panel and bar are removed before
      // new ones are made.
      for (ProcessRecord*& c : w->cursor)
        if (c && existProcess(c)) killProcess(c);
      w->cursor[0] = H_SetCurProc(self, 24.0f, 84.0f, kPanel, rgba(0, 0, 100, 255), 12.0f);
      w->cursor[1] = H_SetCurProc(self, 24.0f, 84.0f, kBar, rgba(120, 0, 0, 255), 11.0f);
      w->state = 1;
      break;
    }
    case 1: {
      const u16 rep = pad.repeat, pressed = pad.pressed;
      if (rep & (PAD_UP | PAD_DOWN)) w->row ^= 1;
      if (w->row == 0) {
        s32 n = w->number;
        if (rep & PAD_RIGHT) n += 1;
        if (rep & PAD_LEFT) n -= 1;
        if (rep & PAD_R1) n += 16;
        if (rep & PAD_L1) n -= 16;
        // The sum is clamped as s32 before it is narrowed: 295 + 16 gives 300, and 5 - 16 gives 0.
        w->number = s16(n < 0 ? 0 : n > MAKDICT_NUMBER_MAX ? MAKDICT_NUMBER_MAX : n);
      }
      H_DbgPrint(2.0f, 7.0f, "DATA MAKE=%3d", w->number);
      H_DbgPrint(2.0f, 8.0f, "ALL DATA MAKE");
      H_ChgPosCur(w->cursor[1], 24.0f, 84.0f + 12.0f * f32(w->row));
      if (pressed & PAD_CIRCLE) {
        w->all = w->row == 1;
        if (w->all) w->number = 0;
        w->state = 2;
      } else if (pressed & PAD_CROSS) {
        return PROC_END;
      }
      break;
    }
    case 2: {
      // The list's path names the 3D/DUNGEON/SOURCE folder, which the disc volume does not have (it
      // holds the dictionaries made from the sources, not the sources): read from the disc, no list
      // would ever arrive. The lists and their pictures are read from the host folder instead.
      for (;;) {
        std::snprintf(w->listPath, sizeof w->listPath, "%s3D/DUNGEON/SOURCE/%d/textures/dict%03d.seq", kDataDir,
                      w->number, w->number);
        // A single run takes its path unchecked and leaves a missing list to state 3, which
        // reports it. An "all" run passes over the gaps within this one call, and when no list is
        // left it goes back to state 1, whose panel is still up.
        if (!w->all) break;
        sce_stat st;
        if (sceGetstat(w->listPath, &st) == 0 && (st.st_mode & SCE_STM_FREG)) break;
        if (++w->number > MAKDICT_NUMBER_MAX) {
          w->number = 0;
          w->state = 1;
          return PROC_CONTINUE;
        }
      }
      w->state = 3;
      break;
    }
    case 3: {
      u32 size = 0;
      u8* data = read_list(w->listPath, &size);
      const bool ok = data && H_ParseDictList(data, size, w->listPath, &w->list);
      if (!data) std::fprintf(stderr, "vost: devtools: %s: cannot be read\n", w->listPath);
      custom_free(data);
      // A bad list ends a single run but costs an "all" run just that number.
      w->state = ok ? 4 : w->all ? 5 : 0;
      break;
    }
    case 4:
      make_dictionary(w);
      w->state = w->all ? 5 : 0;
      break;
    case 5:  // the next list of "ALL DATA MAKE"
      if (++w->number > MAKDICT_NUMBER_MAX) {
        w->number = 0;
        w->state = 0;
      } else {
        w->state = 2;
      }
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void h_make_dictDell(ProcessRecord* self) {
  auto* w = static_cast<MakeDictWork*>(self->data);
  release_textures(w);
  custom_free(w);
}

ProcessRecord* startH_make_dict(ProcessRecord* parent) {
  auto* w = static_cast<MakeDictWork*>(custom_calloc(1, sizeof(MakeDictWork), MEM_CATEGORY_GAME, kSrc, 343));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "h_make_dict", h_make_dict, h_make_dictDell, w);
  // The process's end function frees the record, so it is freed here only when no process was
  // made.
  if (!p) custom_free(w);
  return p;
}
