// The engine's pending error (only the first failure is kept until read), the table of file
// functions all engine file access goes through, the table of string functions, and string chunks.
#pragma once
#include <cstdarg>
#include <cstdio>

#include "engine/core/rwtypes.h"

struct RwStream;

struct RwError {
  RwInt32 pluginID;
  RwInt32 errorCode;
};

// Common codes (bit 31 set) are always recorded under plugin id 0.
enum RwErrorCode : RwInt32 {
  E_RW_NOERROR = (RwInt32)0x80000000,
  E_RW_BADENGINESTATE = (RwInt32)0x80000001,
  E_RW_BADOPEN = (RwInt32)0x80000002,
  E_RW_BADPARAM = (RwInt32)0x80000003,  // combination or projection type out of range
  E_RW_BADVERSION = (RwInt32)0x80000004,
  E_RW_DEFAULTPIPELINECREATION = (RwInt32)0x80000006,
  E_RW_INVIMAGEDEPTH = (RwInt32)0x80000008,
  E_RW_INVIMAGEFORMAT = (RwInt32)0x80000009,
  E_RW_INVIMAGESIZE = (RwInt32)0x8000000A,
  E_RW_INVRASTERDEPTH = (RwInt32)0x8000000C,
  E_RW_INVRASTERFORMAT = (RwInt32)0x8000000D,
  E_RW_DEVICEERROR = (RwInt32)0x80000010,  // a raster larger than the video mode
  E_RW_NOMEM = (RwInt32)0x80000013,
  E_RW_NULLP = (RwInt32)0x80000016,
  E_RW_PLUGININIT = (RwInt32)0x80000017,
  E_RW_READ = (RwInt32)0x8000001A,
  E_RW_WRITE = (RwInt32)0x8000001C,
  // The core's own codes, recorded under plugin id 1.
  E_RW_ENDOFSTREAM = 5,
  E_RW_RESOURCEARENA = 12,
  E_RW_BADACCESS = 13,
  E_RW_BADSTREAMTYPE = 14,
  E_RW_DEVICEREQUEST = 24,
  E_RW_ZEROLENGTH = 25,
};

constexpr RwInt32 rwID_COREPLUGIN = 1;

RwError* RwErrorSet(RwError* code);
RwError* RwErrorGet(RwError* code);
RwInt32 _rwerror(RwInt32 code, ...);
void* _rwErrorOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwErrorClose(void* instance, RwInt32 offset, RwInt32 size);

// The one form every failure site uses: {core id, code}; common codes move to plugin id 0 by
// themselves.
inline void rwErrorRecord(RwInt32 code) {
  RwError e{rwID_COREPLUGIN, code};
  RwErrorSet(&e);
}

// ---- file functions ----
struct RwFileFunctions {
  RwBool (*rwfexist)(const RwChar* name);
  void* (*rwfopen)(const RwChar* name, const RwChar* access);
  int (*rwfclose)(void* fptr);
  size_t (*rwfread)(void* addr, size_t size, size_t count, void* fptr);
  size_t (*rwfwrite)(const void* addr, size_t size, size_t count, void* fptr);
  RwChar* (*rwfgets)(RwChar* buffer, int maxLen, void* fptr);
  int (*rwfputs)(const RwChar* buffer, void* fptr);
  int (*rwfeof)(void* fptr);
  int (*rwfseek)(void* fptr, long offset, int origin);
  int (*rwfflush)(void* fptr);
  long (*rwftell)(void* fptr);
};

RwFileFunctions* RwOsGetFileInterface();
RwBool _rwFileSystemOpen();
void _rwFileSystemClose();
RwBool rwfexist(const RwChar* name);

// ---- string functions ----
struct RwStringFunctions {
  int (*vecSprintf)(RwChar* buffer, const RwChar* format, ...);
  int (*vecVsprintf)(RwChar* buffer, const RwChar* format, va_list argptr);
  RwChar* (*vecStrcpy)(RwChar* dst, const RwChar* src);
  RwChar* (*vecStrncpy)(RwChar* dst, const RwChar* src, size_t n);
  RwChar* (*vecStrcat)(RwChar* dst, const RwChar* src);
  RwChar* (*vecStrncat)(RwChar* dst, const RwChar* src, size_t n);
  RwChar* (*vecStrrchr)(const RwChar* s, int c);
  RwChar* (*vecStrchr)(const RwChar* s, int c);
  RwChar* (*vecStrstr)(const RwChar* s, const RwChar* sub);
  int (*vecStrcmp)(const RwChar* a, const RwChar* b);
  int (*vecStrncmp)(const RwChar* a, const RwChar* b, size_t n);
  int (*vecStricmp)(const RwChar* a, const RwChar* b);
  size_t (*vecStrlen)(const RwChar* s);
  RwChar* (*vecStrupr)(RwChar* s);
  RwChar* (*vecStrlwr)(RwChar* s);
  RwChar* (*vecStrtok)(RwChar* s, const RwChar* delim);
  int (*vecSscanf)(const RwChar* buffer, const RwChar* format, ...);
};

RwBool _rwStringOpen();
void _rwStringClose();
int StrICmp(const RwChar* a, const RwChar* b);
RwChar* StrUpr(RwChar* s);
RwChar* StrLwr(RwChar* s);
RwChar* StrChr(const RwChar* s, int c);
RwChar* StrRChr(const RwChar* s, int c);
RwBool _rwpathisabsolute(const RwChar* path);

// ---- string chunks ----
RwUInt32 _rwStringStreamGetSize(const RwChar* string);
const RwChar* _rwStringStreamWrite(const RwChar* string, RwStream* stream);
// Reads the next string or wide-string chunk. With a caller buffer, bufferSize bounds what is
// stored: a payload that would not fit is refused (the stream is then abandoned by the caller).
RwChar* _rwStringStreamFindAndRead(RwChar* buffer, RwStream* stream, RwUInt32 bufferSize = 0);
RwChar* StringStreamRead(RwChar* buffer, RwStream* stream, RwUInt32 length);
RwChar* UnicodeStringStreamRead(RwChar* buffer, RwStream* stream, RwUInt32 length);
