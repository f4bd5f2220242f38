/*
 * Answers the game's drive calls from remembered settings; the drive is ready once sceCdInit has
 * run with a mode other than SCECdEXIT and a disc is present.
 */
#include "platform/disc/libcdvd.h"

#include "platform/disc/disc.h"
#include "platform/kernel/kernel.h"

namespace {
bool g_init;
s32 g_media;
}  // namespace

s32 sceCdInit(s32 mode) {
  g_init = mode != SCECdEXIT;
  return 1;
}

s32 sceCdMmode(s32 media) {
  if (media != SCECdCD && media != SCECdDVD) return 0;
  g_media = media;
  return 1;
}

s32 sceCdDiskReady(s32) {
  ee_interrupt_point();
  return (g_init && disc_present()) ? SCECdComplete : SCECdNotReady;
}

bool cdvd_initialised() { return g_init; }
s32 cdvd_media() { return g_media; }
