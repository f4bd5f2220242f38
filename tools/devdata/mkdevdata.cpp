// mkdevdata OUTDIR SOURCEDIR PICTUREDIR: writes the developer tools' host folder: a sample clump under
// TEST/PELIQUAR/, the texture-dictionary list of dungeon 1 with its pictures (the PNG files of
// PICTUREDIR as TMX images) and the folder PACK/ to try the pack builder on.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "disc/particles_disc.h"
#include "fileio/fileio.h"
#include "rwwrite/samples.h"
#include "tmx/png2tmx.h"

namespace fs = std::filesystem;

namespace {

bool put(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (!fileio::write(path.string(), bytes)) {
    std::fprintf(stderr, "mkdevdata: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool take(const fs::path& from, const fs::path& to) {
  std::vector<uint8_t> bytes;
  if (!fileio::read(from.string(), &bytes)) {
    std::fprintf(stderr, "mkdevdata: cannot read %s\n", from.c_str());
    return false;
  }
  return put(to, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkdevdata OUTDIR SOURCEDIR PICTUREDIR\n");
    return 2;
  }
  const fs::path out = argv[1], src = argv[2], pictures = argv[3];
  bool ok = put(out / "TEST/PELIQUAR/CUBE.DFF", rwwrite::clumpFile(rwwrite::sampleCube()));
  // The sample particle effects and their textures, for the particle viewer.
  std::vector<particles_disc::File> effects;
  ok = particles_disc::effectFiles(&effects) && ok;
  for (const particles_disc::File& f : effects) ok = put(out / "TEST/PELIQUAR" / f.name, f.bytes) && ok;
  const fs::path textures = out / "3D/DUNGEON/SOURCE/1/textures";
  ok = take(src / "dict001.seq", textures / "dict001.seq") && ok;
  for (int i = 1; i <= 8; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "tex%02d", i);
    std::vector<uint8_t> tmx;
    std::string err;
    if (!png2tmx::png_file((pictures / (std::string(name) + ".png")).c_str(), 32, &tmx, &err)) {
      std::fprintf(stderr, "mkdevdata: %s.png: %s\n", name, err.c_str());
      ok = false;
      continue;
    }
    ok = put(textures / (std::string(name) + ".tmx"), tmx) && ok;
  }
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(src / "pack", ec))
    if (e.is_regular_file()) ok = take(e.path(), out / "PACK" / fs::relative(e.path(), src / "pack")) && ok;
  if (ec) {
    std::fprintf(stderr, "mkdevdata: cannot list %s\n", (src / "pack").c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}
