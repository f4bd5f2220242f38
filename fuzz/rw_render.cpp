// A clump or a world carried through a whole frame: read, instanced by the device's pipelines into
// DMA packets, run by the VU1 programs and drawn by the software GS, in the smallest video mode. The first
// byte chooses what the rest is and how it is looked at:
//   bit 0     a world (else a clump): the rest is the chunk's body, its header is made here
//   bit 1     the sample texture dictionary is current (its textures are named by the sample disc)
//   bits 2-3  the camera's yaw: 30 degrees and a number of quarter turns
//   bit 4     back faces culled
//   bits 5-6  the camera's pitch: 20, -35 or 80 degrees, or 20 with a parallel projection
//   bit 7     fog
// The animation and deformation plugins are attached, as rwview does, so skinned, morphed and
// effect-carrying clumps reach their own pipes.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "rwwrite/rwwrite.h"
#include "texdict/samples.h"
#include "view/view.h"
#include "view/viewanim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static const std::vector<uint8_t> dictionary = texdict::dictionary(texdict::sampleTextures());
  const uint8_t sel = data[0];
  view::Options o;
  rwwrite::ChunkWriter chunk;
  chunk.begin((sel & 1) ? rwID_WORLD : rwID_CLUMP).raw(data + 1, size - 1).end();
  o.bytes = std::move(chunk.bytes());
  if (sel & 2) o.txdBytes = dictionary;
  o.yaw = 30.0f + 90.0f * float((sel >> 2) & 3);
  static const float pitches[4] = {20.0f, -35.0f, 80.0f, 20.0f};
  o.pitch = pitches[(sel >> 5) & 3];
  o.fog = (sel & 0x80) ? 8.0f : 0.0f;
  o.scene = [sel](RpWorld*, RwCamera* camera, RpClump*) {
    if (sel & 0x10) RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(intptr_t(2)));
    if (((sel >> 5) & 3) == 3) RwCameraSetProjection(camera, rwPARALLEL);
  };
  // The smallest video mode and a camera that fills it; the picture is not read back.
  o.videoMode = 66;
  o.width = 256;
  o.height = 224;
  o.picture = false;
  o.attach = view::attachAnimPlugins;
  view::render(o);
  return 0;
}
