// Developer text on screen: a grid of 42 x 37 cells of 12 x 12 pixels and a list of pixel-placed
// lines, drawn at the end of the overlay pass and cleared right after.
#pragma once
#include "platform/types.h"

struct RwCamera;
struct RwRaster;

constexpr s32 H_DBG_COLS = 42;
constexpr s32 H_DBG_ROWS = 37;
extern char H_DbgStrmBuf[H_DBG_COLS * H_DBG_ROWS];
extern RwRaster* H_DbgRaster;

void H_DbgPrtSetup(RwCamera* camera);
// Writes formatted text into the grid from (column, row); "\n" goes to the start column of the next
// row; a line past the last column goes on at column 0 of the next row; nothing beyond the last cell.
void H_DbgPrint(f32 x, f32 y, const char* fmt, ...);
s32 H_PxlDbgPrint(f32 x, f32 y, const char* fmt, ...);
void H_DbgPrtCls();
void H_DbgPrintDraw();
void H_PxlDbgPrintDraw();
// One row of the grid, H_DBG_COLS characters with blanks as spaces (for tests and tools).
const char* H_DbgGridRow(s32 row);
