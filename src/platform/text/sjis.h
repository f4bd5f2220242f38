// Shift-JIS text in the program. The system's texts are Shift-JIS bytes, as on the console; sources
// are UTF-8, so literals are converted at compile time: "＠改行"_sj is a NUL-terminated array of the
// Shift-JIS bytes (a character without a code is a compile error).
#pragma once
#include <cstddef>

#include "platform/types.h"

namespace sjis_detail {

struct Pair {
  u32 cp;
  u16 code;
};
inline constexpr Pair kTable[] = {
#include "platform/text/cp932_table.inc"
};

constexpr u16 lookup(u32 cp) {
  size_t lo = 0, hi = sizeof kTable / sizeof kTable[0];
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (kTable[mid].cp < cp)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < sizeof kTable / sizeof kTable[0] && kTable[lo].cp == cp) return kTable[lo].code;
  return 0xFFFF;
}

// Decodes one UTF-8 sequence at s[i]; advances i.
constexpr u32 next_cp(const char* s, size_t& i) {
  u8 c = u8(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  u32 cp = c & (0x3F >> n);
  ++i;
  for (int k = 0; k < n; ++k) cp = (cp << 6) | (u8(s[i++]) & 0x3F);
  return cp;
}

template <size_t N>
struct Utf8 {
  char s[N];
  constexpr Utf8(const char (&in)[N]) {
    for (size_t i = 0; i < N; ++i) s[i] = in[i];
  }
  constexpr size_t sjis_size() const {
    size_t n = 0;
    for (size_t i = 0; i + 1 < N;) {
      u32 cp = next_cp(s, i);
      n += cp < 0x80 ? 1 : (lookup(cp) > 0xFF ? 2 : 1);
    }
    return n + 1;
  }
};

template <size_t M>
struct Bytes {
  char b[M];
  constexpr const char* c_str() const { return b; }
  // Not constexpr on purpose: a compiler that tries a string built from these bytes as a constant
  // (it does for every std::string variable) stops here at once instead of crashing one supported
  // compiler while it describes why the attempt failed.
  operator const char*() const { return b; }
  static constexpr size_t size() { return M - 1; }
};

}  // namespace sjis_detail

namespace sjis_detail {
template <Utf8 S>
consteval auto convert() {
  Bytes<S.sjis_size()> out{};
  size_t o = 0;
  for (size_t i = 0; i + 1 < sizeof S.s;) {
    u32 cp = next_cp(S.s, i);
    if (cp < 0x80) {
      out.b[o++] = char(cp);
      continue;
    }
    u16 code = lookup(cp);
    if (code == 0xFFFF) throw "character without a Shift-JIS code";
    if (code > 0xFF) out.b[o++] = char(code >> 8);
    out.b[o++] = char(code & 0xFF);
  }
  out.b[o] = 0;
  return out;
}
template <Utf8 S>
inline constexpr auto kBytes = convert<S>();
}  // namespace sjis_detail

// "..."_sj: the Shift-JIS bytes of a UTF-8 literal, as a static array that converts to const char*.
template <sjis_detail::Utf8 S>
constexpr const auto& operator""_sj() {
  return sjis_detail::kBytes<S>;
}
