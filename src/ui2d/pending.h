// 2D sprite, text and image services that are not built yet.
#pragma once
#include "platform/types.h"

struct RwCamera;
struct RwImage;

void H_InitBlbrd();
void Set_Root_Task();
void H_SeqBlbrd();
void H_SeqBlbrd2();
void H_SeqBlbrd3D();
void H_SeqNearBlbrd();
void S_NumFontInitialize();
void S_NumFontFlush();
void S_CHRFNT_Init();
void H_DbgPrtSetup(RwCamera* camera);
void H_DbgPrtCls();
void H_DbgPrintDraw();
void Y_FirstPlayerNameEntryInit();
RwImage* UtTMXImageRead(const char* name);
RwImage* UtTMXImageWrite(RwImage* image, const char* name);

// Billboard image-sheet groups 0-109: a reference-counted load request (returns 1), and its state
// (1 ready, 2 loading, 0 not requested).
s32 _H_SetupBlbrdFile(s32 group, const char* file, s32 line);
s32 H_ChkSetupEndBlbrd(s32 group);
