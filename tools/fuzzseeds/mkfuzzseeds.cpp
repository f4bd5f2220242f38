// mkfuzzseeds DISC OUT: writes seed inputs for the fuzz targets into OUT/<target>/, one file a seed,
// from the files of a built sample disc (pictures, fonts, streams, sound banks, scenes, effect
// scripts, small packs, the name dictionary), from the engine file writers (clumps, worlds,
// animations), from sample clumps instanced by the engine and written with their native geometry,
// and as VIF1 batches for the VU1 programs; save records and a memory card of the game's saves, the
// mini-game's files patched, the disc's message texts, pad scripts, GS register streams and DMA chains
// recorded from a sample frame, plugin sub-chunks from their writers and texture images from the
// sample pictures. A fuzz target run with its seed folder as a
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

#include "core/h_memcrd.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rwstream.h"
#include "engine/plugins/rtanim.h"
#include "engine/ps2/matputil.h"
#include "fileio/fileio.h"
#include "minigame/rf_sample.h"
#include "platform/dma/dma.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"
#include "platform/vif/vif.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/collwrite.h"
#include "rwwrite/dmorphsample.h"
#include "rwwrite/dngobjects.h"
#include "rwwrite/figure.h"
#include "rwwrite/prtsamples.h"
#include "rwwrite/pvswrite.h"
#include "rwwrite/samples.h"
#include "rwwrite/splwrite.h"
#include "rwwrite/usrdatwrite.h"
#include "state/h_gmseq.h"
#include "state/h_memcrd_draw.h"
#include "state/vost_dat.h"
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

// A headless frame of clump c with the sample textures, in the smallest video mode, its picture
// left unread.
view::Options small_frame(const rwwrite::Clump& c) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(c);
  o.txdBytes = texdict::dictionary(texdict::sampleTextures());
  o.videoMode = 66;
  o.width = 256;
  o.height = 224;
  o.picture = false;
  return o;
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
  view::Options o = small_frame(c);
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

void put16le(Bytes& b, size_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// Save records as the game writes them: a new game's, and one well into a game (a later day, flags,
// a feeling, a name and the mode it was saved in). The store is left as a new game's.
std::vector<std::pair<std::string, Bytes>> save_records() {
  std::vector<std::pair<std::string, Bytes>> out;
  Init_StBuff();
  const u16 mode = H_EXEC_GAME_MODE;
  Bytes rec(H_SaveRecordSize());
  H_EXEC_GAME_MODE = GM_TITLE;
  H_MakeSaveRecord(rec.data());
  out.emplace_back("new_game", rec);
  GeneralGameData* g = GetGeneralGameDataPtr();
  g->day = 12;
  g->daypart = 2;
  g->month = 5;
  g->mday = 19;
  SetGameFlag(842, "mkfuzzseeds", 0);
  SetGameFlag(100, "mkfuzzseeds", 0);
  St_SetEtcCharKanjo(0x8001, 0, 60);
  std::strcpy(StBuff.pc_status.firstName, "さくら"_sj);
  H_EXEC_GAME_MODE = GM_MY_ROOM;
  H_MakeSaveRecord(rec.data());
  out.emplace_back("day12_room", rec);
  Init_StBuff();
  H_EXEC_GAME_MODE = mode;
  return out;
}

// The card target's entries: kind, name length, name, 16-bit size, data. The save directory's files
// (kind 3) go by their number, which is the name's length.
void card_entry(Bytes& b, int kind, const std::string& name, const Bytes& data) {
  b.push_back(uint8_t(kind));
  b.push_back(uint8_t(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  put16le(b, data.size());
  b.insert(b.end(), data.begin(), data.end());
}
void card_seeds(const fs::path& out, const std::vector<std::pair<std::string, Bytes>>& records) {
  Bytes icon_sys(MEMCRD_ICON_SYS_SIZE);
  H_MakeIconSysMemCard(icon_sys.data());
  // The save icon as the disc's TEST/WEXLIN/ICON.BIN holds it, from the file its pack is made of.
  const fs::path icon_file = fs::path(VOST_SOURCE_DIR) / "tools/disc/data/test/save_icon.ico";
  Bytes icon;
  if (!read(icon_file, &icon) || icon.empty() || icon.size() > 0xFFFF) {
    std::fprintf(stderr, "mkfuzzseeds: %s: no save icon\n", icon_file.c_str());
    g_failed = true;
    return;
  }
  if (records[0].second.size() > 0xFFFF) {
    std::fprintf(stderr, "mkfuzzseeds: a save record does not fit a card entry\n");
    g_failed = true;
    return;
  }
  // The number's file name cut to its number of bytes.
  auto numbered = [](s32 num) { return fs::path(H_MemCardFileName(num)).filename().string().substr(0, size_t(num)); };
  Bytes saved;  // the game's save directory: icon.sys, the icon, a record in the first two slots
  card_entry(saved, 3, numbered(0), icon_sys);
  card_entry(saved, 3, numbered(1), icon);
  card_entry(saved, 3, numbered(2), records[0].second);
  card_entry(saved, 3, numbered(3), records[1].second);
  put(out, "mc_card", "saves", saved);
  // The same beside the test menu's save folder (its icon files) and a file in the root.
  Bytes laid = saved;
  card_entry(laid, 1, "DEZIDU-99999Save", {});
  card_entry(laid, 2, "icon.sys", icon_sys);
  card_entry(laid, 2, "test.ico", icon);
  card_entry(laid, 0, "README", Bytes(records[0].second.begin(), records[0].second.begin() + 64));
  put(out, "mc_card", "saves_and_folder", laid);
}

// The mini-game target's input: a byte of cut files, a 16-bit length for each, then patches (file,
// 16-bit offset, length, bytes).
void rf_seeds(const fs::path& out) {
  put(out, "rf_install", "sample", Bytes{0});
  // Every file cut to the length it has.
  const Bytes files[5] = {rf_sample::enm(), rf_sample::itm(), rf_sample::map(), rf_sample::eve(), rf_sample::wrd()};
  Bytes whole = {0x1F};
  for (const Bytes& f : files) put16le(whole, f.size());
  put(out, "rf_install", "cut_to_size", whole);
  // The first event record replaced by each kind of event the sample holds, so that the kind is met
  // where the player starts.
  const Bytes& eve = files[3];
  bool seen[256] = {};
  for (size_t e = 1; e < 100; ++e) {
    const size_t at = 8 + 138 * e;
    const uint8_t kind = eve[at + 56];
    if (kind == 0 || seen[kind]) continue;
    seen[kind] = true;
    Bytes b = {0, 3};
    put16le(b, 8);
    b.push_back(138);
    b.insert(b.end(), eve.begin() + std::ptrdiff_t(at), eve.begin() + std::ptrdiff_t(at + 138));
    put(out, "rf_install", "event_kind_" + std::to_string(kind), b);
  }
}

// The text target's input: a font, the room for codes, then a text: the disc's scene texts cut into
// pages (at each single-byte page end), as the scenes hand them to the converter.
void text_seeds(const fs::path& out, const std::string& name, const Bytes& mtx, int* count) {
  Bytes page;
  for (size_t i = 0; i < mtx.size() && *count < 48; ++i) {
    const uint8_t c = mtx[i];
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    page.push_back(c);
    if (lead && i + 1 < mtx.size()) {
      page.push_back(mtx[++i]);
      continue;
    }
    if (c != 'c' && c != 0 && i + 1 < mtx.size()) continue;
    if (c == 0) page.pop_back();
    if (page.size() > 2 && page.size() < 600) {
      // The font and the room for codes, then the page.
      Bytes seed(page.size() + 2);
      seed[0] = uint8_t(*count % 8);
      seed[1] = 0xFF;
      std::copy(page.begin(), page.end(), seed.begin() + 2);
      put(out, "text_codes", name + "_" + std::to_string(*count), seed);
      ++*count;
    }
    page.clear();
  }
}

// Pad scripts: the examples of the source tree, and one of every form of line.
void pad_seeds(const fs::path& out) {
  for (const char* rel : {"tests/state/poweron.pad", "tests/adventure/morning.pad"}) {
    Bytes b;
    if (!read(fs::path(VOST_SOURCE_DIR) / rel, &b)) {
      std::fprintf(stderr, "mkfuzzseeds: cannot read %s/%s\n", VOST_SOURCE_DIR, rel);
      g_failed = true;
      continue;
    }
    put(out, "pad_script", fs::path(rel).filename().string(), b);
  }
  static const char* const kButtons[] = {"L2",  "R2",  "L1",  "R1",    "TRIANGLE", "CIRCLE", "CROSS", "SQUARE",
                                         "SELECT", "L3", "R3", "START", "UP",       "RIGHT",  "DOWN",  "LEFT"};
  std::string s = "# every button, both ports, the sticks and a pad pulled out\n0 -\n";
  unsigned frame = 10;
  for (const char* b : kButtons) {
    s += std::to_string(frame) + " " + b + "\n";
    s += std::to_string(frame + 2) + " port=1 " + b + " CIRCLE lx=" + std::to_string(frame % 256) + "\n";
    frame += 4;
  }
  s += std::to_string(frame) + " - lx=0 ly=255 rx=17 ry=128\n\n";
  s += std::to_string(frame + 1) + " port=1 unplugged\n";
  s += std::to_string(frame + 9) + " port=1 -  # plugged back in\n";
  put(out, "pad_script", "every_form.pad", Bytes(s.begin(), s.end()));
}

// The DMA target's block, the second half of which its fourth mode sends to the GIF.
constexpr size_t kStreamBlock = size_t(1) << 16, kFuzzHalf = kStreamBlock / 2;

// What the GIF hands the GS while a sample clump is drawn, as the GS target and the DMA target replay it.
struct GsOp {
  enum Kind { kReg, kImage, kPriv } kind;
  u32 reg;
  u64 value;
  std::vector<u64> image;
};
std::vector<GsOp>* g_trace = nullptr;
void rec_reg(u32 reg, u64 v) {
  g_trace->push_back({GsOp::kReg, reg, v, {}});
  gs_write_reg(reg, v);
}
void rec_image(const u64* d, u32 n) {
  g_trace->push_back({GsOp::kImage, 0, 0, std::vector<u64>(d, d + n)});
  gs_write_image(d, n);
}
void rec_priv(u32 addr, u64 v) {
  g_trace->push_back({GsOp::kPriv, addr, v, {}});
  gs_priv_write(addr, v);
}
const GifSink kRecorder = {rec_reg, rec_image, gs_read_image, gs_priv_read, rec_priv, gs_reset};

std::vector<GsOp> gs_trace(const rwwrite::Clump& c, std::string* why) {
  std::vector<GsOp> trace;
  view::Options o = small_frame(c);
  o.scene = [&](RpWorld*, RwCamera*, RpClump*) {
    g_trace = &trace;
    gif_set_sink(&kRecorder);
  };
  const view::Result r = view::render(o);
  gif_set_sink(nullptr);
  g_trace = nullptr;
  if (!r.error.empty()) *why = r.error;
  else if (trace.empty()) *why = "nothing reached the GS";
  return trace;
}

// The GS target's input over trace[b, e): a register op and its value; images in pieces of an odd
// number of doublewords (up to 15) with room for 16; privileged writes with their register's number.
Bytes gs_seed(const std::vector<GsOp>& trace, size_t b, size_t e) {
  Bytes s;
  auto put64 = [&](u64 v) {
    for (int i = 0; i < 8; ++i) s.push_back(uint8_t(v >> (8 * i)));
  };
  for (size_t i = b; i < e; ++i) {
    const GsOp& op = trace[i];
    if (op.kind == GsOp::kReg) {
      s.push_back(uint8_t(op.reg & 0x7F));
      put64(op.value);
    } else if (op.kind == GsOp::kPriv) {
      if (op.reg < GS_PMODE || op.reg > GS_BGCOLOR) continue;
      s.push_back(0xFC);
      s.push_back(uint8_t((op.reg - GS_PMODE) / 0x10));
      put64(op.value);
    } else {
      for (size_t at = 0; at < op.image.size();) {
        size_t n = std::min<size_t>(15, op.image.size() - at);
        if (n % 2 == 0) --n;
        s.push_back(uint8_t(0xF0 | (n - 1) / 2));
        for (size_t k = 0; k < 16; ++k) put64(k < n ? op.image[at + k] : 0);
        at += n;
      }
    }
  }
  return s;
}

// GIF packets of trace[b, e): register writes as A+D lists, images as image packets.
std::vector<u64> gif_packets(const std::vector<GsOp>& trace, size_t b, size_t e) {
  std::vector<u64> q;  // two doublewords a quadword
  auto tag = [&](u64 nloop, u64 flg, u64 nreg, u64 regs, bool eop) {
    q.push_back(nloop | u64(eop) << 15 | flg << 58 | nreg << 60);
    q.push_back(regs);
  };
  for (size_t i = b; i < e;) {
    if (trace[i].kind == GsOp::kImage) {
      std::vector<u64> img = trace[i].image;
      if (img.size() % 2) img.push_back(0);
      tag(img.size() / 2, 2, 0, 0, i + 1 == e);
      q.insert(q.end(), img.begin(), img.end());
      ++i;
      continue;
    }
    size_t n = 0;
    while (i + n < e && trace[i + n].kind == GsOp::kReg && n < 0x7FFF) ++n;
    if (n == 0) {  // a privileged write: not the GIF's
      ++i;
      continue;
    }
    tag(n, 0, 1, 0xE, i + n == e);
    for (size_t k = 0; k < n; ++k) q.push_back(trace[i + k].value), q.push_back(trace[i + k].reg);
    i += n;
  }
  return q;
}

// The DMA target's input: a mode byte, then its block.
Bytes stream_seed(uint8_t mode, const std::vector<uint32_t>& words) {
  Bytes b = {mode};
  const auto* p = reinterpret_cast<const uint8_t*>(words.data());
  b.insert(b.end(), p, p + words.size() * 4);
  return b;
}
void push64(std::vector<uint32_t>& w, u64 v) {
  w.push_back(uint32_t(v));
  w.push_back(uint32_t(v >> 32));
}
// A chain of one CNT tag over `qw` (two doublewords a quadword) and an END tag; the tags' upper
// halves are zero, VIF NOPs where the channel sends them on.
std::vector<uint32_t> chain(const std::vector<u64>& qw) {
  std::vector<uint32_t> w;
  push64(w, dma_tag(DMA_TAG_CNT, u32(qw.size() / 2), 0));
  push64(w, 0);
  for (u64 v : qw) push64(w, v);
  push64(w, dma_tag(DMA_TAG_END, 0, 0));
  push64(w, 0);
  return w;
}
// VIF1 codes sending GIF packets through DIRECT.
std::vector<u64> vif_direct(const std::vector<u64>& gif) {
  std::vector<uint32_t> w = {0, 0, 0, vif_code(VIF_DIRECT, 0, u32(gif.size() / 2))};
  for (u64 v : gif) push64(w, v);
  std::vector<u64> q;
  for (size_t i = 0; i < w.size(); i += 2) q.push_back(u64(w[i]) | u64(w[i + 1]) << 32);
  return q;
}

void gs_and_stream_seeds(const fs::path& out) {
  const std::pair<const char*, rwwrite::Clump> kClumps[] = {
      {"pyramid", rwwrite::samplePyramid()}, {"cube", rwwrite::sampleCube()}, {"figure", rwwrite::figureClump()}};
  for (const auto& [name, clump] : kClumps) {
    std::string why;
    const std::vector<GsOp> trace = gs_trace(clump, &why);
    if (!why.empty()) {
      std::fprintf(stderr, "mkfuzzseeds: GS trace of %s: %s\n", name, why.c_str());
      g_failed = true;
      continue;
    }
    // Windows of the trace of at most 200 ops each (the GS target runs 256 an input), at most 8.
    constexpr size_t kWindow = 200;
    const size_t windows = (trace.size() + kWindow - 1) / kWindow, step = windows > 8 ? windows / 8 : 1;
    for (size_t w = 0, n = 0; w < windows && n < 8; w += step, ++n) {
      const size_t b = w * kWindow, e = std::min(trace.size(), b + kWindow);
      const std::string tag = std::string(name) + "_" + std::to_string(w);
      put(out, "gs_stream", tag, gs_seed(trace, b, e));
      // The DMA target's modes: a VIF1 chain, a GIF chain, VIF codes fed as they are, both chains.
      const std::vector<u64> gif = gif_packets(trace, b, e), vif = vif_direct(gif);
      if (vif.size() * 8 + 64 > kFuzzHalf) continue;
      put(out, "gfx_streams", "vif_chain_" + tag, stream_seed(0x80, chain(vif)));
      put(out, "gfx_streams", "gif_chain_" + tag, stream_seed(0x81, chain(gif)));
      std::vector<uint32_t> direct;
      for (u64 v : vif) push64(direct, v);
      put(out, "gfx_streams", "vif_fifo_" + tag, stream_seed(0x82, direct));
      std::vector<uint32_t> both = chain(vif);
      both.resize(kFuzzHalf / 4, 0);
      const std::vector<uint32_t> g = chain(gif);
      both.insert(both.end(), g.begin(), g.end());
      put(out, "gfx_streams", "both_" + tag, stream_seed(0x83, both));
    }
  }
}

// The plugin target's input: a first byte choosing where the rest goes, then a plugin sub-chunk's
// payload, a spline chunk's or a whole geometry or world chunk body.
// The particle target: a selector byte and an argument byte, then a particle extension's body, one
// emitter record, a table or class body, or the callback data behind the target's fixed record heads.
Bytes particle_seed(uint8_t sel, uint8_t arg, const Bytes& body, size_t skip = 0) {
  Bytes b = {sel, arg};
  b.insert(b.end(), body.begin() + std::min(skip, body.size()), body.end());
  return b;
}
void particle_seeds(const fs::path& out) {
  for (const prtsamples::Sample& s : prtsamples::samples()) {
    const std::string name = s.name;
    const Bytes ext = s.clump.atomics[0].ext;
    put(out, "rw_particles", name + "_extension", particle_seed(0, 0, ext, 12));
    put(out, "rw_particles", name + "_records", particle_seed(1, 0, ext, 16));
  }
  rwwrite::PrtEmitter fire = prtsamples::fire();
  for (const auto& [tag, table] : {std::pair{"emitter", fire.emtTable}, std::pair{"particle", fire.prtTable}}) {
    rwwrite::ChunkWriter w;
    rwwrite::prtTableChunk(w, table);
    put(out, "rw_particles", std::string("table_") + tag, particle_seed(2, 1, w.bytes(), 12));
  }
  {
    rwwrite::ChunkWriter w;
    w.i32(0x77).i32(rwwrite::prtTableId({{0, 40}, {1, 172}, {6, 52}}));
    put(out, "rw_particles", "class", particle_seed(3, 1, w.bytes()));
  }
  // The standard data behind the target's table of every standard block.
  rwwrite::PrtEmitter all = fire;
  all.emtTable = rwwrite::prtEmitterTable({0, 1, 2, 3, 8, 5, 4, 6});
  all.eClassId = 0x40;
  {
    rwwrite::ChunkWriter w;
    rwwrite::prtCallbackData(w, all, 3);
    put(out, "rw_particles", "standard_data", particle_seed(4, 0, w.bytes()));
  }
  // Each feature behind its class, with the blocks the target's tables give it.
  const int32_t classes[] = {0x20000, 0x30000, 0x10000, 0x100, 0x1600, 0x800};
  for (int which = 0; which < 6; ++which) {
    rwwrite::PrtEmitter e = fire;
    e.emtTable = rwwrite::prtEmitterTable({0, 1, 2, 3, 5, 6});
    e.eClassId = classes[which];
    e.standard.texture.clear();
    for (int k = 0; k < 4; ++k) e.pointList.points.push_back({float(k), 0, 0});
    e.emtTable.props.push_back({0x1000002, 0});
    e.emtTable.props.push_back({0x1000003, 0});
    e.emtTable.props.push_back({0x1000005, 0});
    e.emtTable.props.push_back({0x1000004, 0});
    e.colourKeys.assign(3, std::vector<float>(10, 0.5f));
    e.texKeys.assign(3, std::vector<float>(10, 0.25f));
    e.sizeKeys.assign(3, std::vector<float>(6, 0.75f));
    e.texSteps.assign(4, std::vector<float>(10, 0.5f));
    rwwrite::ChunkWriter w;
    rwwrite::prtCallbackData(w, e, 3);
    put(out, "rw_particles", "feature_" + std::to_string(which), particle_seed(5, uint8_t(which), w.bytes()));
  }
}

Bytes plugin_seed(uint8_t sel, const Bytes& chunk) {
  Bytes b = {sel};
  b.insert(b.end(), chunk.begin() + std::min<size_t>(12, chunk.size()), chunk.end());
  return b;
}
void plugin_seeds(const fs::path& out) {
  // The target's own geometry: twelve triangles over a 4 x 4 grid.
  std::vector<float> pos;
  std::vector<rwwrite::Triangle> tris;
  for (int i = 0; i < 16; ++i) pos.insert(pos.end(), {float(i % 4), float(i / 4), float((i * 5) % 3)});
  for (uint16_t k = 0; k < 12; ++k) {
    const uint16_t a = uint16_t(k % 11);
    tris.push_back({a, uint16_t(a + 1), uint16_t(a + 4), 0});
  }
  const rwwrite::CollTree tree = rwwrite::buildCollTree(pos, tris, 2);
  rwwrite::ChunkWriter old;
  rwwrite::collisionDataOld(old, tree);
  const std::vector<rwwrite::UserDataArray> arrays = {
      {.name = "count", .format = 1, .ints = {3, -7, 1 << 30}},
      {.name = "scale", .format = 2, .reals = {0.5f, -2.0f}},
      {.name = "tags", .format = 3, .strings = {"door", std::nullopt, "exit"}}};
  put(out, "rw_plugin_data", "geometry_collision", plugin_seed(0, rwwrite::collisionChunk(tree)));
  put(out, "rw_plugin_data", "geometry_collision_old", plugin_seed(0, old.bytes()));
  put(out, "rw_plugin_data", "geometry_user_data", plugin_seed(1, rwwrite::userDataChunk(arrays)));
  put(out, "rw_plugin_data", "sector_collision", plugin_seed(2, rwwrite::collisionChunk(tree)));
  put(out, "rw_plugin_data", "sector_visibility", plugin_seed(3, rwwrite::pvsSectorChunk(0, {0x03}, 0)));
  put(out, "rw_plugin_data", "world_visibility", plugin_seed(4, rwwrite::pvsWorldChunk(1, 1)));
  for (const pack::Member& m : rwwrite::sampleSplineMembers())
    put(out, "rw_plugin_data", m.name, plugin_seed(5, m.data));
  // Whole bodies: the grid geometry with its tree and user data; a world of four sectors with their
  // trees and visibility maps.
  rwwrite::Geometry g;
  g.numVertices = 16;
  g.morphTargets[0].positions = pos;
  g.triangles = tris;
  {
    rwwrite::ChunkWriter e;
    rwwrite::collisionData(e, tree);
    rwwrite::userData(e, arrays);
    g.ext = e.bytes();
  }
  rwwrite::ChunkWriter gw;
  rwwrite::geometry(gw, g, rwwrite::kVersion);
  put(out, "rw_plugin_data", "geometry_body", plugin_seed(6, gw.bytes()));
  std::vector<float> soup;
  for (size_t t = 0; t < tris.size(); ++t)
    for (uint16_t v : {tris[t].v0, tris[t].v1, tris[t].v2})
      soup.insert(soup.end(), pos.begin() + v * 3, pos.begin() + v * 3 + 3);
  rwwrite::World w = rwwrite::collisionWorld(soup, 2);
  w.ext = rwwrite::pvsWorldChunk(1, 1);
  int32_t id = 0;
  auto mark = [&](auto& self, rwwrite::Sector& s) -> void {
    if (s.left) {
      self(self, *s.left);
      self(self, *s.right);
      return;
    }
    const Bytes pvs = rwwrite::pvsSectorChunk(id++, {0x0F}, 0);
    s.ext.insert(s.ext.end(), pvs.begin(), pvs.end());
  };
  mark(mark, *w.root);
  put(out, "rw_plugin_data", "world_body", plugin_seed(7, rwwrite::worldFile(w)));
}

// The texture image target's input: switches, then for each image read a width and height, a depth
// selector (0: 32, 1: 8, 2: 4), the palette as RGBA and a row of `stride` bytes at a time. The sample
// pictures, with masks and mip levels from the pictures halved.
void image_bytes(Bytes& b, const texdict::Picture& p) {
  b.push_back(uint8_t(p.width));
  b.push_back(uint8_t(p.height));
  b.push_back(p.depth == 32 ? 0 : p.depth == 8 ? 1 : 2);
  auto rgba = [&](uint32_t c) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(c >> (8 * i)));
  };
  if (p.depth != 32)
    for (size_t i = 0; i < (size_t(1) << p.depth); ++i) rgba(i < p.palette.size() ? p.palette[i] : 0);
  const size_t stride = (size_t((p.depth + 7) / 8) * size_t(p.width) + 3) & ~size_t(3);
  for (int y = 0; y < p.height; ++y) {
    const size_t row = b.size();
    for (int x = 0; x < p.width; ++x) {
      const size_t i = size_t(y) * size_t(p.width) + size_t(x);
      if (p.depth == 32) rgba(p.rgba[i]);
      else b.push_back(p.index[i]);
    }
    b.resize(row + stride, 0);
  }
}
texdict::Picture halved(const texdict::Picture& p) {
  texdict::Picture h;
  h.width = std::max(1, p.width / 2);
  h.height = std::max(1, p.height / 2);
  h.depth = p.depth;
  h.palette = p.palette;
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x) {
      const size_t i = size_t(y * 2 % p.height) * size_t(p.width) + size_t(x * 2 % p.width);
      if (p.depth == 32) h.rgba.push_back(p.rgba[i]);
      else h.index.push_back(p.index[i]);
    }
  return h;
}
void texture_image_seeds(const fs::path& out) {
  const std::pair<const char*, texdict::Picture> pictures[] = {{"true_colour", texdict::sampleTrueColour()},
                                                              {"palette8", texdict::samplePalette8()},
                                                              {"palette4", texdict::samplePalette4()}};
  for (const auto& [name, p] : pictures) {
    Bytes plain = {0};
    image_bytes(plain, p);
    put(out, "rw_texture_image", std::string(name), plain);
    // Masked by the 4-bit picture, mipmapped with levels built from level 0.
    Bytes masked = {0x07};
    image_bytes(masked, p);
    image_bytes(masked, texdict::samplePalette4());
    put(out, "rw_texture_image", std::string(name) + "_masked_auto", masked);
    // Mipmapped with each level read: the picture halved down to 1 x 1.
    Bytes levels = {0x01};
    image_bytes(levels, p);
    for (texdict::Picture l = halved(p); ; l = halved(l)) {
      image_bytes(levels, l);
      if (l.width == 1 && l.height == 1) break;
    }
    put(out, "rw_texture_image", std::string(name) + "_levels", levels);
  }
}

}  // namespace

// The dungeon model target's input: the model, its animations _00 and _01 and its UV dictionary, each
// after a 4-byte length, from the sample dungeon models.
void dng_model_seeds(const fs::path& out) {
  std::map<std::string, Bytes> files;
  for (const pack::Member& m : rwwrite::dngObjectMembers()) files[m.name] = m.data;
  for (const pack::Member& m : rwwrite::dngStaticMembers()) files[m.name] = m.data;
  for (const pack::Member& m : rwwrite::dngBreakWallMembers()) files[m.name] = m.data;
  for (const char* model : {"cm104", "cm011", "cm012", "cm014", "dr001", "Wire", "ishi"}) {
    Bytes seed;
    for (const char* part : {".dff", "_00.anm", "_01.anm", "_00.uva"}) {
      const auto it = files.find(std::string(model) + part);
      const Bytes& b = it == files.end() ? Bytes{} : it->second;
      for (int i = 0; i < 4; ++i) seed.push_back(uint8_t(b.size() >> (8 * i)));
      seed.insert(seed.end(), b.begin(), b.end());
    }
    put(out, "dng_models", model, seed);
  }
}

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
  int texts = 0;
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
    if (ext == ".MTX") text_seeds(out, seed_name(rel), b, &texts);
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
  // Seeds built here (once one could not be written, none: they would only say more on stderr).
  if (!g_cannotWrite) {
    const auto records = save_records();
    for (const auto& [name, rec] : records) put(out, "save_record", name, rec);
    card_seeds(out, records);
    rf_seeds(out);
    pad_seeds(out);
    gs_and_stream_seeds(out);
    plugin_seeds(out);
    particle_seeds(out);
    dng_model_seeds(out);
    texture_image_seeds(out);
  }
  std::printf("mkfuzzseeds: %d seeds in %s\n", g_written, argv[2]);
  return g_failed ? 1 : 0;
}
