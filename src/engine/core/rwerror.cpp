// The engine's error record, file-function table, string-function table and string chunks.
#include "engine/core/rwerror.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwstream.h"

// ---------------------------------------------------------------- errors

static RwModuleInfo errorModule;
// Until the error module's block exists (before the engine starts) failures land here, so that
// nothing recorded during initialisation is lost.
static RwError earlyError = {0, E_RW_NOERROR};

// The module count shows that the block has been opened, and the engine instance must also be set
// before the block can be reached through it. If either test fails, the static record is used.
static RwError* pendingError() {
  if (errorModule.numInstances > 0 && RwEngineInstance)
    return &RWMODULEGLOBAL(RwError, errorModule);
  return &earlyError;
}

// A later failure does not replace one still pending, so the root cause survives the follow-on
// errors that callers record while unwinding. The argument is returned whether or not it was
// stored.
RwError* RwErrorSet(RwError* code) {
  RwError* p = pendingError();
  if (p->errorCode == E_RW_NOERROR) {
    // Bit 31 marks a common code. E_RW_NOMEM (0x80000013) is stored under plugin 0 even though
    // rwErrorRecord passes 1, while E_RW_ENDOFSTREAM (5) keeps plugin 1.
    p->pluginID = (code->errorCode & 0x80000000) ? 0 : code->pluginID;
    p->errorCode = code->errorCode;
  }
  return code;
}

// Reading consumes the error: the slot is reset, so the next RwErrorSet is stored again. With
// nothing pending the caller receives E_RW_NOERROR.
RwError* RwErrorGet(RwError* code) {
  RwError* p = pendingError();
  *code = *p;
  p->pluginID = 0;
  p->errorCode = E_RW_NOERROR;
  return code;
}

// Only the code comes back; the extra arguments are ignored.
RwInt32 _rwerror(RwInt32 code, ...) { return code; }

void* _rwErrorOpen(void* instance, RwInt32 offset, RwInt32) {
  errorModule.globalsOffset = offset;
  // The block is reached through the instance argument, because pendingError still selects
  // earlyError until the count below is raised.
  RwError* e = RWPLUGINOFFSET(RwError, instance, offset);
  // Whatever was recorded before the module opened stays pending.
  *e = earlyError;
  earlyError = {0, E_RW_NOERROR};
  ++errorModule.numInstances;
  return instance;
}

// The reverse of the open step: an unread error moves back to earlyError, so it can still be
// fetched after the module's block is gone.
void* _rwErrorClose(void* instance, RwInt32 offset, RwInt32) {
  earlyError = *RWPLUGINOFFSET(RwError, instance, offset);
  --errorModule.numInstances;
  return instance;
}

// ---------------------------------------------------------------- files

static void* stdOpen(const RwChar* name, const RwChar* access) { return std::fopen(name, access); }
// The table passes files as void*, so each wrapper casts back to FILE* and returns the stdio
// result unchanged: here 0 for success and EOF for failure.
static int stdClose(void* f) { return std::fclose(static_cast<FILE*>(f)); }
static size_t stdRead(void* a, size_t s, size_t c, void* f) { return std::fread(a, s, c, static_cast<FILE*>(f)); }
static size_t stdWrite(const void* a, size_t s, size_t c, void* f) {
  return std::fwrite(a, s, c, static_cast<FILE*>(f));
}
static RwChar* stdGets(RwChar* b, int n, void* f) { return std::fgets(b, n, static_cast<FILE*>(f)); }
static int stdPuts(const RwChar* b, void* f) { return std::fputs(b, static_cast<FILE*>(f)); }
// As with feof, this turns nonzero only after a read has run into the end, not when the position
// merely reaches it.
static int stdEof(void* f) { return std::feof(static_cast<FILE*>(f)); }
static int stdSeek(void* f, long o, int w) { return std::fseek(static_cast<FILE*>(f), o, w); }
static int stdFlush(void* f) { return std::fflush(static_cast<FILE*>(f)); }
static long stdTell(void* f) { return std::ftell(static_cast<FILE*>(f)); }

// Returns the live table and not a copy, so an entry replaced through this pointer changes file
// access for everyone who uses the table.
RwFileFunctions* RwOsGetFileInterface() { return &RWSRCGLOBAL(fileFuncs); }

// Tests existence by opening for reading through the table, so a replaced rwfopen is respected. A
// file that exists but cannot be opened counts as absent.
RwBool rwfexist(const RwChar* name) {
  RwFileFunctions* ff = RwOsGetFileInterface();
  void* f = ff->rwfopen(name, "rb");
  if (!f) return FALSE;
  ff->rwfclose(f);
  return TRUE;
}

// Overwrites each entry with the stdio version, so custom file functions must be installed after
// this has run.
RwBool _rwFileSystemOpen() {
  RwFileFunctions* ff = RwOsGetFileInterface();
  ff->rwfexist = rwfexist;
  ff->rwfopen = stdOpen;
  ff->rwfclose = stdClose;
  ff->rwfread = stdRead;
  ff->rwfwrite = stdWrite;
  ff->rwfgets = stdGets;
  ff->rwfputs = stdPuts;
  ff->rwfeof = stdEof;
  ff->rwfseek = stdSeek;
  ff->rwfflush = stdFlush;
  ff->rwftell = stdTell;
  return TRUE;
}

// Nothing to release: the table holds only pointers to static functions.
void _rwFileSystemClose() {}

// ---------------------------------------------------------------- strings

int StrICmp(const RwChar* a, const RwChar* b) {
  // A null on either side compares as equal, so 0 alone does not prove that both strings exist.
  if (!a || !b) return 0;
  for (;;) {
    // Characters are compared as signed values, so bytes from 0x80 up are negative and sort before
    // ASCII: 0xE9 becomes -23.
    int ca = (signed char)*a++, cb = (signed char)*b++;
    // Folding covers A to Z only and ignores the locale. "abc" against "ABD" stops at the third
    // character and returns 'c' - 'd' = -1.
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

// Converts in place, so the argument must be writable. Characters outside a to z stay as they are,
// and null is handed back.
RwChar* StrUpr(RwChar* s) {
  if (!s) return s;
  for (RwChar* p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = RwChar(*p - 'a' + 'A');
  return s;
}

RwChar* StrLwr(RwChar* s) {
  if (!s) return s;
  for (RwChar* p = s; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = RwChar(*p - 'A' + 'a');
  return s;
}

RwChar* StrChr(const RwChar* s, int c) {
  for (;; ++s) {
    // The match is tested before the terminator, so searching for 0 returns a pointer to the end
    // of the string, as strchr does.
    if (*s == (RwChar)c) return const_cast<RwChar*>(s);
    if (*s == 0) return nullptr;
  }
}

RwChar* StrRChr(const RwChar* s, int c) {
  const RwChar* found = nullptr;
  for (;; ++s) {
    // Each match replaces the one before, so "a/b/c" searched for '/' yields "/c". Searching for 0
    // finds the terminator, because this test runs before the exit.
    if (*s == (RwChar)c) found = s;
    if (*s == 0) return const_cast<RwChar*>(found);
  }
}

RwBool _rwpathisabsolute(const RwChar* path) {
  if (!path) return FALSE;
  if (path[0] == '\\') return TRUE;
  bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  // path[1] is read only after a letter was found, so an empty string is not read past its
  // terminator. "C:foo" counts as absolute and "/foo" does not.
  return (letter && path[1] == ':') ? TRUE : FALSE;
}

static RwChar* strStrcpy(RwChar* d, const RwChar* s) { return std::strcpy(d, s); }
static RwChar* strStrncpy(RwChar* d, const RwChar* s, size_t n) { return std::strncpy(d, s, n); }
static RwChar* strStrcat(RwChar* d, const RwChar* s) { return std::strcat(d, s); }
static RwChar* strStrncat(RwChar* d, const RwChar* s, size_t n) { return std::strncat(d, s, n); }
static RwChar* strStrstr(const RwChar* s, const RwChar* sub) { return const_cast<RwChar*>(std::strstr(s, sub)); }
static int strStrcmp(const RwChar* a, const RwChar* b) { return std::strcmp(a, b); }
static int strStrncmp(const RwChar* a, const RwChar* b, size_t n) { return std::strncmp(a, b, n); }
static size_t strStrlen(const RwChar* s) { return std::strlen(s); }
// strtok keeps its position inside the C library: pass the string first, then null to continue.
// Two interleaved scans would disturb each other.
static RwChar* strStrtok(RwChar* s, const RwChar* d) { return std::strtok(s, d); }
static int strVsprintf(RwChar* b, const RwChar* f, va_list a) { return std::vsprintf(b, f, a); }
static int strSprintf(RwChar* b, const RwChar* f, ...) {
  va_list a;
  va_start(a, f);
  // Variadic arguments cannot be forwarded to sprintf directly, so they go through a va_list. The
  // caller must supply a buffer large enough for the result.
  int r = std::vsprintf(b, f, a);
  va_end(a);
  return r;
}
static int strSscanf(const RwChar* b, const RwChar* f, ...) {
  va_list a;
  va_start(a, f);
  int r = std::vsscanf(b, f, a);
  va_end(a);
  return r;
}

// Case folding and character searches use this file's own routines; the remaining entries forward
// to the C library.
RwBool _rwStringOpen() {
  RwStringFunctions* sf = &RWSRCGLOBAL(stringFuncs);
  sf->vecSprintf = strSprintf;
  sf->vecVsprintf = strVsprintf;
  sf->vecStrcpy = strStrcpy;
  sf->vecStrncpy = strStrncpy;
  sf->vecStrcat = strStrcat;
  sf->vecStrncat = strStrncat;
  sf->vecStrrchr = StrRChr;
  sf->vecStrchr = StrChr;
  sf->vecStrstr = strStrstr;
  sf->vecStrcmp = strStrcmp;
  sf->vecStrncmp = strStrncmp;
  sf->vecStricmp = StrICmp;
  sf->vecStrlen = strStrlen;
  sf->vecStrupr = StrUpr;
  sf->vecStrlwr = StrLwr;
  sf->vecStrtok = strStrtok;
  sf->vecSscanf = strSscanf;
  return TRUE;
}

void _rwStringClose() {}

// ---------------------------------------------------------------- string chunks

RwUInt32 _rwStringStreamGetSize(const RwChar* string) {
  RwUInt32 len = string ? (RwUInt32)std::strlen(string) : 0;
  // Rounds up to a multiple of four with room for at least one zero: length 3 gives 4, length 4
  // gives 8 and an empty string gives 4. The chunk header is not counted.
  return (len + 4) & ~3u;
}

const RwChar* _rwStringStreamWrite(const RwChar* string, RwStream* stream) {
  const RwChar* s = string ? string : "";
  RwUInt32 len = (RwUInt32)std::strlen(s);
  // Must stay the same formula as _rwStringStreamGetSize, or sizes computed beforehand would
  // disagree with what is written.
  RwUInt32 size = (len + 4) & ~3u;
  if (!RwStreamWriteChunkHeader(stream, rwID_STRING, (RwInt32)size)) return nullptr;
  // The string itself is written up to its terminator only; the padding comes from zeros here, so
  // the caller's storage is never read past its end.
  if (!RwStreamWrite(stream, s, len)) return nullptr;
  static const RwUInt8 zeros[4] = {0, 0, 0, 0};
  // size - len is between 1 and 4, so four zeros always suffice and the stored string always ends
  // in a terminator.
  if (!RwStreamWrite(stream, zeros, size - len)) return nullptr;
  return string;
}

// The caller's buffer, or one of the payload's length that the reader owns (and frees on failure).
static RwChar* string_buffer(RwChar* buffer, RwUInt32 length, bool* own) {
  *own = false;
  if (buffer) return buffer;
  // An empty payload still gets one byte, because _rwStringStreamFindAndRead writes a terminator
  // at index 0 in that case.
  RwChar* dst = static_cast<RwChar*>(RwMalloc(length ? length : 1, 0x30002));
  if (!dst) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  *own = true;
  return dst;
}

// Payloads go through small local buffers as on the console; bufferSize (when a caller buffer is
// given and the size is known) bounds what may be stored.
RwChar* StringStreamRead(RwChar* buffer, RwStream* stream, RwUInt32 length) {
  bool own;
  RwChar* dst = string_buffer(buffer, length, &own);
  if (!dst) return nullptr;
  RwUInt32 done = 0;
  RwChar piece[64];
  while (done < length) {
    // A length of 100 is read as 64 and then 36 bytes. No terminator is added here;
    // _rwStringStreamFindAndRead does that.
    RwUInt32 n = length - done < 64 ? length - done : 64;
    if (RwStreamRead(stream, piece, n) != n) {
      // Only a buffer allocated here is freed. A caller's buffer is left holding the pieces that
      // were already copied.
      if (own) RwFree(dst);
      return nullptr;
    }
    std::memcpy(dst + done, piece, n);
    done += n;
  }
  return dst;
}

RwChar* UnicodeStringStreamRead(RwChar* buffer, RwStream* stream, RwUInt32 length) {
  bool own;
  RwChar* dst = string_buffer(buffer, length, &own);
  if (!dst) return nullptr;
  RwUInt32 done = 0, out = 0;
  RwUInt8 piece[128];
  while (done < length) {
    RwUInt32 n = length - done < 128 ? length - done : 128;
    if (RwStreamRead(stream, piece, n) != n) {
      if (own) RwFree(dst);
      return nullptr;
    }
    // Keeps the first byte of each two-byte unit, so 41 00 42 00 00 00 becomes "AB" and a
    // terminator. Pieces hold 128 bytes, an even number, so no unit is split between two reads.
    for (RwUInt32 i = 0; i < n; i += 2) dst[out++] = (RwChar)piece[i];
    done += n;
  }
  return dst;
}

// Walks chunk by chunk until a string turns up. A null buffer means the result is allocated and
// belongs to the caller. With a buffer and a bufferSize of 0 no limit is applied, so that buffer
// must be known to be large enough.
RwChar* _rwStringStreamFindAndRead(RwChar* buffer, RwStream* stream, RwUInt32 bufferSize) {
  RwUInt32 type, length, version;
  if (!_rwStreamReadChunkHeader(stream, &type, &length, &version, nullptr)) return nullptr;
  for (;;) {
    // Applied to every header met, including those of chunks that would only be skipped.
    if (!rwVersionAcceptable(version)) {
      rwErrorRecord(E_RW_BADVERSION);
      return nullptr;
    }
    if (type == rwID_STRING || type == rwID_UNICODESTRING) {
      // Characters that will be stored: a wide payload of 6 bytes gives 3, and an odd length of 5
      // also gives 3 because the last lone byte still yields one.
      RwUInt32 stored = type == rwID_STRING ? length : (length + 1) / 2;
      // A payload larger than the caller's buffer (or than the stream still holds) is refused
      // rather than written past the buffer's end.
      if (buffer && bufferSize && stored > bufferSize) {
        rwErrorRecord(E_RW_READ);
        return nullptr;
      }
      // Checked before any allocation, so a corrupt length cannot ask for more memory than the
      // stream could fill.
      if (length > _rwStreamBytesLeft(stream)) {
        rwErrorRecord(E_RW_READ);
        return nullptr;
      }
      RwChar* r = type == rwID_STRING ? StringStreamRead(buffer, stream, length)
                                      : UnicodeStringStreamRead(buffer, stream, length);
      // The stored payload carries its terminator; one that does not is cut at its last byte so
      // callers can always treat the result as a string.
      if (r) r[stored > 0 ? stored - 1 : 0] = 0;
      return r;
    }
    // Some other chunk type: its payload is passed over so that the next header can be read.
    if (!RwStreamSkip(stream, length)) return nullptr;
    if (!_rwStreamReadChunkHeader(stream, &type, &length, &version, nullptr)) return nullptr;
  }
}
