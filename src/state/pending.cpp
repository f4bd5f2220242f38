#include "state/pending.h"

#include <cstring>

#include "core/vosttask.h"

namespace {
char g_family[33], g_given[33], g_family_read[33], g_given_read[33];
s32 put(char* dst, u16 id, const char* src) {
  if (id != 0x8000 || !src) return 0;
  std::strncpy(dst, src, 32);
  dst[32] = 0;
  return 1;
}
}  // namespace

void Init_StBuff() { g_family[0] = g_given[0] = g_family_read[0] = g_given_read[0] = 0; }
s32 St_SetName(u16 id, const char* text) { return put(g_family, id, text); }
s32 St_Set1StName(u16 id, const char* text) { return put(g_given, id, text); }
s32 St_SetRubiName(u16 id, const char* text) { return put(g_family_read, id, text); }
s32 St_SetRubi1StName(u16 id, const char* text) { return put(g_given_read, id, text); }
char* St_GetName(u16) { return g_family; }
char* St_Get1StName(u16) { return g_given; }
char* St_GetRubiName(u16) { return g_family_read; }
char* St_GetRubi1StName(u16) { return g_given_read; }

// The game sequence: a process that stays until it is ended.
ProcessRecord* startH_GameSeqDraw(ProcessRecord* parent) {
  return regProcess__(parent, 2113, "H_GameSeqDraw", nullptr, nullptr, nullptr);
}
