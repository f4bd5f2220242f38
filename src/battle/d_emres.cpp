// The enemy resource tables: per enemy kind its resource counts, and per battle number its kinds.
#include "battle/d_emres.h"

#include <cstdio>

#include "core/vost_assert.h"

const u8* D_EMRES_GetHeader(s32 kind) {
  for (s32 i = 0; d_emres[i][0] != 255; ++i)
    if (d_emres[i][0] == kind) return d_emres[i];
  std::printf("emres : emres header not found.\n");
  VOST_ASSERT_FAIL();
  return nullptr;
}

const u8 (*D_EMRES_GetBtlHeader())[6] { return d_emres_btl; }
