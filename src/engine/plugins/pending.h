// Engine plugins and toolkits that are not built yet.
#pragma once
#include "engine/plugins/rprandom.h"
#include "engine/plugins/rpusrdat.h"
#include "platform/types.h"

s32 RpPVSPluginAttach();
s32 RpCollisionPluginAttach();
s32 RpSplinePluginAttach();
s32 RpMatFXPluginAttach();
s32 RtAnimInitialize();
s32 RpHAnimPluginAttach();
s32 RpSkinPluginAttach();
s32 RpMorphPluginAttach();
s32 RpDMorphPluginAttach();
s32 RpUVAnimPluginAttach();

// Readers of the toolkits the engine-stream reader hands work to: each reads nothing yet.
struct RwStream;
struct RtAnimAnimation;
struct RpSpline;
struct RtDict;
struct RtDictSchema;
extern RtDictSchema _rpUVAnimDictSchema;
RtAnimAnimation* RtAnimAnimationRead(const char* name);
RtAnimAnimation* RpDMorphAnimationStreamRead(RwStream* stream);
RpSpline* RpSplineRead(const char* name);
RtDict* RtDictSchemaStreamReadDict(RtDictSchema* schema, RwStream* stream);
RtDictSchema* RtDictSchemaSetCurrentDict(RtDictSchema* schema, RtDict* dict);
