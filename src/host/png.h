// RGBA PNG files for screenshots and picture tests. Pixels are 32-bit words with R in the low byte
// (R | G << 8 | B << 16 | A << 24), rows top to bottom.
#pragma once
#include <vector>

#include "platform/types.h"

bool png_write_rgba(const char* path, u32 w, u32 h, const u32* rgba);
// Reads any PNG libpng understands, converted to 8-bit RGBA. False (and out untouched) on failure.
bool png_read_rgba(const char* path, u32* w, u32* h, std::vector<u32>* rgba);
