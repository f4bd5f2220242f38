#include "ui2d/pending.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/h_task.h"
#include "core/memory.h"

void S_NumFontInitialize() {}
void S_NumFontFlush() {}
void H_DbgPrtSetup(RwCamera*) {}
void H_DbgPrintDraw() {}

namespace {
char g_grid[H_DBG_ROWS][H_DBG_COLS + 1];
bool g_grid_cleared;
void grid_clear_once() {
  if (!g_grid_cleared) H_DbgPrtCls();
}
}  // namespace

void H_DbgPrtCls() {
  for (auto& row : g_grid) {
    std::memset(row, ' ', H_DBG_COLS);
    row[H_DBG_COLS] = 0;
  }
  g_grid_cleared = true;
}

void H_DbgPrint(f32 x, f32 y, const char* fmt, ...) {
  grid_clear_once();
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // Positions far outside the grid (or not numbers) print nothing.
  if (!(x > -1000.0f && x < 1000.0f && y > -1000.0f && y < 1000.0f)) return;
  s32 col0 = s32(x), col = col0, row = s32(y);
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      col = col0;
      ++row;
      continue;
    }
    if (row >= 0 && row < H_DBG_ROWS && col >= 0 && col < H_DBG_COLS) g_grid[row][col] = *p;
    ++col;
  }
}

const char* H_DbgGridRow(s32 row) {
  grid_clear_once();
  return (row >= 0 && row < H_DBG_ROWS) ? g_grid[row] : "";
}
