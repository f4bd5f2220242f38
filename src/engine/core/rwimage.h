// Images in main memory, image formats by file extension, the image path, masks, depth conversion,
// gamma and box-filter resampling.
#pragma once
#include "engine/core/rwtypes.h"

// Declares the image record, the format record and the module's globals, with the functions that
// work on them. An image is created first and given pixels afterwards; formats are registered by
// extension before images are read by name. The functions share one RwImageGlobals, which
// _rwImageOpen fills and _rwImageClose empties.
struct RwFreeList;

struct RwImage {
  RwInt32 flags;
  RwInt32 width;
  RwInt32 height;
  RwInt32 depth;
  // Bytes from one row to the next, padding included; rows must be stepped by this and not by
  // width.
  RwInt32 stride;
  RwUInt8* cpPixels;
  // Entries of 4 bytes with alpha last, 16 or 256 of them; null at 32 bits.
  RwUInt8* palette;
};

// Set while the image owns the block at cpPixels; RwImageDestroy frees the pixels only then.
constexpr RwInt32 rwIMAGEALLOCATED = 0x1;
constexpr RwInt32 rwIMAGEGAMMACORRECTED = 0x2;

typedef RwImage* (*RwImageCallBackRead)(const RwChar* imageName);
typedef RwImage* (*RwImageCallBackWrite)(RwImage* image, const RwChar* imageName);

struct RwImageFormat {
  // Both spellings keep the leading dot and are at most 19 characters long.
  RwChar lCaseExtension[20];
  RwChar uCaseExtension[20];
  RwImageCallBackRead imageRead;
  RwImageCallBackWrite imageWrite;
  RwImageFormat* nextFormat;
};

struct RwImageGlobals {
  RwFreeList* imageFreeList;
  RwChar* imagePath;
  RwInt32 imagePathSize;
  RwUInt8 gammaTable[256];
  RwUInt8 invGammaTable[256];
  RwReal gammaVal;
  // Holds the candidate file name during a path search and grows on demand.
  RwChar* scratchMem;
  RwInt32 scratchMemSize;
  RwFreeList* imageFormatFreeList;
  RwImageFormat* imageFormats;
};

void* _rwImageOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwImageClose(void* instance, RwInt32 offset, RwInt32 size);
RwImage* RwImageCreate(RwInt32 width, RwInt32 height, RwInt32 depth);
RwBool RwImageDestroy(RwImage* image);
RwImage* RwImageAllocatePixels(RwImage* image);
RwImage* RwImageFreePixels(RwImage* image);
RwImage* RwImageMakeMask(RwImage* image);
RwImage* RwImageApplyMask(RwImage* image, const RwImage* mask);
const RwChar* RwImageSetPath(const RwChar* path);
const RwChar* RwImageGetPath();
RwBool RwImageRegisterImageFormat(const RwChar* extension, RwImageCallBackRead readFn, RwImageCallBackWrite writeFn);
RwImage* RwImageRead(const RwChar* imageName);
const RwChar* RwImageFindFileType(const RwChar* imageName);
RwImage* RwImageReadMaskedImage(const RwChar* imageName, const RwChar* maskname);
RwImage* RwImageCopy(RwImage* destImage, const RwImage* sourceImage);
RwBool RwImageSetGamma(RwReal gammaValue);
RwReal RwImageGetGamma();
RwImage* RwImageGammaCorrect(RwImage* image);
RwImage* RwImageResample(RwImage* dstImage, const RwImage* srcImage);
RwImage* RwImageCreateResample(const RwImage* srcImage, RwInt32 width, RwInt32 height);
RwInt32 _rwImageFindAlphaType(const RwImage* image);
const RwUInt8* _rwImageGetGammaTable();
