// Hooks through which all code reports impossible states and invalid arguments. They return, and
// every caller is written to survive its own report.
#pragma once
#include "platform/types.h"

void vostAssertFunc_(const char* file, s32 line);
void vostAbortFunc_(const char* message, const char* file, s32 line);

// How often each hook was reached since start (or the last reset): tests and the debug trace read them.
u32 vost_assert_count();
u32 vost_abort_count();
const char* vost_last_abort_message();
void vost_hooks_reset();
