// The battle log: what the battle rules decide, said on the console unless a log window is kept.
#pragma once

void dprintf_btl(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
