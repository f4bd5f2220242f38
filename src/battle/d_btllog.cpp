#include "battle/d_btllog.h"

#include <cstdarg>
#include <cstdio>

void dprintf_btl(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
}
