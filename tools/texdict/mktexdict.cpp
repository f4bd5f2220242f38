// Writes a texture dictionary from PNG files.
//
//   mktexdict OUT.TXD NAME=FILE.png[,8|,4][,mip] ...
//
// Each argument after the output names one texture: a 32-bit texture by default, or an 8-bit or 4-bit
// palettised one built from the picture's own colours (at most 256 or 16 of them); ",mip" asks for
// mip levels made by halving. In place of a PNG file, @WxH draws a test pattern of that size (a ramp
// for 32 bits, a checker of 16 colours for the palettes). With no texture arguments the sample
// textures are written.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "host/png.h"
#include "texdict/samples.h"
#include "texdict/texdict.h"

namespace {

bool toPicture(const std::vector<u32>& pixels, u32 w, u32 h, int depth, texdict::Picture* out, std::string* why) {
  out->width = int(w);
  out->height = int(h);
  out->depth = depth;
  if (depth == 32) {
    out->rgba.assign(pixels.begin(), pixels.end());
    return true;
  }
  const size_t most = depth == 8 ? 256 : 16;
  std::map<u32, uint8_t> seen;
  for (u32 c : pixels) {
    auto it = seen.find(c);
    if (it == seen.end()) {
      if (seen.size() == most) {
        *why = "more colours than the palette holds";
        return false;
      }
      it = seen.emplace(c, uint8_t(out->palette.size())).first;
      out->palette.push_back(c);
    }
    out->index.push_back(it->second);
  }
  out->palette.resize(most, 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mktexdict OUT.TXD [NAME=FILE.png[,8|,4][,mip] ...]\n");
    return 2;
  }
  std::vector<texdict::Texture> textures;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "mktexdict: %s: expected NAME=FILE\n", argv[i]);
      return 2;
    }
    texdict::Texture t;
    t.name = arg.substr(0, eq);
    std::string file = arg.substr(eq + 1);
    int depth = 32;
    for (size_t comma; (comma = file.rfind(',')) != std::string::npos; file.resize(comma)) {
      std::string opt = file.substr(comma + 1);
      if (opt == "8" || opt == "4")
        depth = std::stoi(opt);
      else if (opt == "mip")
        t.mipmapped = true;
      else {
        std::fprintf(stderr, "mktexdict: %s: unknown option %s\n", argv[i], opt.c_str());
        return 2;
      }
    }
    u32 w, h;
    std::vector<u32> pixels;
    if (!file.empty() && file[0] == '@') {
      // The whole argument, with numbers of at most four digits (a longer one would wrap in the reading).
      int used = 0;
      if (std::sscanf(file.c_str(), "@%4ux%4u%n", &w, &h, &used) != 2 || size_t(used) != file.size() || w < 1 ||
          h < 1 || w > 1024 || h > 1024) {
        std::fprintf(stderr, "mktexdict: %s: expected @WxH\n", argv[i]);
        return 2;
      }
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
          pixels.push_back(depth == 32 ? texdict::rgba(x * 255 / w, y * 255 / h, 128, x < w / 2 ? 255 : 128)
                                       : texdict::rgba(((x / 2 + y) % 4) * 80, ((x + y / 2) % 4) * 80, 200));
    } else if (!png_read_rgba(file.c_str(), &w, &h, &pixels)) {
      std::fprintf(stderr, "mktexdict: cannot read %s\n", file.c_str());
      return 1;
    }
    texdict::Picture p;
    std::string why;
    if (!toPicture(pixels, w, h, depth, &p, &why)) {
      std::fprintf(stderr, "mktexdict: %s: %s\n", file.c_str(), why.c_str());
      return 1;
    }
    t.levels.push_back(std::move(p));
    textures.push_back(std::move(t));
  }
  if (textures.empty()) textures = texdict::sampleTextures();
  std::vector<uint8_t> bytes;
  try {
    bytes = texdict::dictionary(textures);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mktexdict: %s\n", e.what());
    return 1;
  }
  if (!fileio::write(argv[1], bytes)) {
    std::fprintf(stderr, "mktexdict: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
