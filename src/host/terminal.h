// The system's texts are Shift-JIS bytes, as on the console. On their way to the terminal the host
// shows them in the locale's charset, so a person can read a trace; where that charset is not UTF-8
// (the C locale of a test, a pipe into a file), the system's own bytes pass unchanged.
#pragma once
#include <cstddef>
#include <string>

// From here on, standard output passes through the conversion when the locale's charset is UTF-8.
void host_terminal_begin();
// Flushes standard output and puts the plain stream back.
void host_terminal_end();

// Shift-JIS (code page 932) to UTF-8. `lead` carries a lead byte whose trail byte comes with the next
// call (0: none); a byte or pair without a character becomes U+FFFD.
std::string host_sjis_to_utf8(const char* data, size_t n, unsigned* lead);
