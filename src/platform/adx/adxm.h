// The streamed-audio kit's thread and voice set-up.
#pragma once
#include "platform/types.h"

constexpr s32 ADXM_MAIN_THREAD_PRIORITY = 24;

void ADXM_SetupThrd(void* param);
s32 ADXM_ExecVint(s32 cause);
// Drives the kit's server from the main thread; the host's players need no driving.
void ADXM_ExecMain();
void ADXPS2_SetupVoice(s32 a, s32 b);
void ADXT_Init();
using AdxErrFunc = void (*)(void* obj, char* message);
void ADXM_SetCbErr(AdxErrFunc func, void* obj);
// Reports an error of the kit through the registered callback.
void adxm_report_error(const char* message);
