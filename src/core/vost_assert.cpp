/*
 * Keeps counters and the latest details for two reporting hooks that hand control back to their
 * caller. Both hooks write the same file and line, so that place belongs to whichever ran last,
 * while the message changes only on an abort or a reset.
 */
#include "core/vost_assert.h"

#include <cstdio>
#include <cstdlib>

namespace {
u32 g_asserts;
u32 g_aborts;
const char* g_last_abort = "";
const char* g_last_file = "";
s32 g_last_line;

void note_place(const char* file, s32 line) {
  // Only the pointer is stored, so the name must outlive the call.
  g_last_file = file ? file : "?";
  g_last_line = line;
}

bool trace_on() {
  // The environment is read once, on the first hook reached; later changes to the variable have no
  // effect.
  static const bool on = std::getenv("VOST_TRACE_HOOKS") != nullptr;
  return on;
}
}  // namespace

// The game behaves as if the hooks did nothing: they only count, and with VOST_TRACE_HOOKS set they
// say where they were reached.
void vostAssertFunc_(const char* file, s32 line) {
  ++g_asserts;
  note_place(file, line);
  if (trace_on()) std::fprintf(stderr, "vost: assert %s:%d\n", file ? file : "?", line);
}

void vostAbortFunc_(const char* message, const char* file, s32 line) {
  ++g_aborts;
  note_place(file, line);
  g_last_abort = message ? message : "";
  if (trace_on()) std::fprintf(stderr, "vost: abort %s:%d %s\n", file ? file : "?", line, g_last_abort);
}

u32 vost_assert_count() { return g_asserts; }
u32 vost_abort_count() { return g_aborts; }
const char* vost_last_abort_message() { return g_last_abort; }
const char* vost_last_hook_file() { return g_last_file; }
s32 vost_last_hook_line() { return g_last_line; }
void vost_hooks_reset() {
  g_asserts = g_aborts = 0;
  g_last_abort = "";
  g_last_file = "";
  g_last_line = 0;
}
