// mkfuzzseeds DISC OUT: writes seed inputs for the fuzz targets into OUT/<target>/, one file a seed,
// from the files of a built sample disc (pictures, fonts, streams, sound banks, scenes, effect
// scripts, small packs, the name dictionary), from the engine file writers (clumps, worlds,
// animations), from sample clumps instanced by the engine and written with their native geometry,
// and as VIF1 batches for the VU1 programs. A fuzz target run with its seed folder as a
// second corpus starts from inputs it accepts, so it reaches past the first header check at once:
//   fuzz_rw_world corpus/ OUT/rw_world/
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/rpgeometry.h"
#include "engine/core/rwstream.h"
#include "engine/plugins/rtanim.h"
#include "engine/ps2/matputil.h"
#include "fileio/fileio.h"
#include "platform/vif/vif.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/dmorphsample.h"
#include "rwwrite/figure.h"
#include "rwwrite/samples.h"
#include "texdict/samples.h"
#include "view/view.h"
#include "view/viewanim.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

bool g_failed = false;
bool g_cannotWrite = false;  // a seed could not be written
int g_written = 0;

// Once a seed could not be written no more are tried: the first failure is the one reported.
void put(const fs::path& out, const std::string& target, const std::string& name, const Bytes& bytes) {
  if (g_cannotWrite) return;
  std::error_code ec;
  fs::create_directories(out / target, ec);
  if (ec || !fileio::write((out / target / name).string(), bytes)) {
    std::fprintf(stderr, "mkfuzzseeds: cannot write %s\n", (out / target / name).c_str());
    g_failed = g_cannotWrite = true;
    return;
  }
  ++g_written;
}

bool read(const fs::path& p, Bytes* out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A disc file's seed name: its path below the disc with the separators replaced.
std::string seed_name(const fs::path& rel) {
  std::string s = rel.generic_string();
  std::replace(s.begin(), s.end(), '/', '_');
  return s;
}

// Disc files that a target reads two at a time, as one input: the first file's length in two bytes,
// the first file, the second (of the same folder and name). Inputs longer than the target takes are
// left out.
struct TwoFiles {
  const char* target;
  const char* first;
  const char* second;
  size_t most;
};
constexpr TwoFiles kTwoFiles[] = {
    {"sound_bank", ".HD", ".BD", SIZE_MAX},      // a sound bank's header and body
    {"adv_scene", ".MTX", ".QZF", 1u << 20},     // a scene's message text and branch file
    {"eff_script", ".ESF", ".QZE", 1u << 13}};  // an effect script's label index and text

// The target a disc file seeds, or none (empty): disc files are taken as they are, by extension,
// the name dictionary being a .BIN of its own, not a pack; files read two at a time (kTwoFiles) are
// not taken here.
std::string target_of(const fs::path& rel) {
  static const std::map<std::string, std::string> by_ext = {
      {".TMX", "tmx_reader"}, {".ADX", "adx_stream"}, {".FNT", "font_file"}, {".TXD", "rw_texture"},
      {".BIN", "pack"}};
  if (upper(rel.filename().string()) == "NAMEDIC.BIN") return "name_dic";
  const auto t = by_ext.find(upper(rel.extension().string()));
  return t == by_ext.end() ? std::string() : t->second;
}

// The engine's chunks that hold chunks, which the walk for seeds goes into.
bool holds_chunks(uint32_t id) {
  switch (id) {
    case rwID_EXTENSION: case rwID_TEXTURE: case rwID_MATERIAL: case rwID_MATLIST: case rwID_ATOMICSECT:
    case rwID_PLANESECT: case rwID_WORLD: case rwID_FRAMELIST: case rwID_GEOMETRY: case rwID_CLUMP:
    case rwID_LIGHT: case rwID_ATOMIC: case rwID_TEXDICTIONARY: case rwID_GEOMETRYLIST:
      return true;
    default:
      return false;
  }
}
// The chunks whose bodies a target reads, some after a first byte of the target's own (a switch it
// reads).
struct BodyTarget {
  uint32_t id;
  const char* target;
  int first;  // the byte put before the body, or -1
};
constexpr BodyTarget kBodyTargets[] = {
    {rwID_GEOMETRY, "rw_geometry", -1},       {rwID_LIGHT, "rw_light", -1},
    {rwID_MATLIST, "rw_matlist", -1},         {rwID_FRAMELIST, "rw_framelist", 0},
    {rwID_BINMESHPLUGIN, "rw_mesh", 0},       {rwID_TEXTURENATIVE, "rw_native_texture", -1},
    {rwID_ANIMANIMATION, "rw_anim_plugins", 0}, {rwID_CLUMP, "rw_anim_plugins", 3}};

uint32_t get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The seeds of the chunks in [at, end) of a file and of those they hold, named after the file, the
// target's chunk's place in it and its id. A chunk whose size overruns what holds it ends the walk
// at that level.
void chunk_seeds(const fs::path& out, const std::string& name, const Bytes& b, size_t at, size_t end, int depth) {
  while (end - at >= 12) {
    const uint32_t id = get32(b, at), size = get32(b, at + 4);
    if (size > end - at - 12) return;
    const size_t body = at + 12;
    for (const BodyTarget& t : kBodyTargets) {
      if (t.id != id) continue;
      Bytes seed;
      if (t.first >= 0) seed.push_back(uint8_t(t.first));
      seed.insert(seed.end(), b.begin() + std::ptrdiff_t(body), b.begin() + std::ptrdiff_t(body + size));
      char tag[32];
      std::snprintf(tag, sizeof tag, "_%zu_%X", at, unsigned(id));
      put(out, t.target, name + tag, seed);
    }
    if (depth < 16 && holds_chunks(id)) chunk_seeds(out, name, b, body, body + size, depth + 1);
    at = body + size;
  }
}

// Seeds of the VU1 program target: a program's choice and how it is run (the target's first two
// bytes), then a VIF1 stream that unpacks a batch of `n` vertices of `q` quadwords each at 0, sets
// ITOP and starts the program: a fan of vertices in front of the camera, each cluster as the 3D
// programs read it (position, coordinates, colour, normal, then the skin weights).
Bytes vu1_seed(uint8_t program, uint8_t how, uint32_t n, uint32_t q) {
  std::vector<uint32_t> w = {vif_code(VIF_STCYCL, 0, 0x0404), vif_code(VIF_BASE_CMD, 0, 0),
                             vif_code(VIF_OFFSET, 0, 0x200), vif_code(VIF_ITOP_CMD, 0, n)};
  auto f = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
  };
  w.push_back(vif_code(VIF_STCYCL, 0, 0x0101));
  w.push_back(vif_unpack(3, 0, n * q, 0));
  for (uint32_t i = 0; i < n; ++i) {
    const float x = float(i % 4) - 1.5f, y = float(i / 4) - 1.0f;
    const uint32_t quads[5][4] = {{f(x), f(y), f(float(i % 3)), f(1.0f)},
                                  {f(float(i % 2)), f(float(i % 5) / 4), 0, 0},
                                  {40 * i & 0xFF, 255 - (30 * i & 0xFF), 128, 200},
                                  {0, 0, uint32_t(-127), 0},
                                  {f(1.0f), 0, 0, 0}};
    for (uint32_t k = 0; k < q; ++k) w.insert(w.end(), quads[k < 5 ? k : 4], quads[k < 5 ? k : 4] + 4);
  }
  w.push_back(vif_code(VIF_MSCAL, 0, 0));
  Bytes b = {program, how};
  const auto* p = reinterpret_cast<const uint8_t*>(w.data());
  b.insert(b.end(), p, p + w.size() * 4);
  return b;
}

// The frame target's seed of a one-geometry clump drawn once by the device's pipes (with the
// animation plugins and their pipes, as the target has them) and written back pre-instanced: the
// geometry's format says native, it keeps no vertex arrays, and its extension is the one the
// engine's stream writer gives it then (the meshes without their indices, each mesh's DMA chain as
// the pipe built it, the skin in its native form). Empty, with the reason in `why`, when the clump
// cannot be drawn or a mesh got no instance data.
Bytes native_seed(rwwrite::Clump c, std::string* why) {
  if (c.geometries.size() != 1) {
    *why = "not one geometry";
    return {};
  }
  view::Options o;
  o.bytes = rwwrite::clumpFile(c);
  o.txdBytes = texdict::dictionary(texdict::sampleTextures());
  o.videoMode = 66;
  o.width = 256;
  o.height = 224;
  o.picture = false;
  o.attach = view::attachAnimPlugins;
  RpClump* clump = nullptr;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* k) { clump = k; };
  Bytes ext;
  o.draw = [&](RwCamera*) {
    RpGeometry* g = nullptr;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void* d) {
          *static_cast<RpGeometry**>(d) = a->geometry;
          return a;
        },
        &g);
    const rwPS2AllMeshCache* cache = g ? *rpGeometryMeshCacheWord(g) : nullptr;
    if (!g || !g->mesh || !cache || cache->lengthOfMeshesArray != g->mesh->numMeshes) {
      *why = "no instance data";
      return;
    }
    for (RwUInt32 i = 0; i < cache->lengthOfMeshesArray; ++i)
      if (!cache->meshes[i]) {
        *why = "a mesh without instance data";
        return;
      }
    const RwUInt32 was = g->flags;
    g->flags |= rpGEOMETRYNATIVE;
    const RwInt32 size = _rwPluginRegistryGetSize(&geometryTKList, g);
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
    const bool written = s && _rwPluginRegistryWriteDataChunks(&geometryTKList, s, g);
    RwMemory mem{nullptr, 0};
    if (s) RwStreamClose(s, &mem);
    g->flags = was;
    // The sub-chunks, past the extension's own header.
    if (written && size > 0 && mem.length == 12 + RwUInt32(size)) ext.assign(mem.start + 12, mem.start + mem.length);
    if (mem.start) RwFree(mem.start);
    if (ext.empty()) *why = "the geometry's extension was not written";
  };
  const view::Result r = view::render(o);
  if (!r.error.empty()) *why = r.error;
  if (!r.error.empty() || ext.empty()) return {};
  rwwrite::Geometry& g = c.geometries[0];
  g.format |= rpGEOMETRYNATIVE;
  for (rwwrite::MorphTarget& mt : g.morphTargets) mt.positions.clear(), mt.normals.clear();
  g.storeMeshes = false;
  g.ext = ext;
  const Bytes file = rwwrite::clumpFile(c);
  Bytes seed = {0x02};
  seed.insert(seed.end(), file.begin() + 12, file.end());
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkfuzzseeds DISC OUT\n");
    return 2;
  }
  const fs::path disc = argv[1], out = argv[2];
  std::error_code ec;
  if (!fs::is_directory(disc, ec)) {
    std::fprintf(stderr, "mkfuzzseeds: %s: not a folder\n", argv[1]);
    return 1;
  }

  constexpr uintmax_t kMaxPack = 128 * 1024;  // packs only when small, so that runs stay quick
  // The files read two at a time, by kTwoFiles entry, first or second, and path without extension.
  std::map<std::string, Bytes> two[std::size(kTwoFiles)][2];
  for (fs::recursive_directory_iterator it(disc, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;  // a file that cannot be looked at is left out; only the walk's errors stop it
    if (!it->is_regular_file(fe)) continue;
    const fs::path rel = it->path().lexically_relative(disc);
    const std::string ext = upper(rel.extension().string());
    const TwoFiles* pair = nullptr;
    for (const TwoFiles& t : kTwoFiles)
      if (ext == t.first || ext == t.second) pair = &t;
    const std::string target = pair ? pair->target : target_of(rel);
    if (target.empty() || (target == "pack" && (it->file_size(fe) > kMaxPack || fe))) continue;
    Bytes b;
    if (!read(it->path(), &b)) {
      std::fprintf(stderr, "mkfuzzseeds: cannot read %s\n", it->path().c_str());
      g_failed = true;
      continue;
    }
    if (target == "rw_texture") chunk_seeds(out, seed_name(rel), b, 0, b.size(), 0);
    if (pair)
      two[pair - kTwoFiles][ext == pair->second][(rel.parent_path() / rel.stem()).generic_string()] = std::move(b);
    else
      put(out, target, seed_name(rel), b);
  }
  if (ec) {
    std::fprintf(stderr, "mkfuzzseeds: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  for (size_t i = 0; i < std::size(kTwoFiles); ++i)
    for (const auto& [key, first] : two[i][0]) {
      const TwoFiles& t = kTwoFiles[i];
      const auto s = two[i][1].find(key);
      if (s == two[i][1].end() || first.size() > 0xFFFF || 2 + first.size() + s->second.size() > t.most) continue;
      Bytes b = {uint8_t(first.size()), uint8_t(first.size() >> 8)};
      b.insert(b.end(), first.begin(), first.end());
      b.insert(b.end(), s->second.begin(), s->second.end());
      put(out, t.target, seed_name(key), b);
    }

  // The engine's files: whole files for the chunk walker; clump and world chunk bodies (past their
  // 12-byte chunk header) for their readers; the bodies of the chunks inside them for the readers of
  // those (kBodyTargets).
  for (const auto& m : rwwrite::sampleMembers()) {
    chunk_seeds(out, m.name, m.data, 0, m.data.size(), 0);
    const std::string ext = upper(fs::path(m.name).extension().string());
    put(out, "rw_chunks", m.name, m.data);
    const Bytes body(m.data.begin() + std::min<size_t>(12, m.data.size()), m.data.end());
    if (ext == ".DFF") put(out, "rw_clump", m.name, body);
    if (ext == ".BSP") put(out, "rw_world", m.name, body);
    // The frame target's first byte: a world or a clump, drawn with the sample textures.
    if (ext == ".DFF" || ext == ".BSP") {
      Bytes seed = {uint8_t(ext == ".BSP" ? 0x03 : 0x02)};
      seed.insert(seed.end(), body.begin(), body.end());
      put(out, "rw_render", m.name, seed);
    }
  }
  // The delta-morph sample, which the frame target draws through the delta-morph pipes.
  {
    const Bytes sheet = rwwrite::clumpFile(rwwrite::dmorphSheet());
    Bytes seed = {0x02};
    seed.insert(seed.end(), sheet.begin() + std::min<size_t>(12, sheet.size()), sheet.end());
    put(out, "rw_render", "SHEET.DFF", seed);
  }
  // Pre-instanced clumps of the generic, skin and material-effect pipes: the chains that the file
  // gives go to DMA as they stand. The delta-morph pipe's instance data is a block of its own, not a
  // chain, and a file carries none of it (the delta-morph target has its own seed above).
  {
    rwwrite::Clump fx = rwwrite::samplePyramid();
    {
      rwwrite::MatFXSlot env;
      env.type = 2;
      env.coefficient = 0.7f;
      env.texture.name = "smp32";
      rwwrite::ChunkWriter w;
      rwwrite::matfxMaterialExtension(w, 2, {env, rwwrite::MatFXSlot{}});
      fx.geometries[0].materials[0].ext = w.bytes();
      rwwrite::ChunkWriter a;
      rwwrite::matfxObjectExtension(a);
      fx.atomics[0].ext = a.bytes();
    }
    const std::pair<const char*, rwwrite::Clump> kNative[] = {{"NATIVE_CUBE.DFF", rwwrite::sampleCube()},
                                                             {"NATIVE_PYRAMID.DFF", rwwrite::samplePyramid()},
                                                             {"NATIVE_FIGURE.DFF", rwwrite::figureClump()},
                                                             {"NATIVE_MATFX.DFF", fx}};
    for (const auto& [name, clump] : kNative) {
      std::string why;
      const Bytes seed = native_seed(clump, &why);
      if (seed.empty()) {
        std::fprintf(stderr, "mkfuzzseeds: %s: %s\n", name, why.c_str());
        g_failed = true;
        continue;
      }
      put(out, "rw_render", name, seed);
    }
  }
  // The VU1 program target: a batch for each family of programs, lists and strips, in the
  // vertex paths of every width, drawn by the GS and dropped, from the FIFO and through DMA.
  {
    struct Vu1Seed {
      const char* name;
      uint8_t program, how;
      uint32_t n, q;
    };
    constexpr Vu1Seed kVu1Seeds[] = {
        {"generic", 0, 0x04, 24, 4}, {"generic_cull_iso", 3, 0x01, 9, 4}, {"lines", 4, 0x02, 8, 4},
        {"skin", 6, 0x0C, 12, 5},    {"dmorph", 12, 0x00, 12, 4},        {"uva", 16, 0x03, 12, 4},
        {"emb", 20, 0x08, 12, 4},    {"dup", 32, 0x04, 12, 4},           {"clone", 41, 0x00, 6, 4},
        {"mtc", 47, 0x00, 12, 4},    {"im2d_lines", 50, 0x04, 8, 4},     {"im2d_tris", 51, 0x0C, 9, 4}};
    for (const Vu1Seed& s : kVu1Seeds) put(out, "vu1_programs", s.name, vu1_seed(s.program, s.how, s.n, s.q));
  }
  std::printf("mkfuzzseeds: %d seeds in %s\n", g_written, argv[2]);
  return g_failed ? 1 : 0;
}
