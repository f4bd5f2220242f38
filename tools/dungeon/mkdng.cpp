// mkdng: builds dungeon areas from their readable sources (see dng_source.h) into area packs.
//
//   mkdng --check SOURCE...     lints the sources (each checked against the others given)
//   mkdng DISC SOURCE...        lints them, then writes DISC/3D/DUNGEON/PACK/DNG%03d.BIN for each
//                               and DISC/3D/RADAR/NR%02d_%02d.BIN for each of its layers, and the
//                               full map's floor images DISC/3D/RADAR/MAP_B%02d.TMX of their floors
//
// Problems go to stderr, one a line ("mkdng: FILE:LINE: what"); the exit status is 1 when there was
// any, and then nothing is written.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "disc/disc_out.h"
#include "dungeon/dng_source.h"
#include "dungeon/dngworld.h"
#include "dungeon/floorwrite.h"
#include "dungeon/radarwrite.h"
#include "fileio/fileio.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkdng --check SOURCE... | mkdng DISC SOURCE...\n");
    return 2;
  }
  const bool checkOnly = std::strcmp(argv[1], "--check") == 0;
  std::vector<dng::Source> sources;
  std::vector<std::string> errs;
  for (int i = 2; i < argc; ++i) {
    std::vector<char> text;
    if (!fileio::read(argv[i], &text)) {
      errs.push_back(std::string(argv[i]) + ": cannot read");
      continue;
    }
    dng::Source s;
    if (dng::parse(std::string(text.begin(), text.end()), argv[i], &s, &errs)) sources.push_back(std::move(s));
  }
  std::map<int, const dng::Source*> areas;
  for (const dng::Source& s : sources) {
    if (areas.count(s.area)) errs.push_back(s.file + ": area " + std::to_string(s.area) + " given twice");
    areas[s.area] = &s;
  }
  for (const dng::Source& s : sources) dng::check(s, areas, &errs);
  for (const std::string& e : errs) std::fprintf(stderr, "mkdng: %s\n", e.c_str());
  if (!errs.empty()) return 1;
  if (checkOnly) return 0;
  for (const dng::Source& s : sources) {
    std::string err;
    std::vector<uint8_t> bytes = pack::write(dng::areaMembers(s), &err);
    const std::string path = dng::numbered("3D/DUNGEON/PACK/DNG%03d.BIN", s.area);
    if (bytes.empty()) {
      std::fprintf(stderr, "mkdng: %s: %s\n", path.c_str(), err.c_str());
      return 1;
    }
    if (!disc_out::put(argv[1], path, bytes)) return 1;
    for (int l = 0; l < int(s.layers.size()); ++l) {
      std::vector<uint8_t> radar = dng::radarFile(s, l, &err);
      if (radar.empty()) {
        std::fprintf(stderr, "mkdng: %s: %s\n", dng::radarPath(s.area, l).c_str(), err.c_str());
        return 1;
      }
      if (!disc_out::put(argv[1], dng::radarPath(s.area, l), radar)) return 1;
    }
  }
  std::vector<const dng::Source*> all;
  for (const dng::Source& s : sources) all.push_back(&s);
  std::map<int, bool> floors;
  for (const dng::FloorPlace& p : dng::floorPlaces())
    if (areas.count(p.area)) floors[p.floor] = true;
  for (const auto& [floor, used] : floors)
    if (used && !disc_out::put(argv[1], dng::floorPath(floor), dng::floorImage(floor, all))) return 1;
  return 0;
}
