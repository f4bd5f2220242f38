// The ADX stream format: a big-endian header, then frames of 4-bit ADPCM, one block of 18 bytes per
// channel per frame (a 16-bit scale and 32 nibbles), channels interleaved block by block.
//
// Header (all numbers big-endian):
//   0x00 u16 0x8000
//   0x02 u16 offset of the data minus 4; the six bytes before the data are the signature "(c)CRI"
//   0x04 u8  encoding (3: fixed prediction from the cutoff), 0x05 u8 block size (18),
//   0x06 u8  bits per sample (4), 0x07 u8 channels (1 or 2)
//   0x08 u32 sample rate, 0x0C u32 samples per channel (0: as many as the frames hold)
//   0x10 u16 high-pass cutoff in Hz, 0x12 u8 version (3 or 4), 0x13 u8 flags (0: not encrypted)
//   version 3, from 0x14 (version 4 from 0x18 plus 4 bytes of history per channel, at least 8):
//     +0x00 u16 padding samples, +0x02 u16 loop count, +0x04 u32 loop flag,
//     +0x08 u32 loop start sample, +0x0C its byte, +0x10 u32 loop end sample, +0x14 its byte
//   Loop fields are present only when the header (up to the signature) is long enough for them.
// A block whose scale has bit 15 set ends the stream.
#pragma once
#include <cstddef>

#include "platform/types.h"

constexpr u32 ADX_BLOCK_BYTES = 18;
constexpr u32 ADX_BLOCK_SAMPLES = 32;
constexpr u32 ADX_COEF_BITS = 12;
constexpr u32 ADX_MAX_CHANNELS = 2;

enum AdxError : s32 {
  ADX_OK = 0,
  ADX_ERR_SHORT,      // shorter than a header
  ADX_ERR_MAGIC,      // does not begin with 0x8000
  ADX_ERR_SIGNATURE,  // the signature before the data is missing or the data offset is out of the file
  ADX_ERR_ENCODING,   // not 4-bit blocks of 18 bytes with fixed prediction, or encrypted
  ADX_ERR_CHANNELS,   // not 1 or 2 channels
  ADX_ERR_RATE,       // sample rate 0 or above 192 kHz
  ADX_ERR_TRUNCATED,  // the frames end before the samples the header counts
  ADX_ERR_LOOP,       // loop points outside the samples or in the wrong order
};
const char* adx_error_text(AdxError e);

struct AdxHeader {
  u32 data_offset;  // first byte of the first frame
  u32 channels;
  u32 rate;
  u32 samples;      // samples per channel that play
  u32 frames;       // whole frames before the end block or the end of the file
  u32 cutoff;
  s32 coef[2];      // prediction coefficients, 1.12 fixed point
  u32 version;
  bool loop;
  u32 loop_start;   // samples; the loop plays [loop_start, loop_end)
  u32 loop_end;
};

// Reads and checks the header against the whole file. Nothing outside [data, data + size) is read.
AdxError adx_read_header(const u8* data, size_t size, AdxHeader* out);
// Prediction coefficients for a cutoff and a sample rate.
void adx_coefficients(u32 cutoff, u32 rate, s32 coef[2]);

// Decoder state of one channel: the two samples before the next block.
struct AdxHistory {
  s32 s1, s2;
};
// Decodes one 18-byte block into 32 samples.
void adx_decode_block(const u8* block, const s32 coef[2], AdxHistory* hist, s16* out);

// Decodes every whole frame of a checked stream (hdr.frames × 32 samples per channel), interleaved.
// For tools and tests: players decode as they play.
void adx_decode_all(const u8* data, const AdxHeader& hdr, s16* out);
