// fxasm SOURCE OUT: assembles an effect command source into its command stream.
#include "effect/fxasm.h"

#include <cstdio>
#include <fstream>
#include <iterator>

// Assembles the whole source in memory before it touches the output; exits with 2 for wrong usage,
// 1 for a failed read, assembly or write.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fxasm SOURCE OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fxasm: %s: cannot be read\n", argv[1]);
    return 1;
  }
  const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fxasm::Result r = fxasm::assemble(src);
  for (const std::string& e : r.errors) std::fprintf(stderr, "fxasm: %s: %s\n", argv[1], e.c_str());
  // On errors assemble returns before it fills bytes, so going on would replace OUT with an empty
  // file.
  if (!r.errors.empty()) return 1;
  // Written beside OUT, so that OUT keeps its old content until the rename.
  const std::string tmp = std::string(argv[2]) + ".tmp";
  std::ofstream out(tmp, std::ios::binary);
  out.write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
  // Closing flushes the buffered bytes, so a late write error, such as a full disc, shows in the
  // stream state only after this.
  out.close();
  if (!out || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "fxasm: %s: cannot be written\n", argv[2]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
