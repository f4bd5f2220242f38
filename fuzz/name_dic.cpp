// The name dictionary is read from the disc: any bytes must give candidates within the list's size,
// each terminated within its slot, for readings that are in the file, out of it and cut by its end.
// Cut lines and surplus candidates are traced on stdout: run with -close_fd_mask=1.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "state/m_name.h"

namespace {

char cand[NAME_CAND_MAX][NAME_CAND_SIZE];

void check(const char* reading, const u8* data, u32 size) {
  const s32 n = M_Name_MakeCandidates(reading, data, size, cand);
  if (n < 1 || n > NAME_CAND_MAX) __builtin_trap();
  for (s32 i = 0; i < n; ++i)
    if (!std::memchr(cand[i], 0, NAME_CAND_SIZE)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file lies in its own buffer so that a read past its end is caught.
  std::vector<u8> file(data, data + size);
  const u32 n = u32(file.size());
  // The reading after the first head mark of the file (what a player who typed it would look up),
  // and a fixed one.
  char reading[16] = {};
  for (u32 i = 0; i + 1 < n; ++i)
    if (file[i] == 0x81 && file[i + 1] == 0x97) {
      for (u32 k = 0; k < 12 && i + 2 + k < n && file[i + 2 + k] != 0x0D; ++k) reading[k] = char(file[i + 2 + k]);
      break;
    }
  if (reading[0]) check(reading, file.data(), n);
  check("\x82\xA0\x82\xA2", file.data(), n);
  NameCfile cur{file.data(), 0, n};
  char line[8];
  for (u32 guard = 0; cur.pos < n && guard <= n; ++guard) {
    const u32 before = cur.pos;
    M_CFILE_gets(line, sizeof line - 1, &cur);
    if (cur.pos > n || (cur.pos == before && cur.pos < n)) __builtin_trap();
    if (!std::memchr(line, 0, sizeof line)) __builtin_trap();
  }
  return 0;
}
