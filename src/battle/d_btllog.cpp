#include "battle/d_btllog.h"

#include <cstdio>
#include <cstring>

#include "core/vosttask.h"

ProcessRecord* logctl;

namespace {

// Lines of the text and the column of its last, unfinished line.
s32 count_lines(const char* s, s32 width, s32* column) {
  s32 lines = 0, col = 0;
  for (; *s; ++s) {
    if (*s == '\n') {
      ++lines, col = 0;
    } else if (++col >= width) {
      ++lines, col = 0;
    }
  }
  *column = col;
  return lines;
}

// Where the text goes on after its first line.
const char* after_line(const char* s, s32 width) {
  for (s32 col = 0; *s;) {
    if (*s++ == '\n') return s;
    if (++col >= width) return s;
  }
  return s;
}

}  // namespace

void D_RECORD_VariablePrintFormat(LogRecord* r, const char* fmt, va_list args) {
  if (!r || !r->text || r->capacity == 0 || r->width == 0 || r->rows == 0) return;
  r->text[r->capacity - 1] = '\0';
  s32 column = 0;
  s32 lines = count_lines(r->text, r->width, &column);
  char msg[256];
  std::vsnprintf(msg, sizeof msg, fmt, args);
  // The message's breaks: its first line carries on from the record's last column.
  s32 breaks = 0;
  for (s32 col = column, i = 0; msg[i]; ++i) {
    if (msg[i] == '\n') {
      ++breaks, col = 0;
    } else if (++col >= r->width) {
      ++breaks, col = 0;
    }
  }
  if (breaks > 0 && lines + breaks >= r->rows) {
    const char* from = r->text;
    while (lines > r->rows - 1 && *from) {
      from = after_line(from, r->width);
      --lines;
    }
    std::memmove(r->text, from, std::strlen(from) + 1);
  }
  // Whatever the buffer has no room for is cut.
  const size_t used = std::strlen(r->text);
  const size_t room = r->capacity - 1 - used;
  const size_t n = std::strlen(msg) < room ? std::strlen(msg) : room;
  std::memcpy(r->text + used, msg, n);
  r->text[used + n] = '\0';
  r->flags |= RECORD_ADDED;
}

void dprintf_btl(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  auto* record = logctl && existProcess(logctl) ? static_cast<LogRecord*>(logctl->data) : nullptr;
  if (record) D_RECORD_VariablePrintFormat(record, fmt, args);
  else std::vprintf(fmt, args);
  va_end(args);
}
