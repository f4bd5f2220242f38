// Stream forms of texture references and texture dictionaries.
#pragma once
#include "engine/core/rwtexture.h"
#include "engine/core/rwtypes.h"

// Declares the calls that store textures and dictionaries as chunks and read them back, the
// readers starting after the outer chunk header.
struct RwStream;

RwUInt32 RwTextureStreamGetSize(const RwTexture* texture);
const RwTexture* RwTextureStreamWrite(const RwTexture* texture, RwStream* stream);
RwTexture* RwTextureStreamRead(RwStream* stream);
const RwTexDictionary* RwTexDictionaryStreamWrite(const RwTexDictionary* dict, RwStream* stream);
RwTexDictionary* RwTexDictionaryStreamRead(RwStream* stream);
