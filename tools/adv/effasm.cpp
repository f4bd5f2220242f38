// effasm: assembles an effect-script source into its script text and label index.
//   effasm SOURCE.eff          lint only
//   effasm SOURCE.eff OUT      writes OUT.QZE and OUT.ESF
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adv/effasm.h"

namespace {

bool read(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool write(const std::string& path, const std::vector<std::uint8_t>& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: effasm SOURCE [OUT]\n");
    return 2;
  }
  std::string src;
  if (!read(argv[1], &src)) {
    std::fprintf(stderr, "effasm: cannot read %s\n", argv[1]);
    return 1;
  }
  effasm::Result r = effasm::assemble(src);
  for (const std::string& e : r.errors) std::fprintf(stderr, "effasm: %s: %s\n", argv[1], e.c_str());
  if (!r.ok()) return 1;
  if (argc == 3) {
    std::string out = argv[2];
    if (!write(out + ".QZE", r.qze) || !write(out + ".ESF", r.esf)) {
      std::fprintf(stderr, "effasm: cannot write %s.QZE or %s.ESF\n", out.c_str(), out.c_str());
      return 1;
    }
  }
  return 0;
}
