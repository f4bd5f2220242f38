// What the scene and effect-script assemblers share: their command line
//   TOOL SOURCE          lint only
//   TOOL SOURCE OUT      writes OUT.<first> and OUT.<second>
// and taking one of the two files of a source (the disc builder).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fileio/fileio.h"

namespace asmfront {

inline bool read(const char* path, std::string* out) { return fileio::read(path, out); }

// Writes the two files of a source, both or neither: each is written whole beside its name first,
// and the second name is given only after the first; when the second cannot be, the first goes
// again, so that no new file stands beside an old or missing partner.
inline bool write_pair(const std::string& path1, const std::vector<std::uint8_t>& b1, const std::string& path2,
                       const std::vector<std::uint8_t>& b2) {
  fileio::File f1(path1), f2(path2);
  for (auto [f, b] : {std::pair{&f1, &b1}, std::pair{&f2, &b2}})
    if (!f->get() || (!b->empty() && std::fwrite(b->data(), 1, b->size(), f->get()) != b->size())) return false;
  if (!f1.commit()) return false;
  if (f2.commit()) return true;
  if (!f1.in_place()) std::remove(path1.c_str());
  return false;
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
    if (!write_pair(out + "." + ext1, r.*first, out + "." + ext2, r.*second)) {
      std::fprintf(stderr, "%s: cannot write %s.%s or %s.%s\n", tool, out.c_str(), ext1, out.c_str(), ext2);
      return 1;
    }
  }
  return 0;
}

}  // namespace asmfront
