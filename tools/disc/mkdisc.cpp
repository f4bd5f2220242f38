// Writes the sample disc volume into a host folder: the volume's 67 directories, then the files and
// packs listed in the manifest (disc.txt), made from the sources under data/.
//
// Manifest lines ('#' starts a comment):
//   file VOLUME/PATH SOURCE    copies data/SOURCE to the volume path
//   pack VOLUME/PATH           starts a pack written to the volume path
//   member NAME SOURCE         adds data/SOURCE to the last pack under the member name NAME
// A PNG source given for a name ending in ".TMX" is written as a TMX image (tools/tmx/png2tmx.h).
// A scene source (".adv") given for a name ending in ".MTX" or ".QZF" is assembled (tools/adv/advasm.h)
// into the message text or the branch file that the name asks for; an effect-script source (".eff")
// given for a name ending in ".QZE" or ".ESF" (tools/adv/effasm.h) into the script text or its label index.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "adv/advasm.h"
#include "adv/asm_front.h"
#include "adv/effasm.h"
#include "core/h_cdvd.h"
#include "disc/adv_vr_disc.h"
#include "disc/battle_disc.h"
#include "disc/particles_disc.h"
#include "disc/effects_disc.h"
#include "disc/traps_disc.h"
#include "disc/ui2d_disc.h"
#include "fileio/fileio.h"
#include "pack/pack_writer.h"
#include "screens/items_disc.h"
#include "screens/pda_disc.h"
#include "screens/screens_disc.h"
#include "movie/movie_writer.h"
#include "sound/sound_disc.h"
#include "texdict/disc.h"
#include "rwwrite/samples.h"
#include "rwwrite/splwrite.h"
#include "rwwrite/dngobjects.h"
#include "tmx/png2tmx.h"

#ifndef VOST_DISC_SOURCE
#define VOST_DISC_SOURCE "."
#endif

namespace fs = std::filesystem;

namespace {

struct Pack {
  std::string volume_path;
  std::vector<pack::Member> members;
  int line;
};

bool read_file(const fs::path& p, std::vector<std::uint8_t>* out) { return fileio::read(p.string(), out); }

std::string upper(std::string s);

// The bytes of a source for a volume name: the file itself, or a PNG source converted into the TMX
// image that the name asks for.
bool read_source(const fs::path& p, const std::string& name, std::vector<std::uint8_t>* out, std::string* why) {
  const std::string n = upper(name);
  if (png2tmx::is_png_name(p.string()) && n.size() > 4 && n.substr(n.size() - 4) == ".TMX")
    return png2tmx::png_file(p.c_str(), 0, out, why);
  const std::string ext = n.size() > 4 ? n.substr(n.size() - 4) : "";
  const bool adv = p.extension() == ".adv" && (ext == ".MTX" || ext == ".QZF");
  const bool eff = p.extension() == ".eff" && (ext == ".QZE" || ext == ".ESF");
  if (adv || eff) {
    std::vector<std::uint8_t> text;
    if (!read_file(p, &text)) {
      *why = "cannot read";
      return false;
    }
    const std::string src(text.begin(), text.end());
    if (adv) {
      auto file = ext == ".MTX" ? &advasm::Result::mtx : &advasm::Result::qzf;
      return asmfront::take(src, advasm::assemble, file, out, why);
    }
    auto file = ext == ".QZE" ? &effasm::Result::qze : &effasm::Result::esf;
    return asmfront::take(src, effasm::assemble, file, out, why);
  }
  if (read_file(p, out)) return true;
  *why = "cannot read";
  return false;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The volume directory of a volume path, in the volume's notation ("\\3D\\ETC\\").
std::string volume_dir(const std::string& vpath) {
  std::string d(1, '\\');
  d.append(upper(vpath));
  for (char& c : d)
    if (c == '/') c = '\\';
  return d.substr(0, d.rfind('\\') + 1);
}

bool known_dir(const std::string& d) {
  for (u32 i = 0; path[i][0]; ++i)
    if (d == path[i]) return true;
  return false;
}

fs::path host_path(const fs::path& out, const std::string& vpath) {
  fs::path p = out;
  std::stringstream ss(upper(vpath));
  std::string comp;
  while (std::getline(ss, comp, '/'))
    if (!comp.empty()) p /= comp;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: mkdisc OUTDIR [SOURCEDIR]\n");
    return 2;
  }
  if (!ui2d_disc::use_system_font()) return 1;
  fs::path out = argv[1];
  fs::path src = argc == 3 ? fs::path(argv[2]) : fs::path(VOST_DISC_SOURCE);
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "mkdisc: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  for (u32 i = 0; path[i][0]; ++i) {
    std::string d = path[i];
    for (char& c : d)
      if (c == '\\') c = '/';
    fs::create_directories(host_path(out, d), ec);
    if (ec) {
      std::fprintf(stderr, "mkdisc: cannot create %s: %s\n", d.c_str(), ec.message().c_str());
      return 1;
    }
  }

  fs::path manifest = src / "disc.txt";
  std::ifstream in(manifest);
  if (!in) {
    std::fprintf(stderr, "mkdisc: cannot read %s\n", manifest.c_str());
    return 1;
  }
  std::vector<Pack> packs;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  std::string line;
  int lineno = 0;
  bool ok = true;
  auto bad = [&](const std::string& why) {
    std::fprintf(stderr, "mkdisc: %s:%d: %s\n", manifest.c_str(), lineno, why.c_str());
    ok = false;
  };
  // The source named on the line, read (a scene or script source assembled) for the disc file `name`.
  auto source = [&](const std::string& name, const std::string& file, std::vector<std::uint8_t>* bytes) {
    std::string why;
    if (read_source(src / "data" / file, name, bytes, &why)) return true;
    bad("data/" + file + ": " + why);
    return false;
  };
  while (std::getline(in, line)) {
    ++lineno;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::string kind, a, b, extra;
    if (!(ls >> kind)) continue;
    ls >> a >> b >> extra;
    if (!extra.empty()) {
      bad("too many fields");
      continue;
    }
    if (kind == "file" || kind == "pack") {
      if (a.empty() || (kind == "file") == b.empty()) {
        bad("expected: " + kind + (kind == "file" ? " VOLUME/PATH SOURCE" : " VOLUME/PATH"));
        continue;
      }
      if (!known_dir(volume_dir(a))) {
        bad(a + ": not in a directory of the volume");
        continue;
      }
      if (kind == "pack") {
        packs.push_back({a, {}, lineno});
        continue;
      }
      std::vector<std::uint8_t> bytes;
      if (!source(a, b, &bytes)) continue;
      files.emplace_back(a, std::move(bytes));
    } else if (kind == "member") {
      if (packs.empty() || a.empty() || b.empty()) {
        bad("expected: member NAME SOURCE after a pack line");
        continue;
      }
      std::vector<std::uint8_t> bytes;
      if (!source(a, b, &bytes)) continue;
      packs.back().members.push_back({a, std::move(bytes)});
    } else {
      bad("unknown line kind '" + kind + "'");
    }
  }
  if (in.bad()) {  // a read that failed (a folder by the manifest's name) ends the lines as the end would
    std::fprintf(stderr, "mkdisc: cannot read %s\n", manifest.c_str());
    return 1;
  }
  if (!ok) return 1;

  for (auto& [vpath, bytes] : files)
    if (!disc_out::put(out, upper(vpath), bytes)) return 1;
  for (Pack& p : packs) {
    std::string err;
    std::vector<std::uint8_t> bytes = pack::write(p.members, &err);
    if (bytes.empty()) {
      std::fprintf(stderr, "mkdisc: %s:%d: %s: %s\n", manifest.c_str(), p.line, p.volume_path.c_str(), err.c_str());
      return 1;
    }
    if (!disc_out::put(out, upper(p.volume_path), bytes)) return 1;
  }
  if (!ui2d_disc::write(out)) return 1;
  if (!texdict_disc::write(out)) return 1;
  if (!rwwrite::writeSampleDisc(out)) return 1;
  if (!rwwrite::writeSampleSplines(out)) return 1;
  if (!rwwrite::writeDungeonModelPacks(out)) return 1;
  if (!screens_disc::write(out, src.parent_path())) return 1;
  if (!items_disc::write(out)) return 1;
  if (!pda_disc::write(out)) return 1;
  if (!adv_vr_disc::write(out)) return 1;
  if (!sound_disc::write(out)) return 1;
  if (!particles_disc::write(out)) return 1;
  if (!effects_disc::write(out, src / "data")) return 1;
  if (!traps_disc::write(out)) return 1;
  if (!battle_disc::write(out, src)) return 1;
#ifdef VOST_HAVE_LIBAV
  for (const movie_writer::DiscMovie& m : movie_writer::disc_movies()) {
    const fs::path p = host_path(out, m.volume_path);
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    movie_writer::Writer w;
    if (!w.write(p.string(), m.look)) {
      std::fprintf(stderr, "mkdisc: %s: %s\n", m.volume_path, w.error.c_str());
      return 1;
    }
  }
#endif
  return 0;
}
