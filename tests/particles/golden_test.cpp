// The sample effects drawn through the viewer's frame (the generic tank path over the device's
// object pipeline), pixel for pixel.
#include <gtest/gtest.h>

#include "dungeon/k_dffctl.h"
#include "golden.h"
#include "particles/t_particle.h"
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

// The share of the pixels off the background (the top left pixel's colour) that two pictures have
// in common.
double Overlap(const view::Result& a, const view::Result& b) {
  const std::vector<uint32_t>& p = a.picture.rgba;
  const std::vector<uint32_t>& q = b.picture.rgba;
  if (p.empty() || p.size() != q.size()) return 0.0;
  size_t both = 0, either = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const bool x = p[i] != p[0], y = q[i] != q[0];
    both += x && y;
    either += x || y;
  }
  return either ? double(both) / double(either) : 1.0;
}

// The effects go through the fast path, as the game draws them; at frame 120 also through the
// generic path (platform flag 0x4), which must cover the same pixels.
TEST(ParticleGolden, SampleEffectsAtFrames30And120) {
  for (const prtsamples::Sample& s : prtsamples::samples())
    for (int frames : {30, 120}) {
      const view::Options o = SampleView(s.clump, frames, std::string(s.name) == "SNOW01" ? -0.5f : 1.0f);
      view::Result r = view::render(o);
      ASSERT_TRUE(r.error.empty()) << s.name << ": " << r.error;
      const std::string name = std::string(s.name) + "_" + std::to_string(frames);
      EXPECT_GOLDEN("particles", name.c_str(), r.picture.width, r.picture.height, r.picture.rgba);
      if (frames != 120) continue;
      _rpPTankSkyForcedPlatFlags = rpPTANKSKYFLAGGENERIC;
      view::Result g = view::render(o);
      _rpPTankSkyForcedPlatFlags = 0;
      ASSERT_TRUE(g.error.empty()) << s.name << ": " << g.error;
      EXPECT_GOLDEN("particles", (name + "_generic").c_str(), g.picture.width, g.picture.height, g.picture.rgba);
      EXPECT_GE(Overlap(r, g), 0.95) << name;
    }
}

}  // namespace

namespace {

// The fire drawn through the particle controller, as the game draws it. Registration copies the tank
// link's blend functions (source alpha 5, one 2) into the object's index fields without taking one
// off, so an effect without frame attributes is pushed functions 6 and 3 (one minus source alpha over
// source colour): that is kept as it is, since stored effects were made against it, and the fire's
// frame attributes "vostDffSrcAlpha" 5 and "vostDffDestAlpha" 2 take the indexes 4 and 1 back to
// source alpha over one. Both pictures are kept, the first the effect as meant.
view::Result FireThroughController(bool attributes) {
  rwwrite::Clump clump = prtsamples::fireClump();
  if (!attributes) clump.frames[0].ext.clear();
  view::Options o = SampleView(clump, 0);
  static TParticleObject* obj;
  o.scene = [](RpWorld*, RwCamera*, RpClump* c) {
    T_OpenParticleControlEngine(120);
    obj = T_CreateParticle();
    obj->clump = c;
    ASSERT_EQ(T_RegistParticleDFF_SYNC(obj), 1);
    obj->attrCount = k_atrGetClumpFrameCAttrNum(c);
    obj->attrSrcBlend = k_atrGetClumpFrameCAInt(c, "vostDffSrcAlpha");
    obj->attrDestBlend = k_atrGetClumpFrameCAInt(c, "vostDffDestAlpha");
    T_SetEnabledParticle(obj, 1);
    for (u32 ms = 0; ms <= 2000; ms += 16) T_ParticleProcess(ms);
    // The controller draws it, not the clump.
    obj->atomic->object.object.flags &= ~rpATOMICRENDER;
  };
  o.draw = [](RwCamera*) { T_RenderParticle(obj); };
  o.cleanup = [](RpWorld*) {
    // The clump is the viewer's: it destroys it.
    obj->clump = nullptr;
    T_DeleteParticle(obj);
    obj = nullptr;
  };
  return view::render(o);
}

TEST(ParticleGolden, TheFiresFrameAttributesSetItsBlend) {
  for (bool attributes : {true, false}) {
    view::Result r = FireThroughController(attributes);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_GOLDEN("particles", attributes ? "FIRE01_attributes" : "FIRE01_no_attributes", r.picture.width,
                  r.picture.height, r.picture.rgba);
  }
}

}  // namespace

namespace {

TEST(ViewUpdateOption, CountsAndStepsAreCheckedAsTheyAreRead) {
  struct Case {
    const char* text;
    bool ok;
    int count;
    float step;
  } cases[] = {
      {"30", true, 30, 1.0f / 60.0f}, {"120:0.5", true, 120, 0.5f}, {"0", true, 0, 1.0f / 60.0f},
      {"", false, 0, 0},              {"-1", false, 0, 0},         {"100001", false, 0, 0},
      {"5:", false, 0, 0},            {"5:0", false, 0, 0},        {"5:-1", false, 0, 0},
      {"5:11", false, 0, 0},          {"5x", false, 0, 0},         {"5:0.1x", false, 0, 0},
  };
  for (const Case& c : cases) {
    int count = -7;
    float step = -7;
    EXPECT_EQ(view::updateOption(c.text, &count, &step), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(count, c.count) << c.text;
      EXPECT_EQ(step, c.step) << c.text;
    } else {
      EXPECT_EQ(count, -7) << c.text;
    }
  }
}

}  // namespace
