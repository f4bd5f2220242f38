// Feeds arbitrary bytes to the save-record loader as a slot file would hand them over: once as they
// are, and once sized to a record with the version and checksum made right, so the field-by-field
// reader and the store's accessors after it are reached too. The record sits in a buffer of exactly
// its size, so a read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "state/h_gmseq.h"
#include "state/h_memcrd_draw.h"
#include "state/vost_dat.h"

namespace {

u32 crc32(const u8* p, size_t n) {
  u32 c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}
void put32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

void load(const u8* bytes, size_t size) {
  std::unique_ptr<u8[]> buf(new u8[size ? size : 1]);
  if (size) std::memcpy(buf.get(), bytes, size);
  s16 day, part;
  u8 month, mday;
  H_SaveRecordDate(buf.get(), u32(size), &day, &part, &month, &mday);
  if (H_ReadSaveRecord(buf.get(), u32(size), true) == SAVE_RECORD_OK) {
    // What a loaded game reads first.
    GeneralGameData* g = GetGeneralGameDataPtr();
    (void)St_GetEtcCharKanjo(0x8001, 0);
    (void)ChkGameFlag(842, "fuzz", 0);
    (void)g->day;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size > (1u << 20)) return 0;
  Init_StBuff();
  load(bytes, size);
  const u32 n = H_SaveRecordSize();
  std::unique_ptr<u8[]> rec(new u8[n]());
  std::memcpy(rec.get(), bytes, size < n ? size : n);
  std::memcpy(rec.get(), "VOSTSAVE", 8);
  put32(rec.get() + 8, SAVE_RECORD_VERSION);
  put32(rec.get() + 12, n - 24);
  put32(rec.get() + 16, rec[16] % 16u);
  put32(rec.get() + n - 4, crc32(rec.get(), n - 4));
  load(rec.get(), n);
  H_EXEC_GAME_MODE = 0;
  return 0;
}
