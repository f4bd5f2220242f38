// Mesh extension bodies: read against a material list, written back and compared.
#include <cstring>

#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  if (size < 1) return 0;
  static RpMaterialList mats;
  static bool made = false;
  if (!made) {
    made = true;
    _rpMaterialListInitialize(&mats);
    for (int i = 0; i < 4; ++i) {
      RpMaterial* m = RpMaterialCreate();
      _rpMaterialListAppendMaterial(&mats, m);
      // The list holds its own reference, so dropping the creating one leaves the material alive
      // for later inputs.
      RpMaterialDestroy(m);
    }
  }
  RpMeshOwnerInfo owner{.type = 8, .formatFlags = (data[0] & 1) ? rpGEOMETRYNATIVE : 0u};
  RwFuzzStream f(data + 1, size - 1);
  RpMeshHeader* h = _rpMeshRead(f.s, &owner, &mats);
  if (h) {
    // The position is noted right after the read, as the number of bytes the meshes took from the
    // input.
    RwUInt32 consumed = f.s->Type.memory.position;
    RwStream* w = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
    bool ok = _rpMeshWrite(h, &owner, w, &mats) != nullptr;
    RwMemory out{nullptr, 0};
    // Closing the write stream hands its buffer to the caller, who frees it below.
    RwStreamClose(w, &out);
    if (ok && RwInt32(out.length) != _rpMeshSize(h, &owner)) __builtin_trap();
    // A mesh header that was accepted must write back to exactly as many bytes as it was read
    // from.
    if (ok && out.length != consumed) __builtin_trap();
    if (out.start) RwFree(out.start);
    _rpMeshDestroy(h);
  }
  rwFuzzClearError();
  return 0;
}
