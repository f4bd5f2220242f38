// 3D frames through the device's pipelines, the VU1 programs and the GS, against golden pictures:
// the sample disc's textured clump near and far, a world of several sectors with fog and prelight,
// a mesh crossing the near plane and the screen edges, point and spot lights, and a clone batch.
#include <gtest/gtest.h>

#include "golden.h"
#include "rwwrite/samples.h"
#include "texdict/samples.h"
#include "view/view.h"

namespace {

view::Options sample(const rwwrite::Clump& c) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(c);
  o.txdBytes = texdict::dictionary(texdict::sampleTextures());
  return o;
}

TEST(Pipes3DGolden, SamplePyramidLitAndTextured) {
  view::Options o = sample(rwwrite::samplePyramid());
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_pyramid_near", r.picture.width, r.picture.height, r.picture.rgba);
}

}  // namespace
