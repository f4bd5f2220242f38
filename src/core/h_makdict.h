// The developers' texture-dictionary maker ("h_make_dict"): reads a dungeon's list of pictures and
// writes them as one engine texture dictionary, for one dungeon number or for every list there is.
#pragma once
#include <cstddef>

#include "core/vosttask.h"
#include "platform/types.h"

struct RwTexture;

constexpr s32 MAKDICT_NAMES = 256;
constexpr u32 MAKDICT_LINE = 256;        // a line of the list, its NUL included
constexpr s16 MAKDICT_NUMBER_MAX = 300;
constexpr u32 MAKDICT_LIST_BYTES = 1u << 20;

// A list: the output file, the picture folder and the pictures, as device paths or paths below the
// developers' data folder.
struct DictList {
  char output[MAKDICT_LINE];
  char folder[MAKDICT_LINE];
  s32 count;
  char names[MAKDICT_NAMES][MAKDICT_LINE];
};

// Parses a list file's text: lines split at line feeds with carriage returns removed; empty lines and
// lines beginning with ';' skipped; the output file, the picture folder, then picture names up to a
// line beginning with '#'. A line it cannot take is refused with "vost: devtools: FILE: line N:
// reason": a picture line is then left out; without an output or a folder the list is refused (false).
bool H_ParseDictList(const u8* data, size_t size, const char* file, DictList* list);

struct MakeDictWork {
  s16 state;
  ProcessRecord* cursor[2];
  s16 number;  // the dungeon, 0-300
  s16 row;     // 0 DATA MAKE, 1 ALL DATA MAKE
  s8 all;
  s32 texCount;
  char listPath[MAKDICT_LINE];
  DictList list;
  RwTexture* tex[MAKDICT_NAMES];
};

ProcessRecord* startH_make_dict(ProcessRecord* parent);
ProcWord h_make_dict(ProcessRecord* self);
void h_make_dictDell(ProcessRecord* self);
