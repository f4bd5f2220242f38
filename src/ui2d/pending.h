// 2D sprite, text and image services that are not built yet.
#pragma once
#include "platform/types.h"

struct RwCamera;
struct RwImage;

void S_NumFontInitialize();
void S_NumFontFlush();
void H_DbgPrtSetup(RwCamera* camera);
// The debug character grid: H_DbgPrint writes formatted text into it from (column, row); "\n" goes
// to the start column of the next row; text is clipped at the grid's edge. H_DbgPrtCls clears it.
constexpr s32 H_DBG_COLS = 42;
constexpr s32 H_DBG_ROWS = 37;
void H_DbgPrint(f32 x, f32 y, const char* fmt, ...);
void H_DbgPrtCls();
// One row of the grid, H_DBG_COLS characters with blanks as spaces (for tests and tools).
const char* H_DbgGridRow(s32 row);
void H_DbgPrintDraw();

