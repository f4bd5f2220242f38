// The battle log: what the battle rules decide, said on the console unless a log window is kept.
#pragma once
#include <cstdarg>

#include "platform/types.h"

struct ProcessRecord;

// The text of a log window: lines of `width` characters at most, `rows` of them kept. The text
// buffer holds `capacity` bytes, its terminator included.
enum : u32 { RECORD_ADDED = 0x10 };
struct LogRecord {
  u32 flags;
  u16 width;
  u16 rows;
  char* text;
  u32 capacity;
};

void dprintf_btl(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends formatted text, dropping the oldest lines once the rows are full; what does not fit the
// buffer is cut, never written past it.
void D_RECORD_VariablePrintFormat(LogRecord* record, const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));
// The log window's process (its work is a LogRecord), or 0: then the log goes to the console.
extern ProcessRecord* logctl;
