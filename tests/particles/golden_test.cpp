// The sample effects drawn through the viewer's frame (the generic tank path over the device's
// object pipeline), pixel for pixel.
#include <gtest/gtest.h>

#include "golden.h"
#include "rwwrite/prtsamples.h"
#include "view/view.h"
#include "view/viewprt.h"

namespace {

view::Options SampleView(const rwwrite::Clump& clump, int frames, float lookAtY = 1.0f) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(clump);
  o.txdBytes = texdict::dictionary(prtsamples::textures());
  o.attach = view::attachViewPlugins;
  o.particleUpdates = frames;
  o.particleStep = 1.0f / 60.0f;
  o.yaw = 0;
  o.pitch = 10;
  o.distance = 6;
  o.target[1] = lookAtY;
  o.background[0] = 16;
  o.background[1] = 20;
  o.background[2] = 32;
  return o;
}

TEST(ParticleGolden, SampleEffectsAtFrames30And120) {
  for (const prtsamples::Sample& s : prtsamples::samples())
    for (int frames : {30, 120}) {
      view::Result r = view::render(SampleView(s.clump, frames, std::string(s.name) == "SNOW01" ? -0.5f : 1.0f));
      ASSERT_TRUE(r.error.empty()) << s.name << ": " << r.error;
      const std::string name = std::string(s.name) + "_" + std::to_string(frames);
      EXPECT_GOLDEN("particles", name.c_str(), r.picture.width, r.picture.height, r.picture.rgba);
    }
}

}  // namespace
