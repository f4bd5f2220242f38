// mkpack OUT.BIN NAME=FILE...: writes a pack of the given files, each under the member name before '='.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fileio/fileio.h"
#include "pack/pack_writer.h"

// Gathers all inputs in memory before packing, so a bad argument, unreadable file or rejected
// member ends the run before the output is opened; exits 2 for malformed arguments, 1 when
// reading, packing or writing fails.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mkpack OUT.BIN NAME=FILE...\n");
    return 2;
  }
  std::vector<pack::Member> members;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // The first '=' splits, so a=b=c stores file b=c as member a.
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "mkpack: %s: expected NAME=FILE\n", argv[i]);
      return 2;
    }
    pack::Member m{arg.substr(0, eq), {}};
    if (!fileio::read(arg.substr(eq + 1), &m.data)) {
      std::fprintf(stderr, "mkpack: cannot read %s\n", arg.substr(eq + 1).c_str());
      return 1;
    }
    members.push_back(std::move(m));
  }
  std::string err;
  std::vector<std::uint8_t> bytes = pack::write(members, &err);
  // Empty can only mean failure: even with no members, a pack holds its 256-byte closing header.
  if (bytes.empty()) {
    std::fprintf(stderr, "mkpack: %s\n", err.c_str());
    return 1;
  }
  if (!fileio::write(argv[1], bytes)) {
    std::fprintf(stderr, "mkpack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
