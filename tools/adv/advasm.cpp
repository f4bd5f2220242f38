// advasm: assembles a scene source into its message-text and branch files, or checks a pair.
//   advasm SOURCE.adv              lint only
//   advasm SOURCE.adv OUT          writes OUT.MTX and OUT.QZF
//   advasm --check FILE.MTX FILE.QZF   checks an existing pair against the formats
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adv/advasm.h"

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
  if (argc == 4 && std::string(argv[1]) == "--check") {
    std::string m, q;
    if (!read(argv[2], &m) || !read(argv[3], &q)) {
      std::fprintf(stderr, "advasm: cannot read %s or %s\n", argv[2], argv[3]);
      return 1;
    }
    const char* why = Y_AdvCheckScenePair(reinterpret_cast<const u8*>(m.data()), u32(m.size()),
                                          reinterpret_cast<const u8*>(q.data()), u32(q.size()));
    if (why) {
      std::fprintf(stderr, "advasm: %s: %s\n", argv[2], why);
      return 1;
    }
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: advasm SOURCE [OUT] | advasm --check FILE.MTX FILE.QZF\n");
    return 2;
  }
  std::string src;
  if (!read(argv[1], &src)) {
    std::fprintf(stderr, "advasm: cannot read %s\n", argv[1]);
    return 1;
  }
  advasm::Result r = advasm::assemble(src);
  for (const std::string& e : r.errors) std::fprintf(stderr, "advasm: %s: %s\n", argv[1], e.c_str());
  if (!r.ok()) return 1;
  if (argc == 3) {
    std::string out = argv[2];
    if (!write(out + ".MTX", r.mtx) || !write(out + ".QZF", r.qzf)) {
      std::fprintf(stderr, "advasm: cannot write %s.MTX or %s.QZF\n", out.c_str(), out.c_str());
      return 1;
    }
  }
  return 0;
}
