// mktmx [-d 4|8|32] IN.png OUT.tmx: writes a PNG picture as a TMX image (see png2tmx.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tmx/png2tmx.h"

int main(int argc, char** argv) {
  int depth = 0, a = 1;
  if (argc == 5 && std::strcmp(argv[1], "-d") == 0) {
    depth = std::atoi(argv[2]);
    a = 3;
  }
  if (argc - a != 2) {
    std::fprintf(stderr, "usage: mktmx [-d 4|8|32] IN.png OUT.tmx\n");
    return 2;
  }
  std::vector<std::uint8_t> tmx;
  std::string err;
  if (!png2tmx::png_file(argv[a], depth, &tmx, &err)) {
    std::fprintf(stderr, "mktmx: %s: %s\n", argv[a], err.c_str());
    return 1;
  }
  std::ofstream out(argv[a + 1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(tmx.data()), std::streamsize(tmx.size()));
  if (!out) {
    std::fprintf(stderr, "mktmx: cannot write %s\n", argv[a + 1]);
    return 1;
  }
  return 0;
}
