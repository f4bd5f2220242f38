#include "host/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/text/sjis.h"

namespace {

// Unicode of each two-byte code, from the same table that converts the sources' literals. Where
// several characters share a code, the first of them in Unicode order stands for it.
const std::vector<u32>& codeToUnicode() {
  static const std::vector<u32> table = [] {
    std::vector<u32> t(65536, 0);
    for (const sjis_detail::Pair& p : sjis_detail::kTable)
      if (p.code > 0xFF && t[p.code] == 0) t[p.code] = p.cp;
    return t;
  }();
  return table;
}

void putUtf8(std::string& out, u32 cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

bool isLead(u8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

FILE* g_plain = nullptr;  // the process's own standard output while the converting one stands in
unsigned g_lead = 0;

ssize_t writeConverted(void*, const char* buf, size_t size) {
  std::string out = host_sjis_to_utf8(buf, size, &g_lead);
  const char* p = out.data();
  size_t left = out.size();
  while (left) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += n;
    left -= size_t(n);
  }
  // Stdio counts the bytes it handed over, not the UTF-8 bytes written, so the result is the input
  // size.
  return ssize_t(size);
}

}  // namespace

std::string host_sjis_to_utf8(const char* data, size_t n, unsigned* lead) {
  std::string out;
  out.reserve(n + n / 2);
  const std::vector<u32>& table = codeToUnicode();
  for (size_t i = 0; i < n; ++i) {
    u8 b = u8(data[i]);
    if (*lead) {
      // Lead 0x82 and trail 0xA0 give index 0x82A0, which is U+3042 in code page 932 and goes out
      // as E3 81 82.
      u32 cp = table[(*lead << 8) | b];
      *lead = 0;
      putUtf8(out, cp ? cp : 0xFFFD);
    } else if (b < 0x80) {
      out += char(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      putUtf8(out, 0xFF61 + (b - 0xA1));  // half-width katakana
    } else if (isLead(b)) {
      *lead = b;
    } else {
      putUtf8(out, 0xFFFD);
    }
  }
  return out;
}

void host_terminal_begin() {
  if (g_plain) return;
  std::setlocale(LC_CTYPE, "");
  const char* charset = nl_langinfo(CODESET);
  bool utf8 = charset && (std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "utf8") == 0);
  // The user's locale is needed only for the charset query; "C" is the one a C program starts in.
  std::setlocale(LC_CTYPE, "C");
  if (!utf8) return;
  cookie_io_functions_t io{nullptr, writeConverted, nullptr, nullptr};
  FILE* converted = fopencookie(nullptr, "w", io);
  if (!converted) return;
  // Text already buffered must go out first, or it would land after converted output that bypasses
  // this buffer.
  std::fflush(stdout);
  setvbuf(converted, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  g_plain = stdout;
  g_lead = 0;
  stdout = converted;
}

void host_terminal_end() {
  if (!g_plain) return;
  FILE* converted = stdout;
  std::fflush(converted);
  stdout = g_plain;
  g_plain = nullptr;
  std::fclose(converted);
}
