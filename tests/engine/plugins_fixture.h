// The engine with the plugins and toolkits attached, as the game's start-up attaches them.
#pragma once
#include "engine_fixture.h"
#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rppvs.h"
#include "engine/plugins/rprandom.h"
#include "engine/plugins/rpspline.h"
#include "engine/plugins/rpusrdat.h"

inline void AttachEnginePlugins() {
  RpPVSPluginAttach();
  RpCollisionPluginAttach();
  RpSplinePluginAttach();
  RpRandomPluginAttach();
  RpUserDataPluginAttach();
}

inline void PluginsUp() {
  ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .attach = AttachEnginePlugins}));
}

class EnginePluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginsUp();
    TakeError();
  }
};
