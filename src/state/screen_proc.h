// A screen's process with a zeroed work record of its own, as the game's screens start theirs.
#pragma once
#include "core/memory.h"
#include "core/vosttask.h"

// The record goes back when the process cannot be registered; null when either cannot be had. `src`
// and `line` name the caller in the allocator's records; `work`, when given, receives the record.
template <typename W>
ProcessRecord* startScreenProcess(ProcessRecord* parent, u32 priority, const char* name, ProcFunc proc, DellFunc dell,
                                  const char* src, s32 line, W** work = nullptr) {
  auto* w = static_cast<W*>(custom_calloc(1, sizeof(W), MEM_CATEGORY_GAME, src, line));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, priority, name, proc, dell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  if (work) *work = w;
  return p;
}
