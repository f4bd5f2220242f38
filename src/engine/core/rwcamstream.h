// The camera chunk's body.
#pragma once
#include "engine/core/rwcamera.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwtypes.h"

// Declares the reader that turns a camera chunk's body into a new camera owned by the caller, or
// null on failure, and the registration of plugins that extend cameras and their chunks.
struct RwStream;

RwCamera* RwCameraStreamRead(RwStream* stream);
RwInt32 RwCameraRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RwCameraRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                     RwPluginDataChunkWriteCallBack writeCB,
                                     RwPluginDataChunkGetSizeCallBack getSizeCB);
