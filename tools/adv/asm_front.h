// What the scene and effect-script assemblers share: their command line
//   TOOL SOURCE          lint only
//   TOOL SOURCE OUT      writes OUT.<first> and OUT.<second>
// and taking one of the two files of a source (the disc builder).
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace asmfront {

inline bool read(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

inline bool write(const std::string& path, const std::vector<std::uint8_t>& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(out);
}

// Assembles a source and takes one of its two files into out; why gets the first error.
template <class R>
bool take(const std::string& src, R (*assemble)(const std::string&), std::vector<std::uint8_t> R::*file,
          std::vector<std::uint8_t>* out, std::string* why) {
  R r = assemble(src);
  if (!r.ok()) {
    *why = r.errors.front();
    return false;
  }
  *out = r.*file;
  return true;
}

// Assembles argv[1] with assemble; its errors go to stderr as "TOOL: SOURCE: why". R holds the two
// files (members first and second, written with the extensions ext1 and ext2) and the errors.
template <class R>
int run(const char* tool, const char* usage, int argc, char** argv, R (*assemble)(const std::string&),
        std::vector<std::uint8_t> R::*first, const char* ext1, std::vector<std::uint8_t> R::*second, const char* ext2) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  std::string src;
  if (!read(argv[1], &src)) {
    std::fprintf(stderr, "%s: cannot read %s\n", tool, argv[1]);
    return 1;
  }
  R r = assemble(src);
  for (const std::string& e : r.errors) std::fprintf(stderr, "%s: %s: %s\n", tool, argv[1], e.c_str());
  if (!r.ok()) return 1;
  if (argc == 3) {
    std::string out = argv[2];
    if (!write(out + "." + ext1, r.*first) || !write(out + "." + ext2, r.*second)) {
      std::fprintf(stderr, "%s: cannot write %s.%s or %s.%s\n", tool, out.c_str(), ext1, out.c_str(), ext2);
      return 1;
    }
  }
  return 0;
}

}  // namespace asmfront
