// The console's float maths gives the same bits on every host: the correctly rounded values, here for
// inputs where a host C library's own float functions have been seen to round the other way.
#include "platform/vmath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

struct Case {
  const char* what;
  f32 (*fn)(f32);
  f32 x, want;
};

f32 atan2_of_037(f32 x) { return vm_atan2f(0.37f, x); }

TEST(VmathTest, CorrectlyRoundedWhereHostFloatFunctionsDiffer) {
  const Case cases[] = {
      {"atan2f", atan2_of_037, -0x1.7037b4p+1f, 0x1.81c01ep+1f},
      {"atan2f", atan2_of_037, -0x1.365948p+1f, 0x1.7ebd82p+1f},
      {"tanf", vm_tanf, 0x1.96f7ecp-2f, 0x1.add776p-2f},
      {"tanf", vm_tanf, 0x1.4e7aaap-1f, 0x1.87e17ep-1f},
      {"acosf", vm_acosf, -0x1.f782f8p-1f, 0x1.7ac89ep+1f},
      {"acosf", vm_acosf, -0x1.e10e38p-1f, 0x1.6564fap+1f},
      {"sinf", vm_sinf, 0x1.8a4404p+1f, 0x1.f69b74p-5f},
      {"sinf", vm_sinf, 0x1.32c166p+3f, -0x1.48f912p-3f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::bit_cast<u32>(c.fn(c.x)), std::bit_cast<u32>(c.want)) << c.what << "(" << c.x << ")";
}

// The C library's special values come through the double functions unchanged.
TEST(VmathTest, SpecialValues) {
  EXPECT_EQ(std::bit_cast<u32>(vm_sinf(-0.0f)), std::bit_cast<u32>(-0.0f));
  EXPECT_EQ(vm_cosf(0.0f), 1.0f);
  EXPECT_EQ(vm_atan2f(0.0f, -1.0f), 0x1.921fb6p+1f);  // pi, rounded
  EXPECT_EQ(vm_atan2f(-0.0f, -1.0f), -0x1.921fb6p+1f);
  EXPECT_TRUE(std::isnan(vm_acosf(1.5f)));
  EXPECT_EQ(vm_powf(0.0f, 2.0f), 0.0f);
  EXPECT_EQ(vm_powf(-2.0f, 3.0f), -8.0f);
  EXPECT_EQ(vm_log2f(8.0f), 3.0f);
  EXPECT_EQ(vm_logf(1.0f), 0.0f);
  EXPECT_TRUE(std::isinf(vm_logf(0.0f)) && vm_logf(0.0f) < 0);
  EXPECT_TRUE(std::isnan(vm_sinf(INFINITY)));
}

}  // namespace
