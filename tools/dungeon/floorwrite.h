// Draws the full map's floor images "3D/RADAR/MAP_B%02d.TMX" from the area sources: a 256 x 256
// picture whose top left 175 x 175 texels the game shows doubled. Each area of a floor is drawn at its
// place on that floor (the rooms' rectangles of the game's mask tables are these places, in pixels of
// the doubled map), every cell of its floor-level-0 layers 4 x 4 texels by its world origin: floors
// light, walls dark, doors and exits marked, on a faint grid. Few colours, so that the image is an
// exact 4-bit TMX.
#pragma once
#include <string>
#include <vector>

#include "dungeon/dng_source.h"
#include "screens/paint.h"

namespace dng {

// Where an area stands on its floor: floor number and the top left of its cell (0, 0) in pixels of
// the doubled map. SAMPLE CONTENT, mirrored by the game's mask tables.
struct FloorPlace {
  int area, floor, x, y;
};
inline const std::vector<FloorPlace>& floorPlaces() {
  static const std::vector<FloorPlace> places = {{62, 1, 20, 100}, {63, 1, 20, 100}, {1, 2, 20, 10}, {65, 2, 220, 40}};
  return places;
}

inline std::vector<uint8_t> floorImage(int floor, const std::vector<const Source*>& areas) {
  using paint::rgb;
  paint::Canvas c(256, 256, rgb(14, 20, 30));
  for (int y = 0; y < 175; y += 8) c.rect(0, y, 175, y + 1, rgb(24, 34, 48));
  for (int x = 0; x < 175; x += 8) c.rect(x, 0, x + 1, 175, rgb(24, 34, 48));
  for (const FloorPlace& p : floorPlaces()) {
    if (p.floor != floor) continue;
    for (const Source* s : areas) {
      if (s->area != p.area) continue;
      for (const Layer& l : s->layers) {
        if (l.level != 0) continue;
        for (int y = 0; y < l.heightCells; ++y)
          for (int x = 0; x < l.width; ++x) {
            const Cell& cell = *l.at(x, y);
            const int tx = p.x / 2 + 4 * (x + l.xOrigin), ty = p.y / 2 + 4 * (y + l.zOrigin);
            paint::Rgba col = (cell.type & (SPECIAL | CLOSED)) ? rgb(60, 70, 90) : rgb(150, 170, 190);
            if (cell.ch == 'D' || cell.ch == 'E') col = rgb(220, 190, 90);
            c.rect(tx, ty, tx + 4, ty + 4, col);
          }
      }
    }
  }
  return c.tmxExact();
}

inline std::string floorPath(int floor) {
  char name[40];
  std::snprintf(name, sizeof name, "3D/RADAR/MAP_B%02d.TMX", floor);
  return name;
}

}  // namespace dng
