// Feeds arbitrary bytes to the streamed-audio player as a file of the disc: the header is read and
// checked, and a stream it accepts is played, looping, for a few fields. The file is read into a
// buffer of exactly its size, so a read past its end is caught. Refusals go to stderr: run with
// -close_fd_mask=2.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/adx/adx_stream.h"
#include "platform/adx/adxt.h"
#include "platform/disc/adxf.h"
#include "platform/disc/disc.h"
#include "platform/disc/rofs.h"
#include "platform/sound/mixer.h"

namespace {
std::string g_file;
u8 g_work[4096];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    char tmpl[] = "/tmp/vost-fuzz-adx-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) std::abort();
    disc_set_root(dir);
    ROFS_Init(5, 1, 785, nullptr);
    ADXF_SetupRofs(nullptr);
    ADXF_AddRofsVol("VOL", "CDV:/VOST/datat.cvm", nullptr);
    g_file = std::string(dir) + "/FUZZ.ADX";
    snd_add_source(adxt_mix);
    return true;
  }();
  (void)ready;
  // The header reader on its own, over an exact-size copy.
  std::vector<u8> exact(bytes, bytes + size);
  AdxHeader h;
  if (adx_read_header(exact.data(), exact.size(), &h) == ADX_OK && h.frames <= 4096) {
    std::vector<s16> pcm(size_t(h.frames) * ADX_BLOCK_SAMPLES * h.channels);
    adx_decode_all(exact.data(), h, pcm.data());
  }
  // The player, through the disc.
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(bytes, 1, size, f);
  std::fclose(f);
  ADXT a = ADXT_Create(2, g_work, sizeof g_work);
  ADXT_SetAmpWork(a, g_work, ADXT_CalcAmpWork(2));
  ADXT_StartFname(a, "VOL:FUZZ.ADX");
  ADXT_SetLpFlg(a, size & 1);
  for (int i = 0; i < 4 && ADXT_GetStat(a) != ADXT_STAT_PLAYEND; ++i) snd_mix_field();
  ADXT_GetAmplitude(a, 0);
  ADXT_Destroy(a);
  return 0;
}
