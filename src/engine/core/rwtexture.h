// Textures and texture dictionaries: named rasters with filter and addressing modes and a reference
// count, kept in dictionaries of which one is current; textures read by name are looked up first and
// otherwise built from image files along the image path (with mip levels read from their own files or
// built from level 0).
#pragma once
#include "engine/core/rwimage.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"

struct RwFreeList;
struct RwTexDictionary;

struct RwTexture {
  RwRaster* raster;
  RwTexDictionary* dict;
  RwLLLink lInDictionary;
  RwChar name[32];
  RwChar mask[32];
  RwUInt32 filterAddressing;  // bits 0-7 filter, 8-11 U addressing, 12-15 V addressing
  RwInt32 refCount;
};

struct RwTexDictionary {
  RwUInt8 type, subType, flags, privateFlags;
  void* parent;
  RwLinkList texturesInDict;  // newest first
  RwLLLink lInInstance;       // in the module's list of dictionaries
};

typedef RwTexture* (*RwTextureCallBack)(RwTexture* texture, void* data);
typedef RwTexture* (*RwTextureCallBackRead)(const RwChar* name, const RwChar* maskName);
typedef RwTexture* (*RwTextureCallBackFind)(const RwChar* name, const RwChar* maskName);
typedef RwRaster* (*RwTextureCallBackMipmapGeneration)(RwRaster* raster, RwImage* image);
typedef RwBool (*RwTextureCallBackMipmapName)(RwChar* name, RwChar* maskName, RwUInt8 mipLevel, RwInt32 format);

// Module block of the texture module.
struct RwTextureGlobals {
  RwLinkList texDictList;  // every dictionary, newest first
  RwFreeList* textureFreeList;
  RwFreeList* texDictFreeList;
  RwTexDictionary* currentTexDict;
  RwTexDictionary* dummyTexDict;  // made current at open so that early textures have a home
  RwTextureCallBackRead textureReadFunc;
  RwTextureCallBackFind textureFindFunc;
  RwBool haveTexMipmaps;
  RwBool generateTexMipmaps;
  RwTextureCallBackMipmapGeneration mipmapGenerate;
  RwTextureCallBackMipmapName mipmapName;
};

// Filter modes and addressing modes of the filter-and-addressing word.
enum RwTextureFilterMode : RwInt32 {
  rwFILTERNAFILTERMODE = 0,
  rwFILTERNEAREST = 1,
  rwFILTERLINEAR = 2,
  rwFILTERMIPNEAREST = 3,
  rwFILTERMIPLINEAR = 4,
  rwFILTERLINEARMIPNEAREST = 5,
  rwFILTERLINEARMIPLINEAR = 6,
};
enum RwTextureAddressMode : RwInt32 {
  rwTEXTUREADDRESSNATEXTUREADDRESS = 0,
  rwTEXTUREADDRESSWRAP = 1,
  rwTEXTUREADDRESSMIRROR = 2,
  rwTEXTUREADDRESSCLAMP = 3,
  rwTEXTUREADDRESSBORDER = 4,
};

inline RwInt32 RwTextureGetFilterMode(const RwTexture* t) { return RwInt32(t->filterAddressing & 0xFF); }
inline RwInt32 RwTextureGetAddressingU(const RwTexture* t) { return RwInt32((t->filterAddressing >> 8) & 0xF); }
inline RwInt32 RwTextureGetAddressingV(const RwTexture* t) { return RwInt32((t->filterAddressing >> 12) & 0xF); }
inline RwRaster* RwTextureGetRaster(const RwTexture* t) { return t->raster; }
inline const RwChar* RwTextureGetName(const RwTexture* t) { return t->name; }
inline const RwChar* RwTextureGetMaskName(const RwTexture* t) { return t->mask; }
inline RwTexDictionary* RwTextureGetDictionary(const RwTexture* t) { return t->dict; }

constexpr RwInt32 rwTEXTUREMODULESIZE = sizeof(RwTextureGlobals);
void* _rwTextureOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwTextureClose(void* instance, RwInt32 offset, RwInt32 size);

RwTexture* RwTextureCreate(RwRaster* raster);
RwBool RwTextureDestroy(RwTexture* texture);
RwTexture* RwTextureAddRef(RwTexture* texture);
RwTexture* RwTextureSetName(RwTexture* texture, const RwChar* name);
RwTexture* RwTextureSetMaskName(RwTexture* texture, const RwChar* name);
RwTexture* RwTextureSetRaster(RwTexture* texture, RwRaster* raster);
RwTexture* RwTextureSetFilterMode(RwTexture* texture, RwInt32 filter);
RwTexture* RwTextureSetAddressingU(RwTexture* texture, RwInt32 mode);
RwTexture* RwTextureSetAddressingV(RwTexture* texture, RwInt32 mode);
RwTexture* RwTextureRead(const RwChar* name, const RwChar* maskName);
RwBool RwTextureSetMipmapping(RwBool enable);
RwBool RwTextureGetMipmapping();
RwBool RwTextureSetAutoMipmapping(RwBool enable);
RwBool RwTextureGetAutoMipmapping();
RwBool RwTextureGenerateMipmapName(RwChar* name, RwChar* maskName, RwUInt8 mipLevel, RwInt32 format);
RwBool RwTextureRasterGenerateMipmaps(RwRaster* raster, RwImage* image);
RwBool RwTextureSetReadCallBack(RwTextureCallBackRead callBack);
RwTextureCallBackRead RwTextureGetReadCallBack();
RwBool RwTextureSetFindCallBack(RwTextureCallBackFind callBack);
RwTextureCallBackFind RwTextureGetFindCallBack();
RwBool RwTextureSetMipmapGenerationCallBack(RwTextureCallBackMipmapGeneration callBack);
RwBool RwTextureSetMipmapNameCallBack(RwTextureCallBackMipmapName callBack);

RwTexDictionary* RwTexDictionaryCreate();
RwBool RwTexDictionaryDestroy(RwTexDictionary* dict);
const RwTexDictionary* RwTexDictionaryForAllTextures(const RwTexDictionary* dict, RwTextureCallBack cb, void* data);
RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* dict, RwTexture* texture);
RwTexture* RwTexDictionaryRemoveTexture(RwTexture* texture);
RwTexture* RwTexDictionaryFindNamedTexture(RwTexDictionary* dict, const RwChar* name);
RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* dict);
RwTexDictionary* RwTexDictionaryGetCurrent();

// Name comparison of textures: equal lengths, ASCII letters folded to upper case, nothing else folded.
RwBool _rwTextureStringCompare(const RwChar* a, const RwChar* b);

// The default callbacks: look-up by name, and textures built from image files.
RwTexture* TextureDefaultFind(const RwChar* name, const RwChar* maskName);
RwTexture* TextureDefaultRead(const RwChar* name, const RwChar* maskName);
RwTexture* TextureDefaultNormalRead(const RwChar* name, const RwChar* maskName);
RwTexture* TextureDefaultMipmapRead(const RwChar* name, const RwChar* maskName);
RwImage* TextureImageReadAndSize(const RwChar* name, const RwChar* maskName, RwInt32 rasterTypeAndFormat,
                                 RwInt32* width, RwInt32* height, RwInt32* depth, RwInt32* format);
RwBool PalettizeImage(RwImage** image, RwInt32 depth);
RwBool PalettizeMipmaps(RwRGBA* palette, RwImage* keep, RwImage** images, RwInt32 count, RwInt32 depth);
RwRaster* TextureRasterDefaultBuildMipmaps(RwRaster* raster, RwImage* image);
RwBool TextureDefaultMipmapName(RwChar* name, RwChar* maskName, RwUInt8 mipLevel, RwInt32 format);
