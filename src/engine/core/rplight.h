// Lights: records hung on frames, colour, and the light chunk's body.
#pragma once
#include "engine/core/rwframe.h"
#include "engine/core/rwplugin.h"

// Defines the light record, its kinds and flags, and the calls that create, destroy, colour and
// read lights. The kind is stored in the base object's one-byte sub-type and the flags beside it,
// so the inline getters only read that header. Position and direction come from the frame attached
// with RpLightSetFrame, not from fields of the light.
enum RpLightType : RwInt32 {
  rpNALIGHTTYPE = 0,
  rpLIGHTDIRECTIONAL = 1,
  rpLIGHTAMBIENT = 2,
  rpLIGHTPOINT = 0x80,
  rpLIGHTSPOT = 0x81,
  rpLIGHTSPOTSOFT = 0x82,
};

constexpr RwUInt8 rpLIGHTLIGHTATOMICS = 0x01;
constexpr RwUInt8 rpLIGHTLIGHTWORLD = 0x02;
// Kept in privateFlags, so it does not clash with rpLIGHTLIGHTATOMICS, which has the same value in
// flags.
constexpr RwUInt8 rpLIGHTPRIVATENOCHROMA = 0x01;

struct RpLight {
  // Must stay the first member: the frame functions are passed the light pointer itself.
  RwObjectHasFrame object;  // type 3, sub-type = the kind
  RwReal radius;
  // Change it through RpLightSetColor, or the no-chroma flag goes stale.
  RwRGBAReal color;
  RwReal minusCosAngle;
  RwLinkList WorldSectorsInLight;
  RwLLLink inWorld;
  // Holds 16 bits of the engine's lightFrame counter, so comparisons must allow for wrapping.
  RwUInt16 lightFrame;
};

struct RpLightGlobals {
  RwFreeList* lightFreeList;
};

constexpr RwUInt8 rpLIGHT = 3;

void* _rpLightOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rpLightClose(void* instance, RwInt32 offset, RwInt32 size);
RpLight* RpLightCreate(RwInt32 type);
RwBool RpLightDestroy(RpLight* light);
RpLight* RpLightSetColor(RpLight* light, const RwRGBAReal* color);
RpLight* RpLightStreamRead(RwStream* stream);
RwInt32 RpLightRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RpLightRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                    RwPluginDataChunkWriteCallBack writeCB,
                                    RwPluginDataChunkGetSizeCallBack getSizeCB);
inline RwUInt8 RpLightGetType(const RpLight* l) { return l->object.object.subType; }
inline RwUInt8 RpLightGetFlags(const RpLight* l) { return l->object.object.flags; }
inline RwFrame* RpLightGetFrame(const RpLight* l) { return rwObjectHasFrameGetFrame(&l->object); }
inline RpLight* RpLightSetFrame(RpLight* l, RwFrame* f) {
  _rwObjectHasFrameSetFrame(l, f);
  return l;
}

extern RwPluginRegistry lightTKList;
