// emasm SOURCE OUT: assembles an enemy command script into its command stream, or lists what the
// linter found (line: reason) and writes nothing.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "battle/emasm.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: emasm SOURCE OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "emasm: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const emasm::Result r = emasm::assemble(source);
  for (const std::string& e : r.errors) std::fprintf(stderr, "%s:%s\n", argv[1], e.c_str());
  if (!r.errors.empty()) return 1;
  const std::string tmp = std::string(argv[2]) + ".tmp";
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(r.stream.data()), std::streamsize(r.stream.size()));
  out.close();
  if (!out || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "emasm: cannot write %s\n", argv[2]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
