// mkfuzzseeds DISC OUT: writes seed inputs for the fuzz targets into OUT/<target>/, one file a seed,
// from the files of a built sample disc (pictures, fonts, streams, sound banks, small packs, the
// name dictionary) and from the engine file writers (clumps, worlds, animations). A fuzz target run with
// its seed folder as a second corpus starts from inputs it accepts, so it reaches past the first
// header check at once:
//   fuzz_rw_world corpus/ OUT/rw_world/
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "rwwrite/samples.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

bool g_failed = false;
int g_written = 0;

void put(const fs::path& out, const std::string& target, const std::string& name, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(out / target, ec);
  std::ofstream f(out / target / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (ec || !f) {
    std::fprintf(stderr, "mkfuzzseeds: cannot write %s\n", (out / target / name).c_str());
    g_failed = true;
    return;
  }
  ++g_written;
}

bool read(const fs::path& p, Bytes* out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A disc file's seed name: its path below the disc with the separators replaced.
std::string seed_name(const fs::path& rel) {
  std::string s = rel.generic_string();
  std::replace(s.begin(), s.end(), '/', '_');
  return s;
}

// The target a disc file seeds, or none (empty): disc files are taken as they are, by extension,
// the name dictionary being a .BIN of its own, not a pack; a sound bank's header and body are
// joined into one seed.
std::string target_of(const fs::path& rel) {
  static const std::map<std::string, std::string> by_ext = {
      {".TMX", "tmx_reader"}, {".ADX", "adx_stream"}, {".FNT", "font_file"}, {".TXD", "rw_texture"},
      {".BIN", "pack"},       {".HD", "sound_bank"},  {".BD", "sound_bank"}};
  if (upper(rel.filename().string()) == "NAMEDIC.BIN") return "name_dic";
  const auto t = by_ext.find(upper(rel.extension().string()));
  return t == by_ext.end() ? std::string() : t->second;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkfuzzseeds DISC OUT\n");
    return 2;
  }
  const fs::path disc = argv[1], out = argv[2];
  std::error_code ec;
  if (!fs::is_directory(disc, ec)) {
    std::fprintf(stderr, "mkfuzzseeds: %s: not a folder\n", argv[1]);
    return 1;
  }

  constexpr uintmax_t kMaxPack = 128 * 1024;  // packs only when small, so that runs stay quick
  std::map<std::string, Bytes> bank[2];        // sound bank headers and bodies, by path without extension
  for (fs::recursive_directory_iterator it(disc, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;  // a file that cannot be looked at is left out; only the walk's errors stop it
    if (!it->is_regular_file(fe)) continue;
    const fs::path rel = it->path().lexically_relative(disc);
    const std::string target = target_of(rel);
    if (target.empty() || (target == "pack" && (it->file_size(fe) > kMaxPack || fe))) continue;
    Bytes b;
    if (!read(it->path(), &b)) {
      std::fprintf(stderr, "mkfuzzseeds: cannot read %s\n", it->path().c_str());
      g_failed = true;
      continue;
    }
    if (target != "sound_bank") {
      put(out, target, seed_name(rel), b);
      continue;
    }
    const bool body = upper(rel.extension().string()) == ".BD";
    bank[body][(rel.parent_path() / rel.stem()).generic_string()] = std::move(b);
  }
  if (ec) {
    std::fprintf(stderr, "mkfuzzseeds: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  // A sound bank seed: the header's length in two bytes, the header, the body.
  for (const auto& [key, body] : bank[1]) {
    const auto h = bank[0].find(key);
    if (h == bank[0].end() || h->second.size() > 0xFFFF) continue;
    Bytes b = {uint8_t(h->second.size()), uint8_t(h->second.size() >> 8)};
    b.insert(b.end(), h->second.begin(), h->second.end());
    b.insert(b.end(), body.begin(), body.end());
    put(out, "sound_bank", seed_name(key), b);
  }

  // The engine's files: whole files for the chunk walker; clump and world chunk bodies (past their
  // 12-byte chunk header) for their readers.
  for (const auto& m : rwwrite::sampleMembers()) {
    const std::string ext = upper(fs::path(m.name).extension().string());
    put(out, "rw_chunks", m.name, m.data);
    const Bytes body(m.data.begin() + std::min<size_t>(12, m.data.size()), m.data.end());
    if (ext == ".DFF") put(out, "rw_clump", m.name, body);
    if (ext == ".BSP") put(out, "rw_world", m.name, body);
  }
  std::printf("mkfuzzseeds: %d seeds in %s\n", g_written, argv[2]);
  return g_failed ? 1 : 0;
}
