// Stream forms of texture references and texture dictionaries.
#pragma once
#include "engine/core/pending.h"
#include "engine/core/rwtypes.h"

struct RwStream;

RwUInt32 RwTextureStreamGetSize(const RwTexture* texture);
const RwTexture* RwTextureStreamWrite(const RwTexture* texture, RwStream* stream);
RwTexture* RwTextureStreamRead(RwStream* stream);
const RwTexDictionary* RwTexDictionaryStreamWrite(const RwTexDictionary* dict, RwStream* stream);
RwTexDictionary* RwTexDictionaryStreamRead(RwStream* stream);

// The device standard functions the dictionary chunk uses (slots 25, 26, 27) and the device id
// request (22). A slot the device has not filled answers "not supported".
constexpr RwInt32 rwSTANDARDNATIVETEXTUREGETSIZE = 25;
constexpr RwInt32 rwSTANDARDNATIVETEXTUREREAD = 26;
constexpr RwInt32 rwSTANDARDNATIVETEXTUREWRITE = 27;
