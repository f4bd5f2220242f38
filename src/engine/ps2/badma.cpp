// The DMA packet manager (packets in the scratch pad, control lists in two alternating buffers,
// referenced records) and its sending side (buffer swaps, the dispatcher, flips at vertical blank).
#include "engine/ps2/badma.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "engine/ps2/skydevice.h"
#include "platform/dma/dma.h"
#include "platform/ee/memory.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "platform/libgraph/libgraph.h"
#include "platform/vif/vif.h"
#include "platform/vcon.h"

// Builds DMA packets and sends them in order. An open packet is written into one half of the
// scratch pad while the other half is copied to the current main-memory buffer; closing it
// reserves an entry in that buffer's control list. A buffer swap waits for the dispatcher to
// finish the previous list, hands over the new one and continues in the other buffer. The
// dispatcher starts transfers from the list, is resumed by their end interrupts, and stops at a
// flip until the vertical blank handler has carried it out.
RwUInt32 rwDMAVIFGate;
RwUInt32 rwDMADmaBufs[2];
RwUInt32 rwDMADmaBufSize;
RwUInt32* rwDMAPURefList;
RwUInt32 rwDMAFlushAGate[4], rwDMAFlushAGateFlush[4], rwDMAAFlush[4], rwDMAANull[4];

RwUInt32 rwDMAPktType;
// The write position in the scratch pad; zero means that no packet is open.
RwUInt32 _rwDMAPktPtr;
RwUInt32 rwSPRBasePtr;
// Main-memory address that the start of the current scratch-pad half will be copied to.
RwUInt32 rwSPRBaseInMem;
RwUInt32 rwDMAPktRealBase;
RwUInt32 rwDMAPktBase;
// The tail of the parallel chain: the quadword still to be filled with a link or an end. Zero
// means the open packet has no such chain.
RwUInt32 _rwDMAAsyncPktPtr;
RwUInt32 rwDMAAsyncPktRealBase;
RwUInt32 rwDMABufAsyncTopPtr;
RwUInt32 _rwDMAGateSlot;
// The entry of the last closed packet. Its place in the list is already reserved, but its words
// are written later by writePending.
RwUInt32 rwPendingCtrlPtr, rwPendingType, rwPendingBase, rwPendingAsyncBase;

RwInt32 rwDMACurrentBuf;
// Control entries and packets grow upwards and high allocations downwards, so the free space is
// what lies between rwDMABufTopPtr and rwDMABufDataPtr. rwDMABufCtrlTopPtr is the slot kept back
// in the control block for its link.
RwUInt32 rwDMABufCtrlPtr, rwDMABufCtrlTopPtr, rwDMABufTopPtr, rwDMABufDataPtr, rwDMABufDataTopPtr;
// Ring indices into rwDMAPURefList; equal values mean empty.
RwUInt16 rwDMAPURefStart, rwDMAPURefEnd;

RwUInt32 rwDMADispatchPtr, rwDMADispatchEnd;
// Number of transfers still to report their end; the dispatcher starts nothing new until it is
// zero.
volatile RwInt32 rwDMADispatching;
volatile RwInt32 _rwDMAFlipPending;
volatile RwInt32 _rwDMAFlipId;
RwUInt32 rwDMAFlipSt;
volatile RwInt32 _rwDMANumFlipsInQueue;
RwInt32 rwDMAVsyncCnt, rwDMAMinVsyncCnt;
RwInt32 rwDMAWaited;
RwInt32 _rwDMAUseHalfOffset;
volatile RwInt32 _rwDMACurrentHalfOffset;
rwDMAYieldFunc rwDMAHYieldFunc;

namespace {

void* dmaMemBlock = nullptr;
RwInt32 vsyncHid = -1, vif1Hid = -1, gifHid = -1;
RwInt32 vsyncEnabledByUs = 0, vif1EnabledByUs = 0, gifEnabledByUs = 0;

constexpr RwUInt32 kSPRHalf = 0x2000;
constexpr RwUInt32 kUncached = 0x20000000u;
constexpr RwUInt32 kUncachedAccel = 0x30000000u;

inline RwUInt32* words(RwUInt32 address) { return ee_ptr<RwUInt32>(address); }
inline void putQW(RwUInt32 address, RwUInt32 a, RwUInt32 b, RwUInt32 c, RwUInt32 d) {
  RwUInt32* p = words(address);
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
}
inline RwUInt32 roundUp(RwUInt32 v, RwUInt32 a) { return (v + a - 1) & ~(a - 1); }
inline RwUInt32 roundDown(RwUInt32 v, RwUInt32 a) { return v & ~(a - 1); }

RwUInt32 currentBufStart() { return rwDMADmaBufs[rwDMACurrentBuf]; }

// Interrupts off for a few shared counters; put back as they were.
struct IntrOff {
  // Interrupts come back on only if they were on before, so this also works inside a handler or
  // another such scope.
  s32 was = DIntr();
  ~IntrOff() {
    if (was) EIntr();
  }
};

void waitFromSPR() {
  while (ee_reg_read32(DMA_FROMSPR_BASE + DMA_CHCR) & CHCR_STR) {
  }
}

// Copies the bytes written in the current scratch-pad half out to main memory and switches halves.
void copyOutHalf() {
  // The channel must be free before it is programmed again, so this waits for the previous half,
  // not for the copy it starts. Writing can go on in the other half at once.
  RwUInt32 n = _rwDMAPktPtr - rwSPRBasePtr;
  if (_rwDMAPktPtr == 0 || n == 0) return;
  waitFromSPR();
  ee_reg_write32(DMA_FROMSPR_BASE + DMA_MADR, rwSPRBaseInMem);
  ee_reg_write32(DMA_FROMSPR_BASE + DMA_SADR, rwSPRBasePtr & 0x3FFF);
  ee_reg_write32(DMA_FROMSPR_BASE + DMA_QWC, n / 16);
  ee_reg_write32(DMA_FROMSPR_BASE + DMA_CHCR, CHCR_STR);
  // The remembered gate slot leaves the scratch pad with its half, so its address is moved to the
  // copy; a later patch would otherwise land in unrelated new data.
  if ((_rwDMAGateSlot & 0xFFFFC000u) == EE_SPR_BASE && _rwDMAGateSlot >= rwSPRBasePtr &&
      _rwDMAGateSlot < rwSPRBasePtr + kSPRHalf)
    _rwDMAGateSlot = (rwSPRBaseInMem + (_rwDMAGateSlot - rwSPRBasePtr)) | kUncached;
  rwSPRBasePtr ^= kSPRHalf;
  rwSPRBaseInMem += n;
  _rwDMAPktPtr = rwSPRBasePtr;
}

RwUInt32 bytesInHalf() { return _rwDMAPktPtr ? _rwDMAPktPtr - rwSPRBasePtr : 0; }

void closeDirect() {
  if (!(rwDMAPktType & rwDMAPKTDIRECT)) return;
  // Quadwords behind the header: with the header at 0x1000, the memory base at 0x1010 and 0x40
  // bytes in the half, (0x10 + 0x40) / 16 - 1 = 4. The count is known only now, which is why the
  // header is filled in last.
  RwUInt32 n = (rwSPRBaseInMem - rwDMAPktBase + bytesInHalf()) / 16 - 1;
  if (n > 0)
    putQW(rwDMAPktBase | kUncached, 0x10000000u | n, 0, 0, 0x50000000u | n);
  else
    rwSPRBaseInMem -= 16;  // the empty header is dropped
  rwDMAPktType &= ~rwDMAPKTDIRECT;
}

// Opens a DIRECT block in the open VIF packet: the header quadword stays in main memory.
void openDirect() {
  // What was written so far must go out first, so that the header's place follows it directly in
  // main memory.
  copyOutHalf();
  rwDMAPktBase = rwSPRBaseInMem;
  rwSPRBaseInMem += 16;
  rwDMAPktType |= rwDMAPKTDIRECT;
}

void writePending() {
  if (!rwPendingCtrlPtr) return;
  // The packet's last bytes may still be on their way from the scratch pad; its entry is written
  // after they have arrived.
  waitFromSPR();
  RwUInt32* e = words(rwPendingCtrlPtr);
  // A packet with a parallel chain takes two neighbouring entries, which the dispatcher consumes
  // together as type 0x21.
  if (rwPendingAsyncBase) {
    e[0] = 0x1121;
    e[1] = rwPendingBase;
    e[2] = 0x122;
    e[3] = rwPendingAsyncBase;
  } else {
    e[0] = rwPendingType;
    e[1] = rwPendingBase;
  }
  rwPendingCtrlPtr = 0;
}

RwUInt32 entriesLeft() { return (rwDMABufCtrlTopPtr - rwDMABufCtrlPtr) / 8; }

// A new control block at the bottom of the free space, linked from the current block's reserved
// slot. False when 128 bytes do not fit.
bool carveCtrlBlock() {
  // A block is 128 bytes: fifteen entries of 8 bytes and, at offset 120, the slot for the link to
  // the next block. The dispatcher follows type 0x7F to the address beside it.
  RwUInt32 at = roundUp(rwDMABufTopPtr, 64);
  if (at + 128 > rwDMABufDataPtr) return false;
  RwUInt32* link = words(rwDMABufCtrlTopPtr);
  link[0] = 0x7F;
  link[1] = at;
  rwDMABufCtrlPtr = at;
  rwDMABufCtrlTopPtr = at + 120;
  rwDMABufTopPtr = at + 128;
  return true;
}

bool currentBufHoldsEntries() { return rwDMABufCtrlPtr != currentBufStart() || rwPendingCtrlPtr != 0; }

void clearPacketState() {
  rwDMAPktType = 0;
  _rwDMAPktPtr = 0;
  _rwDMAAsyncPktPtr = 0;
  rwDMAAsyncPktRealBase = 0;
  rwDMABufAsyncTopPtr = 0;
  _rwDMAGateSlot = 0;
}

bool dispatcherBusy() { return rwDMADispatchPtr != rwDMADispatchEnd || rwDMADispatching > 0; }

// The DMA channels and VU1 are idle (the GIF paths between packets).
bool pathsIdle() {
  return !(ee_reg_read32(DMA_GIF_BASE + DMA_CHCR) & CHCR_STR) && !(ee_reg_read32(DMA_VIF1_BASE + DMA_CHCR) & CHCR_STR) &&
         vcon_graphics_paths_idle();
}
// Gives up after a million polls and lets the caller carry on, so a stuck path cannot hang the
// dispatcher.
void waitPathsIdle() {
  for (int i = 0; i < 1000000 && !pathsIdle(); ++i) vcon_let_time_pass();
}

// The spin of a swap or drain: on the console real time passes while the dispatcher sends the
// previous buffer; here the DMA transfers have already run and only their end interrupts (at the
// next interrupt point) and, for a queued flip, the vertical blank are still due. Waiting for that
// blank is exactly what the console's spin does.
void spinUntil(bool (*done)()) {
  RwUInt32 idle = 0;
  while (!done()) {
    vcon_let_time_pass();
    if (done()) break;
    if (_rwDMAFlipPending && rwDMADispatching == 0) {
      if (vcon_leaving()) {
        // The program is leaving and no further blank will come: the flip is done at once.
        IntrOff off;
        rwDMAVSYNCHandler(INTC_VBLANK_S);
        continue;
      }
      ee_wait_vsync();
      idle = 0;
      continue;
    }
    // Entries are waiting but no transfer is left whose end would resume the dispatcher, so it is
    // started by hand, with interrupts off because it also runs as a handler.
    if (rwDMADispatching == 0 && rwDMADispatchPtr != rwDMADispatchEnd) {
      IntrOff off;
      rwDMAHandler(-1);
      continue;
    }
    if (++idle > 1000000) {
      std::fprintf(stderr, "vost: dma: a transfer never ended; the dispatcher gives it up\n");
      rwDMADispatching = 0;
      idle = 0;
    }
  }
}

// A swap may go ahead with a flip still pending, since the dispatcher holds the new list until the
// blank; a drain waits for the flip too.
bool swapDone() { return !dispatcherBusy(); }
bool drainDone() { return !dispatcherBusy() && !_rwDMAFlipPending; }

bool openGIFFresh(RwUInt32 count);

}  // namespace

// Does no bounds check: the room must have been reserved by opening the packet with a large enough
// count.
void rwDMAPktPutQW(const void* quadword) {
  std::memcpy(ee_ptr<void>(_rwDMAPktPtr), quadword, 16);
  _rwDMAPktPtr += 16;
}

RwBool _rwDMAIsOpen() { return dmaMemBlock != nullptr; }

// ---------------------------------------------------------------- writers

RwBool _rwDMAOpenVIFPkt(RwUInt32 flags, RwUInt32 count) {
  const bool direct = (flags & rwDMAPKTDIRECT) != 0;
  for (;;) {
    // The four extra quadwords are for the handover that closing may add, and a new DIRECT block
    // needs one more for its header. One call can therefore reserve at most 507 quadwords, or 506
    // when it has to open a DIRECT block.
    RwUInt32 reserve = (count + 4) * 16;
    if (direct && !(rwDMAPktType & rwDMAPKTDIRECT)) reserve += 16;
    // A packet is written in one 8 KB half of the scratch pad: more cannot be reserved at once.
    if (reserve + 16 > kSPRHalf) return FALSE;
    if ((rwDMAPktType & 0xFFFF) == rwDMAPKTVIF) {
      RwUInt32 end = rwSPRBaseInMem + bytesInHalf() + reserve;
      if (end < rwDMABufDataPtr) {
        // The reservation must fit in one half without a break, so a half that is too full is sent
        // out early.
        if (bytesInHalf() + reserve > kSPRHalf) copyOutHalf();
        if (end > rwDMABufTopPtr) rwDMABufTopPtr = end;
        bool open = (rwDMAPktType & rwDMAPKTDIRECT) != 0;
        if (open == direct) return TRUE;
        if (open) {
          closeDirect();
          return TRUE;
        }
        openDirect();
        return TRUE;
      }
    }
    // A new packet.
    _rwDMAClosePkt();
    bool fits = true;
    // Two entries are needed because the packet may gain a parallel chain before it is closed.
    if (entriesLeft() < 2 && !carveCtrlBlock()) fits = false;
    RwUInt32 start = roundUp(rwDMABufTopPtr, 128);
    if (fits && start + reserve <= rwDMABufDataPtr) {
      rwDMAPktType = rwDMAPKTVIF;
      rwDMAPktRealBase = rwSPRBaseInMem = start;
      _rwDMAPktPtr = rwSPRBasePtr;
      rwDMABufTopPtr = start + reserve;
      if (direct) {
        rwDMAPktBase = rwSPRBaseInMem;
        rwSPRBaseInMem += 16;
        rwDMAPktType |= rwDMAPKTDIRECT;
      }
      return TRUE;
    }
    // A request that even an empty buffer could not hold fails here; without this test the loop
    // would swap for ever.
    if ((count + 12) * 16 + 64 > rwDMADmaBufSize - 128) return FALSE;
    _rwDMAForceBufferSwap();
  }
}

namespace {

bool openGIFFresh(RwUInt32 count) {
  // One extra quadword for the end tag written on closing, so at most 510 can be asked for.
  RwUInt32 reserve = (count + 1) * 16;
  if (reserve + 16 > kSPRHalf) return false;
  for (;;) {
    _rwDMAClosePkt();
    bool fits = true;
    if (entriesLeft() < 1 && !carveCtrlBlock()) fits = false;
    // Starts one quadword below a 128-byte boundary, so that what follows the first quadword is
    // aligned: a top of 0x1000 gives 0x1070.
    RwUInt32 start = roundUp(rwDMABufTopPtr + 16, 128) - 16;
    if (fits && start + reserve <= rwDMABufDataPtr) {
      rwDMAPktType = rwDMAPKTGIF;
      rwDMAPktRealBase = rwSPRBaseInMem = start;
      _rwDMAPktPtr = rwSPRBasePtr;
      rwDMABufTopPtr = start + reserve;
      return true;
    }
    if ((count + 9) * 16 + 176 > rwDMADmaBufSize - 128) return false;
    _rwDMAForceBufferSwap();
  }
}

// The four quadwords that end a VIF packet's part and open PATH3 for the parallel chain.
void putPath3Handover() {
  rwDMAPktPut(0x70000003u, 0, 0x11000000u, 0x50000002u);
  rwDMAPktPut(0x00008001u, 0x10000000u, 0xE, 0);
  rwDMAPktPut(0, 0, 0x7F, 0);
  rwDMAPktPut(0x13000000u, 0, 0x06000000u, 0);
}

}  // namespace

RwBool _rwDMAOpenGIFPkt(RwUInt32 count) {
  RwUInt32 reserve = (count + 1) * 16;
  if ((rwDMAPktType & 0xFFFF) == rwDMAPKTGIF) {
    RwUInt32 end = rwSPRBaseInMem + bytesInHalf() + reserve;
    if (end < rwDMABufDataPtr) {
      if (bytesInHalf() + reserve > kSPRHalf) copyOutHalf();
      if (end > rwDMABufTopPtr) rwDMABufTopPtr = end;
      return TRUE;
    }
  } else if ((rwDMAPktType & 0xFFFF) == rwDMAPKTVIF && _rwDMAAsyncPktPtr) {
    RwUInt32 soFar = rwSPRBaseInMem + bytesInHalf();
    if (roundDown(soFar + 255, 128) + reserve <= rwDMABufDataPtr) {
      // Switch the packet to GIF in place: the VIF part ends and hands PATH3 to the parallel chain,
      // which continues into the GIF data.
      closeDirect();
      putPath3Handover();
      RwUInt32 endOfHandover = rwSPRBaseInMem + bytesInHalf();
      // Must come before rwSPRBaseInMem is moved to the GIF part, or the end of the VIF part would
      // be copied to the wrong place.
      copyOutHalf();
      RwUInt32 at = roundUp(endOfHandover + 64 + 16, 128) - 16;
      putQW(_rwDMAAsyncPktPtr, 0x20000000u, at, 0, 0);
      _rwDMAAsyncPktPtr = at | kUncachedAccel;  // the chain now runs through the GIF data
      rwDMAPktType = rwDMAPKTGIF;
      rwSPRBaseInMem = at;
      _rwDMAPktPtr = rwSPRBasePtr;
      if (at + reserve > rwDMABufTopPtr) rwDMABufTopPtr = at + reserve;
      return TRUE;
    }
  }
  return openGIFFresh(count) ? TRUE : FALSE;
}

// Ends the open packet, sends out its last bytes and makes it the pending entry. With no packet
// open, only waiting reference releases are put on the list.
void _rwDMAClosePkt() {
  if (rwDMAPktType == 0 && _rwDMAPktPtr == 0) {
    if (rwDMAPURefStart != rwDMAPURefEnd) rwDMAFlushPURef();
    return;
  }
  // The DIRECT length is taken from the current position, so this has to run before the closing
  // quadwords are added.
  closeDirect();
  const bool gif = (rwDMAPktType & 0xFFFF) == rwDMAPKTGIF;
  const bool parallel = !gif && _rwDMAAsyncPktPtr != 0;
  if (gif && rwDMAAsyncPktRealBase) {
    // A GIF packet that continues a parallel chain: the chain's end is the packet's end.
    rwDMAPktPut(0x70000000u, 0, 0, 0);
  } else if (gif) {
    rwDMAPktPut(0x70000000u, 0, 0, 0);
  } else if (parallel) {
    putQW(_rwDMAAsyncPktPtr, 0x70000000u, 0, 0, 0);
    putPath3Handover();
  } else {
    rwDMAPktPut(0x70000000u, 0, 0x06000000u, 0);
  }
  _rwDMAGateSlot = 0;
  copyOutHalf();
  // There is room for one pending entry only, so the previous packet's is written before this one
  // takes its place.
  writePending();
  rwPendingCtrlPtr = rwDMABufCtrlPtr;
  rwDMABufCtrlPtr += (parallel || (gif && rwDMAAsyncPktRealBase)) ? 16 : 8;
  rwPendingType = rwDMAPktType & 0xFFFF;
  rwPendingBase = rwDMAPktRealBase;
  rwPendingAsyncBase = (parallel || (gif && rwDMAAsyncPktRealBase)) ? rwDMAAsyncPktRealBase : 0;
  clearPacketState();
  // Releases are listed behind the packet, so the counts drop only after the dispatcher has passed
  // it.
  if (rwDMAPURefStart != rwDMAPURefEnd) rwDMAFlushPURef();
}

namespace {

void addEntry(RwUInt32 address, RwUInt32 typeWord) {
  // The pending packet was closed earlier and its words must be in place before a later entry, or
  // a swap, follows.
  writePending();
  if (rwDMABufCtrlPtr < rwDMABufCtrlTopPtr) {
    RwUInt32* e = words(rwDMABufCtrlPtr);
    e[0] = typeWord;
    e[1] = address;
    rwDMABufCtrlPtr += 8;
    return;
  }
  if (carveCtrlBlock()) {
    RwUInt32* e = words(rwDMABufCtrlPtr);
    e[0] = typeWord;
    e[1] = address;
    rwDMABufCtrlPtr += 8;
    return;
  }
  // With no room for another block, the slot reserved for the link takes the entry itself. The
  // list then ends right behind it and the buffer is swapped at once.
  RwUInt32* e = words(rwDMABufCtrlTopPtr);
  e[0] = typeWord;
  e[1] = address;
  rwDMABufCtrlPtr = rwDMABufCtrlTopPtr + 8;
  _rwDMAForceBufferSwap();
}

}  // namespace

void _rwDMAAddPkt(RwUInt32 address, RwUInt32 typeWord) {
  if (_rwDMAPktPtr || _rwDMAAsyncPktPtr) _rwDMAClosePkt();
  addEntry(address, typeWord);
}

void rwDMAFlushPURef() {
  if (rwDMAPURefStart == rwDMAPURefEnd) return;
  // The ring is emptied before the loop because addEntry can force a swap, which closes the packet
  // and calls this function again.
  RwUInt32 i = rwDMAPURefStart, end = rwDMAPURefEnd;
  rwDMAPURefStart = rwDMAPURefEnd = 0;
  for (; i != end; i = (i + 1) % rwDMAPURefSize) {
    auto* rec = ee_ptr<rwDMARefCounts>(rwDMAPURefList[i]);
    // Taking the count and zeroing it means that a record listed twice is released once; the
    // second time it is skipped.
    RwUInt32 count = rec->inThisBuffer;
    rec->inThisBuffer = 0;
    if (s32(count) <= 0) continue;
    while (count > 0) {
      // The entry holds the count in 16 bits, so 70000 goes out as 65535 and 4465.
      RwUInt32 part = count > 65535 ? 65535 : count;
      addEntry(rwDMAPURefList[i], 0x42 | part << 12);
      count -= part;
    }
  }
}

void _rwDMAAddPURef(void* record) {
  rwDMAPURefList[rwDMAPURefEnd] = ee_addr(record);
  rwDMAPURefEnd = RwUInt16((rwDMAPURefEnd + 1) % rwDMAPURefSize);
  // Equal indices would read as empty, so a full ring must be relieved now. The end is set to the
  // middle for a moment so that closing the packet flushes just the older half; the flush resets
  // both indices, and they are then restored around the newer half.
  if (rwDMAPURefEnd == rwDMAPURefStart) {
    // Full: the oldest half is released at once.
    RwUInt16 realEnd = rwDMAPURefEnd;
    RwUInt16 mid = RwUInt16((rwDMAPURefStart + rwDMAPURefSize / 2) % rwDMAPURefSize);
    rwDMAPURefEnd = mid;
    _rwDMAClosePkt();
    rwDMAPURefStart = mid;
    rwDMAPURefEnd = realEnd;
  }
}

// Takes memory from the top of the current buffer downwards and returns 0 if it cannot fit. It may
// close the open packet and swap buffers, so callers must read packet pointers again afterwards.
RwUInt32 _rwDMADMAPktAllocHigh(RwUInt32 bytes, RwBool flush) {
  if (flush) {
    copyOutHalf();
    waitFromSPR();
  }
  RwUInt32 align = bytes < 128 ? 64 : 128;
  bytes = roundUp(bytes, align);
  for (int attempt = 0; attempt < 2; ++attempt) {
    RwUInt32 newEnd = roundDown(rwDMABufDataPtr, align) - bytes;
    if (bytes < rwDMABufDataPtr && newEnd > rwDMABufTopPtr) {
      rwDMABufDataTopPtr = rwDMABufDataPtr;
      rwDMABufDataPtr = newEnd;
      return newEnd;
    }
    if (attempt) break;
    // Carries the open packet's reservation over to the new buffer, rounded generously: 320 bytes
    // left give (320 + 159) rounded down to 384, so 24 quadwords.
    RwUInt32 r = rwDMAPktType ? roundDown(rwDMABufTopPtr - rwSPRBaseInMem + 159, 128) : 0;
    if (bytes + 128 + r > rwDMADmaBufSize) return 0;
    RwUInt32 type = rwDMAPktType;
    _rwDMAClosePkt();
    if (currentBufHoldsEntries()) _rwDMAForceBufferSwap();
    if ((type & 0xFFFF) == rwDMAPKTGIF)
      _rwDMAOpenGIFPkt(r / 16);
    else if ((type & 0xFFFF) == rwDMAPKTVIF)
      _rwDMAOpenVIFPkt(type & rwDMAPKTDIRECT, r / 16);
  }
  return 0;
}

// Waits as well as copies, so on return the packet bytes written so far are in main memory.
void _rwDMAFreeSPR() {
  copyOutHalf();
  waitFromSPR();
}

RwBool _rwDMAAddImageUpload(RwBool speculative, RwUInt32 count) {
  if (!_rwDMAOpenVIFPkt(0, 2)) return FALSE;
  RwUInt32 area;
  RwUInt32 prev = _rwDMAAsyncPktPtr & ~kUncachedAccel;
  // Continues right behind the previous upload while its high allocation still has room; otherwise
  // a new area is taken.
  if (_rwDMAAsyncPktPtr && prev + (count + 4) * 16 <= (rwDMABufAsyncTopPtr & ~kUncachedAccel)) {
    area = prev + 16;
  } else {
    area = _rwDMADMAPktAllocHigh((count + 3) * 16, FALSE);
    if (!area) return FALSE;
    rwDMABufAsyncTopPtr = rwDMABufDataTopPtr | kUncachedAccel;
  }
  // Tested again because the allocation may have swapped buffers and dropped the chain, in which
  // case this upload starts a new one.
  if (_rwDMAAsyncPktPtr) {
    RwUInt32 p = prev;
    putQW(p - 48, 0x50000003u, rwDMAVIFGate + 0x3F0, 0, 0);
    putQW(p, 0x40, 0x10000000u, 0xE, 0);
    if (area != p + 16) putQW(p + 16, 0x20000000u, area, 0, 0);
  } else {
    rwDMAAsyncPktRealBase = area;
  }
  // Later links and the chain's end are written at this pointer, so the caller must move it past
  // the data it places in the area.
  _rwDMAAsyncPktPtr = area | kUncachedAccel;
  if (speculative && _rwDMAGateSlot) {
    // A slot already outside the scratch pad may still be under copy; patching it too early would
    // let the copy overwrite the patch.
    if ((_rwDMAGateSlot & 0xFFFFC000u) != EE_SPR_BASE) waitFromSPR();
    std::memcpy(ee_ptr<void>(_rwDMAGateSlot), rwDMAFlushAGate, 16);
    rwDMAPktPutQW(rwDMAAFlush);
  } else {
    rwDMAPktPutQW(rwDMAFlushAGateFlush);
  }
  // This filler quadword is remembered so that a later speculative upload can turn it into a gate
  // at this earlier point of the packet.
  _rwDMAGateSlot = _rwDMAPktPtr;
  rwDMAPktPutQW(rwDMAANull);
  return TRUE;
}

// ---------------------------------------------------------------- dispatch

s32 rwDMAHandler(s32 cause) {
  // Calls with -1 only try to start more work; just the end of a VIF1 or GIF transfer lowers the
  // count.
  if ((cause == DMA_CH_VIF1 || cause == DMA_CH_GIF) && rwDMADispatching > 0) rwDMADispatching = rwDMADispatching - 1;
  while (rwDMADispatching == 0 && rwDMADispatchPtr != rwDMADispatchEnd && !_rwDMAFlipPending) {
    RwUInt32* e = words(rwDMADispatchPtr);
    RwUInt32 type = e[0], addr = e[1];
    switch (type & 0xFF) {
      case 0x01:
        rwDMADispatching = 1;
        ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
        ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, addr);
        // The channel mode comes from the type word: 0x1101 gives 0x100 | 1 | 4 | 0x40 = 0x145,
        // the value the paired case below uses directly.
        ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0x100 | 0x1 | (((type >> 8) & 3) << 2) | ((type >> 12) & 1) << 6);
        break;
      case 0x02:
        waitPathsIdle();
        ee_reg_write32(GIF_MODE, 0);
        rwDMADispatching = 1;
        ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
        ee_reg_write32(DMA_GIF_BASE + DMA_TADR, addr);
        ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, 0x104);
        break;
      case 0x21: {
        waitPathsIdle();
        u32 mask[4] = {0x06008000u, 0, 0, 0};
        for (int i = 0; i < 4; ++i) ee_reg_write32(VIF1_FIFO + 4 * i, mask[i]);
        for (int i = 0; i < 1000 && !(ee_reg_read32(GIF_STAT) & GIF_STAT_M3P); ++i) {
        }
        ee_reg_write32(GIF_MODE, 4);
        // The second entry of the pair holds the GIF chain; the step after the switch then moves
        // past it too.
        rwDMADispatchPtr += 8;
        RwUInt32 gifChain = words(rwDMADispatchPtr)[1];
        // Two transfers mean two end interrupts, and the count is set before either starts so that
        // an early end is not lost.
        rwDMADispatching = 2;
        ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
        ee_reg_write32(DMA_GIF_BASE + DMA_TADR, gifChain);
        ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, 0x104);
        ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
        ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, addr);
        ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0x145);
        break;
      }
      case 0x40:
      case 0x41:
        // The flip is only noted here. The loop condition then holds back all later entries until
        // the vertical blank handler clears the flag.
        _rwDMAFlipPending = 1;
        _rwDMAFlipId = RwInt32(type & 1);
        rwDMAFlipSt = addr;
        _rwDMANumFlipsInQueue = _rwDMANumFlipsInQueue - 1;
        break;
      case 0x42: {
        // A count of zero in the entry stands for one release.
        RwInt32 n = RwInt32((type >> 12) & 0xFFFF);
        auto* rec = ee_ptr<rwDMARefCounts>(addr);
        rec->inFlight = rec->inFlight - (n ? n : 1);
        break;
      }
      case 0x7F:
        rwDMADispatchPtr = addr;
        // Skips the step to the next entry, since the pointer already names the first one of the
        // new block.
        continue;
      default:
        break;
    }
    rwDMADispatchPtr += 8;
  }
  return -1;
}

s32 rwDMAVSYNCHandler(s32) {
  // Spaces flips out: with a minimum of 2, the count is 1 after a flip, the next blank raises it
  // to 2 and the one after may flip. A minimum of 255 or more stops the counting, so flips are
  // held while the count is below it.
  if (rwDMAVsyncCnt < rwDMAMinVsyncCnt) {
    if (rwDMAMinVsyncCnt < 255) ++rwDMAVsyncCnt;
    return 0;
  }
  if (_rwDMAFlipPending) {
    _rwDMAFlipPending = 0;
    rwDMAVsyncCnt = 1;
    auto* fd = ee_ptr<SkyFlipData>(rwDMAFlipSt);
    RwInt32 odd = RwInt32((ee_reg_read64(GS_CSR) >> 13) & 1);
    RwInt32 b = _rwDMAFlipId & 1;
    sceGsPutDispEnv(odd ? &fd->dispBackup[b] : &fd->db.disp[b]);
    const u64* pair = odd ? fd->circuit1Backup[b] : fd->circuit1[b];
    ee_reg_write64(GS_DISPFB1, pair[0]);
    ee_reg_write64(GS_DISPLAY1, pair[1]);
    if (_rwDMAUseHalfOffset) {
      _rwDMACurrentHalfOffset = odd ? 0 : 1;
      u64& x1 = b ? fd->db.draw11.xyoffset1 : fd->db.draw01.xyoffset1;
      u64& x2 = b ? fd->db.draw12.xyoffset2 : fd->db.draw02.xyoffset2;
      const u64 bit = u64(1) << 35;
      x1 = odd ? (x1 & ~bit) : (x1 | bit);
      x2 = odd ? (x2 & ~bit) : (x2 | bit);
    }
    // Chains are indexed by buffer and field: buffer 1 on an odd field uses 1 + 2 = 3.
    u32 chain = fd->chain[b + 2 * odd];
    if (chain) {
      // Counted as a transfer, so its end interrupt resumes the dispatcher; without a chain the
      // dispatcher is called directly below.
      rwDMADispatching = rwDMADispatching + 1;
      ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
      ee_reg_write32(DMA_GIF_BASE + DMA_TADR, chain);
      ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, 0x104);
    } else {
      rwDMAHandler(-1);
    }
  }
  return 0;
}

void _rwDMAForceBufferSwap() {
  _rwDMAClosePkt();
  writePending();
  RwUInt32 freeBytes = rwDMABufDataPtr - rwDMABufTopPtr;
  // The dispatcher must finish the earlier list, because that list lies in the buffer about to be
  // reused. The yield function is called before each wait with busy set, and once more with 0 when
  // the way is free.
  for (;;) {
    RwInt32 busy = dispatcherBusy() ? 1 : 0;
    if (rwDMAHYieldFunc) rwDMAHYieldFunc(busy, freeBytes);
    if (!busy) break;
    spinUntil(swapDone);
  }
  {
    // The handler reads both pointers at interrupt time and must not see one changed without the
    // other.
    IntrOff off;
    rwDMADispatchPtr = currentBufStart();
    rwDMADispatchEnd = rwDMABufCtrlPtr;
  }
  rwDMACurrentBuf ^= 1;
  RwUInt32 start = currentBufStart();
  rwDMABufCtrlPtr = start;
  rwDMABufCtrlTopPtr = start + 120;
  rwDMABufTopPtr = start + 128;
  rwDMABufDataPtr = rwDMABufDataTopPtr = start + rwDMADmaBufSize;
  clearPacketState();
  InvalidDCache(ee_ptr<void>(start), ee_ptr<void>(start + rwDMADmaBufSize - 1));
  IntrOff off;
  rwDMAHandler(-1);
}

void _rwDMAWaitQueue() {
  // Acts once per requested flip; further calls do nothing until _rwDMAReqFlip sets the flag
  // again.
  if (!rwDMAWaited) return;
  rwDMAWaited = 0;
  if (rwDMADispatchPtr != rwDMADispatchEnd && rwDMADispatching == 0 && !_rwDMAFlipPending) rwDMAHandler(-1);
  if (currentBufHoldsEntries()) _rwDMAForceBufferSwap();
}

void _rwDMAReqFlip(void* flipData, RwInt32 field) {
  if (_rwDMAOpenVIFPkt(0, 24)) {
    rwDMAPktPut(0x10000017u, 0, 0x11000000u, 0x50000002u);
    rwDMAPktPut(0x00008001u, 0x10000000u, 0xE, 0);
    rwDMAPktPut(0, 0, 0x7F, 0);
    rwDMAPktPut(0, 0, 0x13000000u, 0);
    for (int i = 0; i < 20; ++i) rwDMAPktPut(0, 0, 0, 0);
  }
  // An earlier flip that nobody has waited for is sent off first, so its list is on its way before
  // this flip is queued.
  if (rwDMAWaited) _rwDMAForceBufferSwap();
  rwDMAWaited = 1;
  _rwDMAAddPkt(ee_addr(flipData), (field & 1) ? 0x41 : 0x40);
  // The dispatcher lowers the same counter from its interrupt, so the change must not be
  // interrupted.
  IntrOff off;
  _rwDMANumFlipsInQueue = _rwDMANumFlipsInQueue + 1;
  if (rwDMADispatching == 0 && !_rwDMAFlipPending) rwDMAHandler(-1);
}

// ---------------------------------------------------------------- opening and closing

RwBool _rwDMAHook() {
  // Handlers are installed one after another, and a failure removes those already in place, so the
  // result is all three or none.
  vsyncHid = AddIntcHandler(INTC_VBLANK_S, rwDMAVSYNCHandler, 0);
  if (vsyncHid < 0) return FALSE;
  vif1Hid = AddDmacHandler(DMA_CH_VIF1, rwDMAHandler, 0);
  if (vif1Hid < 0) {
    RemoveIntcHandler(INTC_VBLANK_S, vsyncHid);
    vsyncHid = -1;
    return FALSE;
  }
  gifHid = AddDmacHandler(DMA_CH_GIF, rwDMAHandler, 0);
  if (gifHid < 0) {
    RemoveDmacHandler(DMA_CH_VIF1, vif1Hid);
    RemoveIntcHandler(INTC_VBLANK_S, vsyncHid);
    vif1Hid = vsyncHid = -1;
    return FALSE;
  }
  rwDMAVsyncCnt = 1;
  // The results are kept so that unhooking disables only what was enabled here.
  vsyncEnabledByUs = EnableIntc(INTC_VBLANK_S);
  vif1EnabledByUs = EnableDmac(DMA_CH_VIF1);
  gifEnabledByUs = EnableDmac(DMA_CH_GIF);
  ee_reg_write32(VIF0_BASE + VIF_ERR, ee_reg_read32(VIF0_BASE + VIF_ERR) | 2);
  ee_reg_write32(VIF1_BASE + VIF_ERR, ee_reg_read32(VIF1_BASE + VIF_ERR) | 2);
  ee_reg_write32(D_CTRL, ee_reg_read32(D_CTRL) & ~0x702u);
  return TRUE;
}

void _rwDMAUnhookPrimitive() {
  if (vsyncEnabledByUs) DisableIntc(INTC_VBLANK_S);
  if (vif1EnabledByUs) DisableDmac(DMA_CH_VIF1);
  if (gifEnabledByUs) DisableDmac(DMA_CH_GIF);
  vsyncEnabledByUs = vif1EnabledByUs = gifEnabledByUs = 0;
  if (vsyncHid >= 0) RemoveIntcHandler(INTC_VBLANK_S, vsyncHid);
  if (vif1Hid >= 0) RemoveDmacHandler(DMA_CH_VIF1, vif1Hid);
  if (gifHid >= 0) RemoveDmacHandler(DMA_CH_GIF, gifHid);
  vsyncHid = vif1Hid = gifHid = -1;
}

void _rwDMADrain() {
  if (!dmaMemBlock) return;
  _rwDMAClosePkt();
  writePending();
  rwDMAFlushPURef();
  writePending();
  if (currentBufHoldsEntries()) _rwDMAForceBufferSwap();
  // The swap only starts the last list; this waits until it has been sent and a pending flip is
  // done.
  spinUntil(drainDone);
}

void _rwDMAUnhook() {
  // The drain relies on the handlers for transfer ends and flips, so they are removed after it.
  _rwDMADrain();
  _rwDMAUnhookPrimitive();
}

RwBool _rwDMADmaOpen() {
  // The 128 spare bytes allow the base to be rounded up; the unrounded pointer is kept, since that
  // is the one to free.
  void* block = custom_malloc(rwDMAMEMSIZE + 128, 0x40411, "badma.c", 3585);
  if (!block) return FALSE;
  RwUInt32 base = roundUp(ee_addr(block), 128);
  std::memset(ee_ptr<void>(base), 0, rwDMAMEMSIZE);
  rwDMAVIFGate = base;
  // The block is divided into the gate, two equal buffers and, behind them, the reference ring.
  rwDMADmaBufSize = roundDown((rwDMAMEMSIZE - rwDMAGATESIZE - rwDMAPURefSize * 4) / 2, 128);
  rwDMADmaBufs[0] = base + rwDMAGATESIZE;
  rwDMADmaBufs[1] = rwDMADmaBufs[0] + rwDMADmaBufSize;
  rwDMAPURefList = ee_ptr<RwUInt32>(rwDMADmaBufs[1] + rwDMADmaBufSize);

  // The gate block: PATH3 released while VIF1 passes 24 NOPs, then masked and every path flushed;
  // its RET block of 64 A+D no-ops completes a parallel chain's GIF tag.
  const RwUInt32 g = rwDMAVIFGate;
  putQW(g + 7 * 16, 0x11000000u, 0, 0, 0x06000000u);
  putQW(g + 32 * 16, 0x06008000u, 0, 0, 0);
  putQW(g + 33 * 16, 0x11000000u, 0x13000000u, 0x11000000u, 0x13000000u);
  putQW(g + 63 * 16, 0x60000040u, 0, 0, 0);
  for (int i = 64; i < 128; ++i) putQW(g + RwUInt32(i) * 16, 0, 0, 0x7F, 0);
  const RwUInt32 fa[4] = {0x30000021u, g, 0x11000000u, 0x13000000u};
  const RwUInt32 faf[4] = {0x30000022u, g, 0x11000000u, 0x13000000u};
  const RwUInt32 af[4] = {0x10000000u, 0, 0x11000000u, 0x13000000u};
  const RwUInt32 an[4] = {0x10000000u, 0, 0, 0};
  std::memcpy(rwDMAFlushAGate, fa, 16);
  std::memcpy(rwDMAFlushAGateFlush, faf, 16);
  std::memcpy(rwDMAAFlush, af, 16);
  std::memcpy(rwDMAANull, an, 16);

  dmaMemBlock = block;
  if (!_rwDMAHook()) {
    custom_free(block);
    dmaMemBlock = nullptr;
    return FALSE;
  }
  rwDMACurrentBuf = 0;
  rwDMABufCtrlPtr = rwDMADmaBufs[0];
  rwDMABufCtrlTopPtr = rwDMADmaBufs[0] + 120;
  rwDMABufTopPtr = rwDMADmaBufs[0] + 128;
  rwDMABufDataPtr = rwDMABufDataTopPtr = rwDMADmaBufs[0] + rwDMADmaBufSize;
  clearPacketState();
  rwDMAPURefStart = rwDMAPURefEnd = 0;
  rwSPRBasePtr = EE_SPR_BASE;
  rwSPRBaseInMem = 0;
  rwDMAPktRealBase = rwDMAPktBase = 0;
  rwPendingCtrlPtr = rwPendingType = rwPendingBase = rwPendingAsyncBase = 0;
  rwDMADispatchPtr = rwDMADispatchEnd = 0;
  rwDMADispatching = 0;
  _rwDMAFlipPending = 0;
  _rwDMAFlipId = 0;
  rwDMAFlipSt = 0;
  _rwDMANumFlipsInQueue = 0;
  rwDMAWaited = 0;
  _rwDMACurrentHalfOffset = 0;
  return TRUE;
}

void _rwDMADmaClose() {
  if (!dmaMemBlock) return;
  // Transfers read from the block, so it is drained and unhooked before the memory is freed.
  _rwDMAUnhook();
  custom_free(dmaMemBlock);
  dmaMemBlock = nullptr;
  rwDMAVIFGate = 0;
  rwDMAHYieldFunc = nullptr;
  rwDMAMinVsyncCnt = 0;
}
