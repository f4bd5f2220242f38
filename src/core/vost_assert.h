// Hooks through which all code reports impossible states and invalid arguments. They return, and
// every caller is written to survive its own report.
#pragma once
#include "platform/types.h"

void vostAssertFunc_(const char* file, s32 line);
void vostAbortFunc_(const char* message, const char* file, s32 line);

// The source file's name from the project's src/ folder on ("src/ui2d/s_fntras.cpp"), whatever
// path the build gave the compiler.
constexpr const char* vostSourceName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (p[0] == 's' && p[1] == 'r' && p[2] == 'c' && p[3] == '/' && (p == path || p[-1] == '/')) name = p;
  return name;
}

// An impossible state, reported at the file and line where it was found.
#define VOST_ASSERT_FAIL() vostAssertFunc_(vostSourceName(__FILE__), __LINE__)
// A fatal condition with its message, reported at the file and line where it was found.
#define VOST_ABORT(message) vostAbortFunc_((message), vostSourceName(__FILE__), __LINE__)

// How often each hook was reached since start (or the last reset): tests and the debug trace read them.
u32 vost_assert_count();
u32 vost_abort_count();
const char* vost_last_abort_message();
// Where the last of either hook was reached ("" and 0 before any).
const char* vost_last_hook_file();
s32 vost_last_hook_line();
void vost_hooks_reset();
