// The engine's file functions over the console's file I/O (host0:, pfs0:, and disc files by a name
// without a device), and the texture-dictionary writer of the developer tools that uses them.
#pragma once
#include <cstddef>

#include "platform/types.h"

constexpr u32 SKYF_BUFFER = 10240;

struct SkyFile {
  s32 fd;
  s64 pos;    // logical position
  s64 size;
  u8 buffer[SKYF_BUFFER];
  u32 bufPos;  // read position in the buffer; the buffer is empty when it reaches bufLen
  u32 bufLen;  // bytes the last refill brought
};

extern s32 skyOpenFiles;  // files open through these functions

// Puts the console's file functions in the engine's file interface (the file records' free list made,
// the game's file-system switch H_FILE_SYS_CHG cleared) until the matching end puts back what was
// there. They nest. False when the file records cannot be set up (nothing is changed then).
bool k_texdicHostFilesBegin();
void k_texdicHostFilesEnd();

s32 skyTransMode(const char* mode);  // console open flags, or -1 for a mode without r, w, a or +
void* trySkyFopen(const char* name, const char* mode);
int skyFexist(const char* name);
void* skyFopen(const char* name, const char* mode);
int skyFclose(void* fp);
size_t skyFread(void* addr, size_t size, size_t count, void* fp);
size_t skyFwrite(const void* addr, size_t size, size_t count, void* fp);
char* skyFgets(char* buffer, int n, void* fp);
int skyFputs(const char* buffer, void* fp);
int skyFeof(void* fp);
int skyFseek(void* fp, long offset, int origin);
int skyFflush(void* fp);
long skyFtell(void* fp);

// Writes the engine's current texture dictionary to the file. 1 when it was written whole; 0 when the
// file records cannot be set up, the file cannot be opened, or the write or its close failed.
s32 k_texDictionaryWrite(const char* name);
