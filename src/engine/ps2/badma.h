// The device's DMA packet manager and its dispatcher.
//
// Packet writers open room with _rwDMAOpenVIFPkt or _rwDMAOpenGIFPkt, store quadwords at
// _rwDMAPktPtr (in the scratch pad) and advance it by 16. Closed packets are copied out to the
// current DMA buffer by the fromSPR channel and recorded in the buffer's control list; a buffer
// swap hands the list to the interrupt-driven dispatcher, which starts one transfer after another
// and performs queued flips at vertical blank.
//
// Every address kept here is a 32-bit console address (main memory in the RAM window, or the
// scratch pad at 0x70000000), as the DMA tags and control entries hold them.
#pragma once
#include "engine/core/rwtypes.h"
#include "platform/types.h"

// ---- memory ----
constexpr RwUInt32 rwDMAMEMSIZE = 1024 * 1024;
constexpr RwUInt32 rwDMAGATESIZE = 2048;
constexpr RwInt32 rwDMAPURefSize = 1024;
extern RwUInt32 rwDMAVIFGate;       // the gate block
extern RwUInt32 rwDMADmaBufs[2];
extern RwUInt32 rwDMADmaBufSize;
extern RwUInt32* rwDMAPURefList;
extern RwUInt32 rwDMAFlushAGate[4], rwDMAFlushAGateFlush[4], rwDMAAFlush[4], rwDMAANull[4];

// ---- packet state ----
constexpr RwUInt32 rwDMAPKTVIF = 0x1101;
constexpr RwUInt32 rwDMAPKTGIF = 0x102;
constexpr RwUInt32 rwDMAPKTDIRECT = 0x80000000u;
extern RwUInt32 rwDMAPktType;
extern RwUInt32 _rwDMAPktPtr;
extern RwUInt32 rwSPRBasePtr;
extern RwUInt32 rwSPRBaseInMem;
extern RwUInt32 rwDMAPktRealBase;
extern RwUInt32 rwDMAPktBase;
extern RwUInt32 _rwDMAAsyncPktPtr;
extern RwUInt32 rwDMAAsyncPktRealBase;
extern RwUInt32 rwDMABufAsyncTopPtr;
extern RwUInt32 _rwDMAGateSlot;
extern RwUInt32 rwPendingCtrlPtr, rwPendingType, rwPendingBase, rwPendingAsyncBase;

// ---- buffer state ----
extern RwInt32 rwDMACurrentBuf;
extern RwUInt32 rwDMABufCtrlPtr, rwDMABufCtrlTopPtr, rwDMABufTopPtr, rwDMABufDataPtr, rwDMABufDataTopPtr;
extern RwUInt16 rwDMAPURefStart, rwDMAPURefEnd;

// ---- dispatcher state ----
extern RwUInt32 rwDMADispatchPtr, rwDMADispatchEnd;
extern volatile RwInt32 rwDMADispatching;
extern volatile RwInt32 _rwDMAFlipPending;
extern volatile RwInt32 _rwDMAFlipId;
extern RwUInt32 rwDMAFlipSt;
extern volatile RwInt32 _rwDMANumFlipsInQueue;
extern RwInt32 rwDMAVsyncCnt, rwDMAMinVsyncCnt;
extern RwInt32 rwDMAWaited;
extern RwInt32 _rwDMAUseHalfOffset;
extern volatile RwInt32 _rwDMACurrentHalfOffset;
typedef void (*rwDMAYieldFunc)(RwInt32 busy, RwUInt32 freeBytes);
extern rwDMAYieldFunc rwDMAHYieldFunc;

// A record that DMA reads in place begins with these two counters.
struct rwDMARefCounts {
  volatile RwInt32 inFlight;  // lowered by the dispatcher
  RwUInt32 inThisBuffer;      // raised by writers, turned into release entries at flush
};

// ---- writers ----
RwBool _rwDMAOpenVIFPkt(RwUInt32 flags, RwUInt32 count);
RwBool _rwDMAOpenGIFPkt(RwUInt32 count);
void _rwDMAClosePkt();
void _rwDMAAddPkt(RwUInt32 address, RwUInt32 typeWord);
void _rwDMAAddPURef(void* record);
RwUInt32 _rwDMADMAPktAllocHigh(RwUInt32 bytes, RwBool flush);
void _rwDMAFreeSPR();
RwBool _rwDMAAddImageUpload(RwBool speculative, RwUInt32 count);
void rwDMAFlushPURef();

// Stores one quadword at _rwDMAPktPtr and advances it.
inline void rwDMAPktPut(RwUInt32 w0, RwUInt32 w1, RwUInt32 w2, RwUInt32 w3) {
  RwUInt32* p = ee_ptr<RwUInt32>(_rwDMAPktPtr);
  p[0] = w0;
  p[1] = w1;
  p[2] = w2;
  p[3] = w3;
  _rwDMAPktPtr += 16;
}
inline void rwDMAPktPut64(u64 lo, u64 hi) {
  rwDMAPktPut(RwUInt32(lo), RwUInt32(lo >> 32), RwUInt32(hi), RwUInt32(hi >> 32));
}
void rwDMAPktPutQW(const void* quadword);

// ---- dispatch, flips, opening ----
RwBool _rwDMADmaOpen();
void _rwDMADmaClose();
RwBool _rwDMAHook();
void _rwDMAUnhook();
// Sends everything queued (open packet, pending reference releases, flips) and waits until the
// dispatcher is idle: afterwards no queued transfer refers to any raster or record. The manager stays
// open and hooked.
void _rwDMADrain();
void _rwDMAUnhookPrimitive();
void _rwDMAForceBufferSwap();
void _rwDMAWaitQueue();
void _rwDMAReqFlip(void* flipData, RwInt32 field);
s32 rwDMAHandler(s32 cause);
s32 rwDMAVSYNCHandler(s32 cause);
// True while the manager is open.
RwBool _rwDMAIsOpen();
