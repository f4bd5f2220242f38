// The disc library of the virtual console: drive start-up, media mode and the ready check.
#pragma once
#include "platform/types.h"

enum : s32 {
  SCECdINIT = 0x00,  // sceCdInit: start the library and wait for the drive
  SCECdINoD = 0x01,  // sceCdInit: start the library without waiting
  SCECdEXIT = 0x05,  // sceCdInit: shut the library down
};
enum : s32 { SCECdCD = 1, SCECdDVD = 2 };
enum : s32 { SCECdComplete = 0x02, SCECdNotReady = 0x06 };

// 1 on success.
s32 sceCdInit(s32 mode);
// Selects the media type; 1 on success.
s32 sceCdMmode(s32 media);
// SCECdComplete when a disc is in the drive, SCECdNotReady otherwise. Mode 0 waits for the drive on
// the console; here a drive without a disc never becomes ready, so both modes answer at once (the
// front end reports a missing disc folder before start-up).
s32 sceCdDiskReady(s32 mode);

// The virtual console's own view of the library, for tests and the front end.
bool cdvd_initialised();
s32 cdvd_media();
