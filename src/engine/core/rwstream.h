// Binary streams (file handle, named file, memory block, caller callbacks) and chunk headers.
#pragma once
#include "engine/core/rwtypes.h"

// Declares binary streams over several kinds of source, together with the chunk headers that
// divide their contents into typed, sized pieces. An open stream is one RwStream record whose type
// selects the live member of its union, and the read, write, skip and chunk calls take that record
// whatever lies behind it. Data is read by finding a chunk, then consuming the payload length its
// header announced. Writing goes the other way, so a payload's size must be known before its
// header goes out.
enum RwStreamType : RwInt32 {
  rwNASTREAM = 0,
  rwSTREAMFILE = 1,
  rwSTREAMFILENAME = 2,
  rwSTREAMMEMORY = 3,
  rwSTREAMCUSTOM = 4,
};

enum RwStreamAccessType : RwInt32 {
  rwNASTREAMACCESS = 0,
  rwSTREAMREAD = 1,
  rwSTREAMWRITE = 2,
  rwSTREAMAPPEND = 3,
};

struct RwStreamMemory {
  RwUInt32 position;
  RwUInt32 nSize;
  RwUInt8* memBlock;
};

struct RwMemory {
  RwUInt8* start;
  RwUInt32 length;
};

typedef RwBool (*rwCustomStreamFnClose)(void* data);
// The result is a 32-bit count where the other callbacks give a flag, so a short read can be told
// from a complete one.
typedef RwUInt32 (*rwCustomStreamFnRead)(void* data, void* buffer, RwUInt32 length);
typedef RwBool (*rwCustomStreamFnWrite)(void* data, const void* buffer, RwUInt32 length);
typedef RwBool (*rwCustomStreamFnSkip)(void* data, RwUInt32 offset);

struct RwStreamCustom {
  rwCustomStreamFnClose sfnclose;
  rwCustomStreamFnRead sfnread;
  rwCustomStreamFnWrite sfnwrite;
  rwCustomStreamFnSkip sfnskip;
  void* data;
};

// The members share storage: writing one overwrites the others, so a member may be used only when
// the stream's type selects it.
union RwStreamUnion {
  RwStreamMemory memory;
  void* file;
  RwStreamCustom custom;
};

struct RwStream {
  RwStreamType type;
  RwStreamAccessType accessType;
  RwStreamUnion Type;
  RwBool rwOwned;
};

struct RwChunkHeaderInfo {
  RwUInt32 type;
  RwUInt32 length;
  RwUInt32 version;
  RwUInt32 buildNum;
  RwBool isComplex;
};

constexpr RwUInt32 rwLIBRARYBASEVERSION = 0x34000;
constexpr RwUInt32 rwLIBRARYCURRENTVERSION = 0x36003;
constexpr RwUInt32 rwLIBRARYBUILDNUM = 0xFFFF;
// Three 32-bit words, 3 * 4 = 12 bytes: type, length and a library stamp. Version and build number
// share the stamp, which is why RwChunkHeaderInfo has more fields than the header has words.
constexpr RwUInt32 rwCHUNKHEADERSIZE = 12;

enum RwCorePluginID : RwUInt32 {
  rwID_NAOBJECT = 0x00,
  rwID_STRUCT = 0x01,
  rwID_STRING = 0x02,
  rwID_EXTENSION = 0x03,
  rwID_CAMERA = 0x05,
  rwID_TEXTURE = 0x06,
  rwID_MATERIAL = 0x07,
  rwID_MATLIST = 0x08,
  rwID_ATOMICSECT = 0x09,
  rwID_PLANESECT = 0x0A,
  rwID_WORLD = 0x0B,
  rwID_MATRIX = 0x0D,
  rwID_FRAMELIST = 0x0E,
  rwID_GEOMETRY = 0x0F,
  rwID_CLUMP = 0x10,
  rwID_LIGHT = 0x12,
  rwID_UNICODESTRING = 0x13,
  rwID_ATOMIC = 0x14,
  rwID_TEXTURENATIVE = 0x15,
  rwID_TEXDICTIONARY = 0x16,
  rwID_GEOMETRYLIST = 0x1A,
  rwID_RIGHTTORENDER = 0x1F,
  rwID_BINMESHPLUGIN = 0x50E,
};

// Both ends are included: 0x34000 and 0x36003 pass, while 0x33FFF and 0x36004 are refused.
inline bool rwVersionAcceptable(RwUInt32 v) { return v >= rwLIBRARYBASEVERSION && v <= rwLIBRARYCURRENTVERSION; }

RwUInt32 RwEngineGetVersion();
RwUInt32 _rwPackLibraryStamp(RwUInt32 version, RwUInt32 buildNum);
void _rwUnpackLibraryStamp(RwUInt32 stamp, RwUInt32* version, RwUInt32* buildNum);

// One untyped pointer serves the different stream types, so the compiler cannot check that pData
// suits the type passed with it.
RwStream* RwStreamOpen(RwStreamType type, RwStreamAccessType accessType, const void* pData);
RwStream* _rwStreamInitialize(RwStream* stream, RwBool rwOwned, RwStreamType type, RwStreamAccessType accessType,
                              const void* pData);
RwBool RwStreamClose(RwStream* stream, void* pData);
RwUInt32 RwStreamRead(RwStream* stream, void* buffer, RwUInt32 length);
// Success is a non-null stream, unlike RwStreamRead, which returns a count.
RwStream* RwStreamWrite(RwStream* stream, const void* buffer, RwUInt32 length);
RwStream* RwStreamSkip(RwStream* stream, RwUInt32 offset);
RwStream* RwStreamReadInt32(RwStream* stream, RwInt32* ints, RwUInt32 numBytes);
RwStream* RwStreamReadInt16(RwStream* stream, RwInt16* ints, RwUInt32 numBytes);
RwStream* RwStreamReadReal(RwStream* stream, RwReal* reals, RwUInt32 numBytes);
RwStream* RwStreamWriteInt32(RwStream* stream, const RwInt32* ints, RwUInt32 numBytes);
RwStream* RwStreamWriteInt16(RwStream* stream, const RwInt16* ints, RwUInt32 numBytes);
RwStream* RwStreamWriteReal(RwStream* stream, const RwReal* reals, RwUInt32 numBytes);
RwBool _rwStreamReadChunkHeader(RwStream* stream, RwUInt32* type, RwUInt32* length, RwUInt32* version,
                                RwUInt32* buildNum);
RwBool _rwStreamReadChunkHeaderInfo(RwStream* stream, RwChunkHeaderInfo* info);
RwStream* _rwStreamWriteVersionedChunkHeader(RwStream* stream, RwInt32 type, RwInt32 size, RwUInt32 version,
                                             RwUInt32 buildNum);
// The size counts the payload without the header's own 12 bytes: a 4-byte structure is announced
// as 4 but occupies 16 bytes in the stream.
inline RwStream* RwStreamWriteChunkHeader(RwStream* s, RwInt32 type, RwInt32 size) {
  return _rwStreamWriteVersionedChunkHeader(s, type, size, rwLIBRARYCURRENTVERSION, rwLIBRARYBUILDNUM);
}
// Callers go straight on to read lengthOut bytes of payload, so nothing else may be read from the
// stream in between.
RwBool RwStreamFindChunk(RwStream* stream, RwUInt32 type, RwUInt32* lengthOut, RwUInt32* versionOut);
RwBool ChunkIsComplex(const RwChunkHeaderInfo* info);

// Reads a structure chunk's payload of chunkLength bytes into a record of recordSize bytes that the
// caller has cleared: a shorter structure leaves the rest 0, a longer one has its extra bytes skipped.
// FALSE (error 0x8000001A unless one is pending) when the stream ends first.
RwBool _rwStreamReadStruct(RwStream* stream, void* record, RwUInt32 recordSize, RwUInt32 chunkLength);
// Bytes a memory stream still holds, or 0xFFFFFFFF for other kinds (whose end cannot be known).
RwUInt32 _rwStreamBytesLeft(const RwStream* stream);

void* _rwStreamModuleOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwStreamModuleClose(void* instance, RwInt32 offset, RwInt32 size);
