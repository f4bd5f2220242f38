/*
 * Exercises the engine's streams end to end: chunk headers and version stamps, short reads,
 * growing memory writes, file and callback streams, the error record and string chunks. Input
 * mostly comes from ChunkWriter, which builds chunks without the engine's own writing code, and is
 * read through a MemStream; WriteStream collects what the engine writes for comparison byte by
 * byte. A failure shows in the return value and in a pending error. TakeError returns that error
 * and clears it, and since the first one recorded wins, a test must drain it before checking the
 * next failure.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine_fixture.h"

using rwwrite::ChunkWriter;

class StreamTest : public EngineTest {};

TEST_F(StreamTest, WritersStampTheCurrentLibraryVersion) {
  WriteStream w;
  ASSERT_TRUE(RwStreamWriteChunkHeader(w.s, 0x10, 0x20));
  std::vector<uint8_t> b = w.take();
  // Three little-endian words: type, payload length and stamp, the last being version 0x36003 with
  // build 0xFFFF in its low half.
  std::vector<uint8_t> want = {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0x03, 0x18};
  EXPECT_EQ(b, want);
  EXPECT_EQ(rwwrite::stamp(), 0x1803FFFFu);
  EXPECT_EQ(_rwPackLibraryStamp(RwEngineGetVersion(), 0xFFFF), 0x1803FFFFu);
}

// In the new form the build is the low 16 bits, the next six are the version's low six, and the
// top ten are its bits 8 and up less 0x30000. So 0x1803FFFF gives 3 and 0x6000, which with 0x30000
// make 0x36003.
TEST_F(StreamTest, StampDecoding) {
  struct Case {
    RwUInt32 stamp, version, build;
  } cases[] = {
      {0x00000340, 0x34000, 0},             // old form: version = stamp << 8
      {0x00000310, 0x31000, 0},
      {0x1803FFFF, 0x36003, 0xFFFF},
      {_rwPackLibraryStamp(0x3FFFF, 7), 0x3FF3F, 7},  // bits 6 and 7 are not representable
      {_rwPackLibraryStamp(0x34001, 0x1234), 0x34001, 0x1234},
  };
  for (const Case& c : cases) {
    RwUInt32 v, b;
    _rwUnpackLibraryStamp(c.stamp, &v, &b);
    EXPECT_EQ(v, c.version) << std::hex << c.stamp;
    EXPECT_EQ(b, c.build) << std::hex << c.stamp;
  }
}

TEST_F(StreamTest, FindChunkAcceptsTheVersionWindowOnly) {
  struct Case {
    RwUInt32 stamp;
    bool ok;
  } cases[] = {{0x00000340, true},
               {0x00000310, false},
               {rwwrite::stamp(0x36003), true},
               {rwwrite::stamp(0x36004), false},
               {rwwrite::stamp(0x33FFF), false},
               {rwwrite::stamp(0x35000), true}};
  // Both ends of the window are inclusive: 0x34000 (stamp 0x340) and 0x36003 pass, while 0x33FFF
  // and 0x36004 just miss.
  for (const Case& c : cases) {
    ChunkWriter w;
    w.begin(1, c.stamp).u32(7).end();
    MemStream m(w.bytes());
    RwUInt32 len = 0, ver = 0;
    EXPECT_EQ(RwStreamFindChunk(m.s, 1, &len, &ver) != 0, c.ok) << std::hex << c.stamp;
    RwError e = TakeError();
    if (c.ok) {
      // The length counts the payload alone, here one u32, without the 12-byte header.
      EXPECT_EQ(len, 4u);
      EXPECT_EQ(e.errorCode, E_RW_NOERROR);
    } else {
      EXPECT_EQ(e.errorCode, E_RW_BADVERSION);
      // Version errors are reported under plugin 0, while the end of a stream comes under plugin
      // 1.
      EXPECT_EQ(e.pluginID, 0);
    }
  }
}

TEST_F(StreamTest, FindChunkSkipsOtherChunksWhateverTheirVersion) {
  ChunkWriter w;
  w.begin(0x10, 0x310).u32(1).u32(2).end();  // an old version, skipped all the same
  w.begin(0x03).u8(9).end();
  w.begin(0x01).u32(0xCAFEF00D).end();
  MemStream m(w.bytes());
  RwUInt32 len;
  ASSERT_TRUE(RwStreamFindChunk(m.s, 1, &len, nullptr));
  EXPECT_EQ(len, 4u);
  // 12 + 8 bytes, then 12 + 1, then the header of the match: the stream is left at the payload, so
  // the next read gets its data.
  EXPECT_EQ(m.pos(), 20u + 13u + 12u);
  RwUInt32 v;
  EXPECT_EQ(RwStreamRead(m.s, &v, 4), 4u);
  EXPECT_EQ(v, 0xCAFEF00Du);
  // Exhausted now.
  EXPECT_FALSE(RwStreamFindChunk(m.s, 1, nullptr, nullptr));
  EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
}

TEST_F(StreamTest, FindChunkFailsOnALengthPastTheEnd) {
  ChunkWriter w;
  w.header(0x10, 0x7FFFFFF0);
  // This chunk has the wanted type but lies inside the length the first header claims, so the
  // search must run out of data instead of finding it.
  w.begin(1).end();
  MemStream m(w.bytes());
  EXPECT_FALSE(RwStreamFindChunk(m.s, 1, nullptr, nullptr));
  EXPECT_EQ(TakeError().errorCode, E_RW_ENDOFSTREAM);
  // The failed skip leaves the position at the end of the data, not where the skip began.
  EXPECT_EQ(m.pos(), w.bytes().size());
}

TEST_F(StreamTest, MemoryReadsStopAtTheEnd) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  MemStream m(bytes);
  uint8_t buf[16] = {};
  ASSERT_TRUE(RwStreamSkip(m.s, 6));
  // Six of the ten bytes are skipped, so a request for ten gets the four left, values 7 to 10.
  EXPECT_EQ(RwStreamRead(m.s, buf, 10), 4u);
  EXPECT_EQ(buf[0], 7);
  EXPECT_EQ(buf[3], 10);
  RwError e = TakeError();
  EXPECT_EQ(e.errorCode, E_RW_ENDOFSTREAM);
  EXPECT_EQ(e.pluginID, 1);
  EXPECT_EQ(RwStreamRead(m.s, buf, 1), 0u);
}

TEST_F(StreamTest, ScalarReadsFailOnShortData) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4};
  MemStream m(bytes);
  RwInt32 v[2] = {0, 0};
  // A short value is not a value: 4 of 8 bytes fails, and the pending error is the end of stream
  // that the read recorded first.
  EXPECT_EQ(RwStreamReadInt32(m.s, v, 8), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_ENDOFSTREAM);
  MemStream m2(bytes);
  EXPECT_EQ(RwStreamReadInt32(m2.s, v, 4), m2.s);
  EXPECT_EQ(v[0], 0x04030201);
  EXPECT_EQ(RwStreamReadInt32(m2.s, v, 4), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_ENDOFSTREAM);
}

TEST_F(StreamTest, MemoryWritesGrowByAtLeast512) {
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
  std::vector<uint8_t> data(600, 0xAB);
  ASSERT_TRUE(RwStreamWrite(s, data.data(), 100));
  EXPECT_EQ(s->Type.memory.nSize, 512u);
  // 100 + 600 = 700 bytes no longer fit in 512. The block grows by the larger of 512 and the size
  // of the write, hence 512 + 600 = 1112; growing by the shortfall of 188, raised to 512, would
  // give 1024.
  ASSERT_TRUE(RwStreamWrite(s, data.data(), 600));
  EXPECT_EQ(s->Type.memory.nSize, 1112u);
  // 700 + 412 fills the block exactly, so it must not grow; the single byte after it adds the
  // minimum of 512.
  ASSERT_TRUE(RwStreamWrite(s, data.data(), 412));
  EXPECT_EQ(s->Type.memory.nSize, 1112u);
  ASSERT_TRUE(RwStreamWrite(s, data.data(), 1));
  EXPECT_EQ(s->Type.memory.nSize, 1624u);
  RwMemory out{nullptr, 0};
  ASSERT_TRUE(RwStreamClose(s, &out));
  ASSERT_NE(out.start, nullptr);
  // Closing hands over the block with the count of bytes written, 1112 + 1, not its capacity of
  // 1624. The caller then has to free it.
  EXPECT_EQ(out.length, 1113u);
  EXPECT_EQ(out.start[1112], 0xAB);
  RwFree(out.start);
}

TEST_F(StreamTest, ReadStreamsAreNeverWrittenInto) {
  std::vector<uint8_t> bytes(8, 0);
  MemStream m(bytes);
  uint8_t x = 1;
  EXPECT_EQ(RwStreamWrite(m.s, &x, 1), nullptr);
  EXPECT_EQ(bytes[0], 0);
  TakeError();
}

TEST_F(StreamTest, RealsAreWrittenInPieces) {
  WriteStream w;
  std::vector<float> f(100);
  // Each value differs, so a piece written twice, dropped or out of order would show in the
  // comparison.
  for (int i = 0; i < 100; ++i) f[i] = float(i) * 0.5f;
  ASSERT_TRUE(RwStreamWriteReal(w.s, f.data(), 400));
  // A length of zero succeeds and adds nothing, which the size check of 400 below confirms.
  ASSERT_TRUE(RwStreamWriteReal(w.s, f.data(), 0));
  std::vector<uint8_t> b = w.take();
  ASSERT_EQ(b.size(), 400u);
  EXPECT_EQ(std::memcmp(b.data(), f.data(), 400), 0);
}

TEST_F(StreamTest, SkipZeroNeedsNoValidStream) {
  RwStream bogus{};
  bogus.type = RwStreamType(9);
  // Skipping nothing succeeds before the type matters; one byte is enough to have the type
  // refused.
  EXPECT_EQ(RwStreamSkip(&bogus, 0), &bogus);
  EXPECT_EQ(TakeError().errorCode, E_RW_NOERROR);
  EXPECT_EQ(RwStreamSkip(&bogus, 1), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADSTREAMTYPE);
}

TEST_F(StreamTest, OpeningRefusals) {
  // A bad access mode is recorded; the open failure after it is not (one error pending).
  EXPECT_EQ(RwStreamOpen(rwSTREAMFILENAME, RwStreamAccessType(4), "nothing.bin"), nullptr);
  RwError e = TakeError();
  EXPECT_EQ(e.errorCode, E_RW_BADACCESS);
  EXPECT_EQ(e.pluginID, 1);
  EXPECT_EQ(RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, "/nonexistent/dir/file.bin"), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADOPEN);
  EXPECT_EQ(RwStreamOpen(RwStreamType(7), rwSTREAMREAD, nullptr), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADSTREAMTYPE);
  RwMemory mem{nullptr, 0};
  EXPECT_EQ(RwStreamOpen(rwSTREAMMEMORY, RwStreamAccessType(0), &mem), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADACCESS);
}

TEST_F(StreamTest, FileStreamsRoundTrip) {
  std::string path = std::string(VOST_BINARY_DIR) + "/stream_test.bin";
  RwStream* w = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMWRITE, path.c_str());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(RwStreamWriteChunkHeader(w, 0x10, 4));
  RwInt32 v = 77;
  RwStreamWriteInt32(w, &v, 4);
  // The file has to be closed before it is opened again, or buffered bytes might not be in it yet.
  ASSERT_TRUE(RwStreamClose(w, nullptr));
  RwStream* r = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path.c_str());
  ASSERT_NE(r, nullptr);
  RwUInt32 len;
  ASSERT_TRUE(RwStreamFindChunk(r, 0x10, &len, nullptr));
  RwInt32 got = 0;
  EXPECT_TRUE(RwStreamReadInt32(r, &got, 4));
  EXPECT_EQ(got, 77);
  EXPECT_EQ(RwStreamRead(r, &got, 4), 0u);
  EXPECT_EQ(TakeError().errorCode, E_RW_ENDOFSTREAM);
  RwStreamClose(r, nullptr);
  std::remove(path.c_str());
}

namespace {
// Backing store for the callbacks below. They keep pos at or below bytes.size(), so the
// subtraction in cRead can't wrap.
struct CustomData {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  bool closed = false;
};
// Hands out what is left when asked for more, and reports a short read through its count alone.
RwUInt32 cRead(void* d, void* buf, RwUInt32 n) {
  auto* c = static_cast<CustomData*>(d);
  size_t k = std::min<size_t>(n, c->bytes.size() - c->pos);
  std::memcpy(buf, c->bytes.data() + c->pos, k);
  c->pos += k;
  return RwUInt32(k);
}
// Skips the whole distance or nothing: a skip past the end leaves pos where it was.
RwBool cSkip(void* d, RwUInt32 n) {
  auto* c = static_cast<CustomData*>(d);
  if (c->pos + n > c->bytes.size()) return FALSE;
  c->pos += n;
  return TRUE;
}
RwBool cClose(void* d) {
  static_cast<CustomData*>(d)->closed = true;
  return TRUE;
}
}  // namespace

TEST_F(StreamTest, CustomStreamsUseTheCallbacks) {
  ChunkWriter w;
  w.begin(0x03).u32(1).end().begin(0x01).u32(5).end();
  CustomData d;
  d.bytes = w.bytes();
  // The callbacks go in as close, read, write, skip, then the data pointer each of them receives.
  // There is no write callback because the stream is only read.
  RwStreamCustom c{cClose, cRead, nullptr, cSkip, &d};
  RwStream* s = RwStreamOpen(rwSTREAMCUSTOM, rwSTREAMREAD, &c);
  ASSERT_NE(s, nullptr);
  RwUInt32 len;
  ASSERT_TRUE(RwStreamFindChunk(s, 1, &len, nullptr));
  // One whole chunk of 12 + 4 bytes and the 12-byte header of the match.
  EXPECT_EQ(d.pos, 28u);
  RwStreamClose(s, nullptr);
  EXPECT_TRUE(d.closed);
}

// ---------------------------------------------------------------- errors and strings

TEST_F(StreamTest, OnlyTheFirstErrorIsKept) {
  rwErrorRecord(E_RW_BADVERSION);
  rwErrorRecord(E_RW_READ);
  RwError e = TakeError();
  EXPECT_EQ(e.pluginID, 0);
  EXPECT_EQ(e.errorCode, E_RW_BADVERSION);
  e = TakeError();
  EXPECT_EQ(e.pluginID, 0);
  EXPECT_EQ(e.errorCode, E_RW_NOERROR);
  // Code 5 stays with plugin 1, whereas E_RW_NOMEM, set for plugin 1 below, comes back under
  // plugin 0: the common codes are shared by the plugins.
  RwError core{1, 5};
  RwErrorSet(&core);
  e = TakeError();
  EXPECT_EQ(e.pluginID, 1);
  EXPECT_EQ(e.errorCode, 5);
  RwError common{1, E_RW_NOMEM};
  RwErrorSet(&common);
  e = TakeError();
  EXPECT_EQ(e.pluginID, 0);
  EXPECT_EQ(e.errorCode, E_RW_NOMEM);
  // The code comes back unchanged; the format and its arguments play no part in the result.
  EXPECT_EQ(_rwerror(42, "ignored %d", 1), 42);
}

TEST_F(StreamTest, StringHelpers) {
  EXPECT_EQ(StrICmp("Hello", "hELLO"), 0);
  // A null argument compares as equal, so a result of 0 alone doesn't prove that two names match.
  EXPECT_EQ(StrICmp(nullptr, "x"), 0);
  EXPECT_EQ(StrICmp("x", nullptr), 0);
  // Raw byte order would put 'B' before 'a' and 'C' before 'b'; these two checks hold only if case
  // is folded before ordering.
  EXPECT_LT(StrICmp("apple", "Banana"), 0);
  EXPECT_GT(StrICmp("Cherry", "banana"), 0);
  EXPECT_LT(StrICmp("ab", "abc"), 0);
  // An array, not a literal, because both conversions change the string in place.
  char s[] = "MiXeD-1";
  EXPECT_STREQ(StrUpr(s), "MIXED-1");
  EXPECT_STREQ(StrLwr(s), "mixed-1");
  EXPECT_EQ(StrUpr(nullptr), nullptr);
  const char* t = "a/b/c";
  EXPECT_EQ(StrChr(t, '/'), t + 1);
  EXPECT_EQ(StrRChr(t, '/'), t + 3);
  EXPECT_EQ(StrChr(t, 'z'), nullptr);
  EXPECT_EQ(StrRChr(t, 'z'), nullptr);
  // Searching for 0 finds the terminator, as strchr and strrchr do.
  EXPECT_EQ(StrChr(t, 0), t + 5);
  EXPECT_EQ(StrRChr(t, 0), t + 5);
  struct {
    const char* path;
    bool abs;
  } paths[] = {{"c:\\x.tmx", true}, {"Z:name", true}, {"\\root\\f", true}, {"/usr/f", false},
               {"1:name", false},   {"rel\\f", false}, {"", false}};
  // Absolute means a letter and a colon, or a leading backslash. A leading slash doesn't count,
  // and neither does a digit before the colon.
  for (auto& p : paths) EXPECT_EQ(_rwpathisabsolute(p.path) != 0, p.abs) << p.path;
  EXPECT_FALSE(_rwpathisabsolute(nullptr));
  EXPECT_EQ(RWSRCGLOBAL(stringFuncs).vecStricmp, StrICmp);
  EXPECT_EQ(RwOsGetFileInterface()->rwfexist, rwfexist);
}

TEST_F(StreamTest, StringChunkSizesAndPadding) {
  // The size counts the terminator and rounds up to four: 3 + 1 stays 4, 4 + 1 becomes 8. The
  // chunk header is not included.
  EXPECT_EQ(_rwStringStreamGetSize("abc"), 4u);
  EXPECT_EQ(_rwStringStreamGetSize("abcd"), 8u);
  EXPECT_EQ(_rwStringStreamGetSize(""), 4u);
  EXPECT_EQ(_rwStringStreamGetSize(nullptr), 4u);
  WriteStream w;
  ASSERT_TRUE(_rwStringStreamWrite("abcd", w.s));
  // The null result doesn't mean that nothing was written: a full empty-string chunk of 16 bytes
  // follows the first one.
  EXPECT_EQ(_rwStringStreamWrite(nullptr, w.s), nullptr);  // NULL written as the empty string
  std::vector<uint8_t> b = w.take();
  std::vector<uint8_t> want = {2, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0x03, 0x18, 'a', 'b', 'c', 'd', 0, 0, 0, 0,
                               2, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0x03, 0x18, 0, 0, 0, 0};
  EXPECT_EQ(b, want);
  // The independent writer agrees.
  ChunkWriter cw;
  cw.string("abcd").string("");
  EXPECT_EQ(cw.bytes(), want);
}

TEST_F(StreamTest, StringSearchSkipsOtherChunks) {
  ChunkWriter w;
  w.begin(0x03).u32(1).u32(2).end();
  w.string("texture01");
  MemStream m(w.bytes());
  char buf[128];
  ASSERT_EQ(_rwStringStreamFindAndRead(buf, m.s, sizeof(buf)), buf);
  EXPECT_STREQ(buf, "texture01");
  // Without a buffer one is allocated.
  MemStream m2(w.bytes());
  // The caller owns the allocated string and frees it with RwFree.
  char* p = _rwStringStreamFindAndRead(nullptr, m2.s);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "texture01");
  RwFree(p);
}

TEST_F(StreamTest, StringSearchChecksEveryVersion) {
  ChunkWriter w;
  // Unlike RwStreamFindChunk, the string search refuses a stream at the first chunk with an old
  // version, even one it would only skip.
  w.begin(0x03, 0x310).end();
  w.string("x");
  MemStream m(w.bytes());
  EXPECT_EQ(_rwStringStreamFindAndRead(nullptr, m.s), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADVERSION);
}

TEST_F(StreamTest, WideStringsKeepTheLowBytes) {
  ChunkWriter w;
  w.begin(0x13).u16('H').u16(0x0149).u16(0).u16(0).end();
  MemStream m(w.bytes());
  char buf[16];
  // The fill shows where writing stops: four 16-bit units become four bytes, and buf[4] must stay
  // untouched. 0x0149 is cut to 0x49, 'I'.
  std::memset(buf, 0x7F, sizeof(buf));
  ASSERT_EQ(_rwStringStreamFindAndRead(buf, m.s, sizeof(buf)), buf);
  EXPECT_EQ(buf[0], 'H');
  EXPECT_EQ(buf[1], 'I');
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(buf[4], 0x7F);
}

TEST_F(StreamTest, StringsLongerThanTheBufferOrTheStreamAreRefused) {
  ChunkWriter w;
  // 200 characters and the terminator pad to 204 bytes, more than the 128 of the buffer; the
  // string is refused, not cut.
  w.string(std::string(200, 'x'));
  MemStream m(w.bytes());
  char buf[128];
  EXPECT_EQ(_rwStringStreamFindAndRead(buf, m.s, sizeof(buf)), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_READ);
  ChunkWriter t;
  // The header promises 1000 bytes and three follow, so the read fails even though the string gets
  // its own allocation.
  t.header(0x02, 1000).raw("abc", 3);
  MemStream m2(t.bytes());
  EXPECT_EQ(_rwStringStreamFindAndRead(nullptr, m2.s), nullptr);
  TakeError();
}
