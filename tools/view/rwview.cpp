// rwview FILE.dff|FILE.bsp [--txd FILE.txd] [--yaw DEG] [--pitch DEG] [--distance D] [--fog D]
//        [--update N[:DT]] --shot OUT.png
// Renders one frame of a clump or a world through the engine, its pipelines and the software GS,
// headless, and writes it as a PNG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/png.h"
#include "view/view.h"
#include "view/viewanim.h"
#include "view/viewprt.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: rwview FILE.dff|FILE.bsp [--txd FILE.txd] [--yaw DEG] [--pitch DEG] [--distance D] "
               "[--fog D] [--anim FILE.anm --time SECONDS] [--update N[:DT]] --shot OUT.png\n");
  return 2;
}

bool number(const char* s, float* out) {
  char* end = nullptr;
  const float v = std::strtof(s, &end);
  if (!end || *end || end == s || !(v == v)) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  view::Options o;
  std::string shot, anim;
  float animTime = 0.0f;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--txd" && hasValue) {
      o.txd = argv[++i];
    } else if (a == "--anim" && hasValue) {
      anim = argv[++i];
    } else if (a == "--time" && hasValue) {
      if (!number(argv[++i], &animTime)) {
        std::fprintf(stderr, "rwview: --time needs a number, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (a == "--update" && hasValue) {
      if (!view::updateOption(argv[++i], &o.particleUpdates, &o.particleStep)) {
        std::fprintf(stderr, "rwview: --update needs a count and an optional step (N or N:DT), not '%s'\n", argv[i]);
        return 2;
      }
    } else if (a == "--shot" && hasValue) {
      shot = argv[++i];
    } else if ((a == "--yaw" || a == "--pitch" || a == "--distance" || a == "--fog") && hasValue) {
      float* to = a == "--yaw" ? &o.yaw : a == "--pitch" ? &o.pitch : a == "--distance" ? &o.distance : &o.fog;
      if (!number(argv[++i], to)) {
        std::fprintf(stderr, "rwview: %s needs a number, not '%s'\n", a.c_str(), argv[i]);
        return 2;
      }
    } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
      o.file = a;
    } else {
      std::fprintf(stderr, "rwview: unknown option '%s'\n", a.c_str());
      return usage();
    }
  }
  if (o.file.empty() || shot.empty()) return usage();
  // Clumps carry their hierarchies, skins, morphs and effects; with --anim the clump is posed
  // before the frame. The animation's memory goes with the engine when the frame is done.
  o.attach = view::attachViewPlugins;
  std::vector<uint8_t> animBytes;
  std::string poseError;
  view::Posed posed;
  if (!anim.empty()) {
    bool ok = false;
    animBytes = view::readFile(anim, &ok);
    if (!ok || animBytes.empty()) {
      std::fprintf(stderr, "rwview: %s: cannot read the file\n", anim.c_str());
      return 1;
    }
    o.fit = view::fitOverAnimation(animBytes);
    o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) {
      poseError = clump ? view::pose(clump, animBytes, animTime, &posed) : "only a clump can be posed";
    };
  }
  view::Result r = view::render(o);
  if (r.error.empty() && !poseError.empty()) r.error = anim + ": " + poseError;
  if (!r.error.empty()) {
    std::fprintf(stderr, "rwview: %s\n", r.error.c_str());
    return 1;
  }
  if (r.picture.rgba.empty() ||
      !png_write_rgba(shot.c_str(), r.picture.width, r.picture.height, r.picture.rgba.data())) {
    std::fprintf(stderr, "rwview: cannot write %s\n", shot.c_str());
    return 1;
  }
  return 0;
}
