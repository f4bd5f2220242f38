// mktmx [-d 4|8|32] IN.png OUT.tmx: writes a PNG picture as a TMX image (see png2tmx.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "tmx/png2tmx.h"

int main(int argc, char** argv) {
  int depth = 0, a = 1;
  if (argc == 5 && std::strcmp(argv[1], "-d") == 0) {
    // A depth is a number: anything else is refused here, a number the converter does not take there.
    char* end = nullptr;
    const long d = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || d < -1000 || d > 1000) {
      std::fprintf(stderr, "mktmx: -d needs 4, 8 or 32, not '%s'\n", argv[2]);
      return 2;
    }
    depth = int(d);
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
  if (!fileio::write(argv[a + 1], tmx)) {
    std::fprintf(stderr, "mktmx: cannot write %s\n", argv[a + 1]);
    return 1;
  }
  return 0;
}
