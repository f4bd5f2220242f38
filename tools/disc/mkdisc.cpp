// Writes the sample disc volume into a host folder.
#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdisc OUTDIR\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "mkdisc: cannot create %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  return 0;
}
