// The readable source of a dungeon area (tools/disc/data/dungeon/areaNNN.dng) and its linter.
//
//   area 62                                   the area's number (1-135)
//   wall 3.0                                  height of the wall boxes above their layer's floor
//   layer 0 origin 0 0 level 0 height 0.0     a layer: x and z origin in cells, floor level, cell height
//   |#####|                                   then its rows, y = 0 first, between bars
//   |#...#|
//
// Cells of a grid (the type bits the dungeon reads):
//   .  floor              #  wall (solid)          2  wall opened by a game flag (needs "gate")
//   3  breakable wall     4  breakable wall, second kind
//   ^ < v >  ledge, entered only moving up (y - 1), left (x - 1), down (y + 1) or right (x + 1)
//   o  drop to the layer below      =  passage (straight steps only)     x  closed
//   j  floor no jump may pass       L  link (needs "link")               H  climbing cell ("climb")
//   E  exit ("exit")      D  door ("door")         O  object ("object")  R  rope post ("rope")
//
// Lines naming a cell by layer, x and y:
//   height L X0 Y0 X1 Y1 H           the cells of the rectangle stand at height H
//   gate L X Y FLAG                  a '2' wall passable while game flag FLAG is set
//   link L X Y to L2 X2 Y2           standing on the cell is standing on the target
//   climb L X Y dir D up|down to L2 X2 Y2   climbing in direction D (0-3) to the other end
//   exit L X Y to AREA L2 X2 Y2      leaves for the cell of another area
//   door L X Y model N facing F [to AREA L2 X2 Y2]   door model drN (and drhN when in the pack)
//   object L X Y model N facing F [corner C]         object model cmN; corner 1-4 moves it a unit
//   rope L X Y anchor L2 X2 Y2 dirs DIGITS           a post, its anchor and where a rope may come from
//   model NAME box CX CY CZ HX HY HZ [texture T]     a box model written into the pack as NAME
//   model NAME sample                a sample object model (tools/rwwrite/dngobjects.h) with its
//                                    animations and UV dictionary, written into the pack as they are
//   radar L X Y mark N [reveal]      a radar marker (1, 3, 4, 5 or 6); "reveal": shown only once revealed
//   radar L X Y hidden               a cell the radar shows green until revealed
//   radar L X Y square FLAG          a square on the radar, yellow while game flag FLAG is set, else red
//   radar L X Y flag FLAG on|off     radar marker 9 while game flag FLAG is set (on) or clear (off)
//   radar L X Y highlight            a cell drawn green
//
// The radar files (one per layer) show doors with marker 3 and objects with marker 1 by themselves.
//
// '#' starts a comment. Problems are reported as "FILE:LINE: what".
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rwwrite/dngobjects.h"

namespace dng {

enum : uint32_t {
  SPECIAL = 0x1, DIRECTIONAL = 0x2, EXIT = 0x8, LINK = 0x10, DOOR = 0x20, DOOR_MODEL = 0x80, CLIMB = 0x100,
  PASSAGE = 0x200, ROPE_POST = 0x800, DROP = 0x2000, CLOSED = 0x4000, NO_JUMP = 0x10000,
};

struct Cell {
  char ch = '#';
  uint32_t type = 0, param = 0, door = 0;
  float height = 0.0f;
  int line = 0;       // where its annotation was given (0: none)
  bool annotated = false;
  uint32_t radarA = 0, radarB = 0;  // the radar's own bits of words A and B (radar lines)
};

struct Layer {
  int xOrigin = 0, zOrigin = 0, level = 0;
  float height = 0.0f;
  int width = 0, heightCells = 0;
  std::vector<Cell> cells;
  int line = 0;
  Cell* at(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= heightCells) return nullptr;
    return &cells[size_t(y) * size_t(width) + size_t(x)];
  }
  const Cell* at(int x, int y) const { return const_cast<Layer*>(this)->at(x, y); }
};

// A cell named by another: where a link, climb, exit or door leads.
struct Ref {
  int area = -1;  // -1: this area
  int layer = 0, x = 0, y = 0;
  int line = 0;
  const char* what = "";
};

struct BoxModel {
  std::string name;
  float c[3] = {0, 0, 0}, h[3] = {0.5f, 0.5f, 0.5f};
  std::string texture = "dngwall";
  int line = 0;
  bool sample = false;  // the sample object model of that name instead of a box
};

// The sample object model NAME ("cm012.dff"), built as the dungeon places it, and the members that
// go with it ("cm012_00.anm", "cm012_00.uva"); empty when there is no such model.
inline std::vector<pack::Member> sampleModelMembers(const std::string& name) {
  std::vector<pack::Member> out;
  if (name.size() < 5) return out;
  const std::string stem = name.substr(0, name.size() - 4) + "_";
  bool found = false;
  for (pack::Member& m : rwwrite::dngObjectMembers(true))
    if (m.name == name) {
      found = true;
      out.push_back(std::move(m));
    } else if (m.name.rfind(stem, 0) == 0) {
      out.push_back(std::move(m));
    }
  if (!found) out.clear();
  return out;
}

struct Source {
  std::string file;
  int area = 0;
  float wall = 3.0f;
  std::vector<Layer> layers;
  std::vector<Ref> refs;  // every target named, for the linter
  std::vector<BoxModel> models;
  struct DoorUse {
    std::string model;  // "dr%03d.dff" or "cm%03d.dff"
    int line;
  };
  std::vector<DoorUse> uses;
};

inline uint32_t packRef(int area, int layer, int x, int y) {
  return uint32_t(area & 0xFF) << 20 | uint32_t(layer & 15) << 16 | uint32_t(y & 255) << 8 | uint32_t(x & 255);
}

inline std::string where(const Source& s, int line) { return s.file + ":" + std::to_string(line); }

// Parses the text; false with every problem found in `errs`.
inline bool parse(const std::string& text, const std::string& file, Source* out, std::vector<std::string>* errs) {
  Source& s = *out;
  s = Source{};
  s.file = file;
  const size_t errsBefore = errs->size();
  auto err = [&](int line, const std::string& what) { errs->push_back(where(s, line) + ": " + what); };
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  Layer* layer = nullptr;
  struct Pending {
    std::vector<std::string> w;
    int line;
  };
  std::vector<Pending> notes;
  while (std::getline(in, raw)) {
    ++line;
    size_t lead = raw.find_first_not_of(" \t");
    if (lead == std::string::npos) continue;
    if (raw[lead] == '|') {
      size_t end = raw.find('|', lead + 1);
      if (!layer) {
        err(line, "a row before any layer");
        continue;
      }
      if (end == std::string::npos) {
        err(line, "a row without its closing bar");
        continue;
      }
      std::string row = raw.substr(lead + 1, end - lead - 1);
      if (layer->width == 0) layer->width = int(row.size());
      if (int(row.size()) != layer->width || row.empty()) {
        err(line, "a row of " + std::to_string(row.size()) + " cells in a layer " + std::to_string(layer->width) +
                      " wide");
        continue;
      }
      if (row.size() > 255 || layer->heightCells >= 255) {
        err(line, "a layer holds at most 255 x 255 cells");
        continue;
      }
      for (char ch : row) {
        Cell c;
        c.ch = ch;
        c.height = layer->height;
        switch (ch) {
          case '.': break;
          case '#': c.type = SPECIAL; break;
          case '2': c.type = SPECIAL, c.param = 2u << 24; break;
          case '3': c.type = SPECIAL, c.param = 3u << 24; break;
          case '4': c.type = SPECIAL, c.param = 4u << 24; break;
          case '^': c.type = DIRECTIONAL, c.param = 1u << 28; break;
          case '<': c.type = DIRECTIONAL, c.param = 1u << 29; break;
          case 'v': c.type = DIRECTIONAL, c.param = 1u << 30; break;
          case '>': c.type = DIRECTIONAL, c.param = 1u << 31; break;
          case 'o': c.type = DROP; break;
          case '=': c.type = PASSAGE; break;
          case 'x': c.type = CLOSED; break;
          case 'j': c.type = NO_JUMP; break;
          case 'L': c.type = LINK; break;
          case 'H': c.type = CLIMB | LINK; break;
          case 'E': c.type = EXIT; break;
          case 'D': c.type = DOOR | DOOR_MODEL; break;
          case 'O': c.type = DOOR; break;
          case 'R': c.type = ROPE_POST; break;
          default: err(line, std::string("unknown cell '") + ch + "'"); break;
        }
        layer->cells.push_back(c);
      }
      ++layer->heightCells;
      continue;
    }
    std::string body = raw.substr(lead);
    if (size_t hash = body.find('#'); hash != std::string::npos) body.resize(hash);
    std::istringstream words(body);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    if (w[0] == "area" && w.size() == 2) {
      s.area = std::atoi(w[1].c_str());
      if (s.area < 1 || s.area > 135) err(line, "area " + w[1] + " is not 1 to 135");
    } else if (w[0] == "wall" && w.size() == 2) {
      s.wall = std::strtof(w[1].c_str(), nullptr);
    } else if (w[0] == "layer" && w.size() == 9 && w[2] == "origin" && w[5] == "level" && w[7] == "height") {
      if (std::atoi(w[1].c_str()) != int(s.layers.size()))
        err(line, "layer " + w[1] + " out of order (expected " + std::to_string(s.layers.size()) + ")");
      s.layers.emplace_back();
      layer = &s.layers.back();
      layer->xOrigin = std::atoi(w[3].c_str());
      layer->zOrigin = std::atoi(w[4].c_str());
      layer->level = std::atoi(w[6].c_str());
      layer->height = std::strtof(w[8].c_str(), nullptr);
      layer->line = line;
    } else {
      notes.push_back({w, line});
    }
  }
  if (s.area == 0 && errs->size() == errsBefore) err(line, "no area line");
  for (const Layer& l : s.layers)
    if (l.width == 0 || l.heightCells == 0) err(l.line, "a layer without rows");

  auto num = [](const std::string& x, int* v) {
    char* end = nullptr;
    long n = std::strtol(x.c_str(), &end, 10);
    if (end == x.c_str() || *end) return false;
    *v = int(n);
    return true;
  };
  auto cellOf = [&](const std::vector<std::string>& w, size_t i, int ln, const char* want) -> Cell* {
    int l = 0, x = 0, y = 0;
    if (w.size() < i + 3 || !num(w[i], &l) || !num(w[i + 1], &x) || !num(w[i + 2], &y)) {
      err(ln, "expected layer, x and y");
      return nullptr;
    }
    Cell* c = l >= 0 && l < int(s.layers.size()) ? s.layers[size_t(l)].at(x, y) : nullptr;
    if (!c) {
      err(ln, "cell (" + std::to_string(l) + ", " + std::to_string(x) + ", " + std::to_string(y) + ") is not on the map");
      return nullptr;
    }
    if (want && !std::string(want).empty() && std::string(want).find(c->ch) == std::string::npos) {
      err(ln, std::string("cell (") + std::to_string(l) + ", " + std::to_string(x) + ", " + std::to_string(y) + ") is '" +
                  c->ch + "', not '" + want + "'");
      return nullptr;
    }
    return c;
  };
  auto target = [&](const std::vector<std::string>& w, size_t i, int ln, bool withArea, const char* what, Ref* r) {
    r->line = ln;
    r->what = what;
    size_t need = i + (withArea ? 4 : 3);
    if (w.size() < need || w[i - 1] != "to" || (withArea && !num(w[i], &r->area)) ||
        !num(w[i + (withArea ? 1 : 0)], &r->layer) || !num(w[i + (withArea ? 2 : 1)], &r->x) ||
        !num(w[i + (withArea ? 3 : 2)], &r->y)) {
      err(ln, std::string(what) + ": expected 'to" + (withArea ? " AREA" : "") + " LAYER X Y'");
      return false;
    }
    if (r->layer < 0 || r->layer > 15 || r->x < 0 || r->x > 255 || r->y < 0 || r->y > 255 ||
        (withArea && (r->area < 1 || r->area > 135))) {
      err(ln, std::string(what) + ": target out of range");
      return false;
    }
    s.refs.push_back(*r);
    return true;
  };
  for (const Pending& p : notes) {
    const std::vector<std::string>& w = p.w;
    const int ln = p.line;
    const std::string& k = w[0];
    if (k == "height" && w.size() == 7) {
      int l, x0, y0, x1, y1;
      if (!num(w[1], &l) || !num(w[2], &x0) || !num(w[3], &y0) || !num(w[4], &x1) || !num(w[5], &y1) || l < 0 ||
          l >= int(s.layers.size())) {
        err(ln, "height: expected a layer and a rectangle");
        continue;
      }
      const float h = std::strtof(w[6].c_str(), nullptr);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          if (Cell* c = s.layers[size_t(l)].at(x, y)) c->height = h;
          else err(ln, "height: the rectangle leaves the layer");
    } else if (k == "gate" && w.size() == 5) {
      int flag;
      if (Cell* c = cellOf(w, 1, ln, "2")) {
        if (!num(w[4], &flag) || flag < 0 || flag > 0xFFFF) err(ln, "gate: flag out of range");
        else c->param |= uint32_t(flag), c->annotated = true;
      }
    } else if (k == "link" && w.size() == 8) {
      Ref r;
      if (Cell* c = cellOf(w, 1, ln, "L"))
        if (target(w, 5, ln, false, "link", &r)) c->param = packRef(0, r.layer, r.x, r.y), c->annotated = true;
    } else if (k == "climb" && w.size() == 11 && w[4] == "dir") {
      Ref r;
      int d;
      if (Cell* c = cellOf(w, 1, ln, "H")) {
        if (!num(w[5], &d) || d < 0 || d > 3 || (w[6] != "up" && w[6] != "down")) {
          err(ln, "climb: expected 'dir 0-3 up|down'");
        } else if (target(w, 8, ln, false, "climb", &r)) {
          c->param = 1u << (28 + d) | (w[6] == "up" ? 1u << 27 : 0) | packRef(0, r.layer, r.x, r.y);
          c->annotated = true;
        }
      }
    } else if (k == "exit" && w.size() == 9) {
      Ref r;
      if (Cell* c = cellOf(w, 1, ln, "E"))
        if (target(w, 5, ln, true, "exit", &r)) c->param = packRef(r.area, r.layer, r.x, r.y), c->annotated = true;
    } else if ((k == "door" || k == "object") && w.size() >= 8 && w[4] == "model" && w[6] == "facing") {
      Cell* c = cellOf(w, 1, ln, k == "door" ? "D" : "O");
      int n, f;
      if (!c) continue;
      if (!num(w[5], &n) || n < 0 || n > 999 || !num(w[7], &f) || f < 0 || f > 3) {
        err(ln, k + ": model 0-999 and facing 0-3");
        continue;
      }
      c->door = uint32_t(n) << 16 | 1u << (28 + f);
      c->annotated = true;
      char model[16];
      std::snprintf(model, sizeof model, "%s%03d.dff", k == "door" ? "dr" : "cm", n);
      s.uses.push_back({model, ln});
      if (k == "door" && w.size() == 13 && w[8] == "to") {
        Ref r;
        if (target(w, 9, ln, true, "door", &r)) c->param = packRef(r.area, r.layer, r.x, r.y);
      } else if (k == "object" && w.size() == 10 && w[8] == "corner") {
        int corner;
        if (!num(w[9], &corner) || corner < 1 || corner > 4) err(ln, "object: corner 1-4");
        else c->door |= 0x1000u << (corner - 1);
      } else if (w.size() != 8) {
        err(ln, k + ": unexpected words after the facing");
      }
    } else if (k == "rope" && w.size() == 10 && w[4] == "anchor" && w[8] == "dirs") {
      Cell* c = cellOf(w, 1, ln, "R");
      if (!c) continue;
      std::vector<std::string> a = {"", w[5], w[6], w[7]};
      Cell* anchor = cellOf(a, 1, ln, nullptr);
      if (!anchor) continue;
      int l = std::atoi(w[5].c_str()), x = std::atoi(w[6].c_str()), y = std::atoi(w[7].c_str());
      c->param = packRef(0, l, x, y);
      c->annotated = true;
      for (char d : w[9]) {
        if (d < '0' || d > '3') err(ln, "rope: directions are digits 0-3");
        else anchor->param |= 1u << (28 + (d - '0'));
      }
    } else if (k == "radar" && w.size() >= 5) {
      Cell* c = cellOf(w, 1, ln, nullptr);
      if (!c) continue;
      const std::string& what = w[4];
      int n = 0;
      if (what == "mark" && (w.size() == 6 || (w.size() == 7 && w[6] == "reveal")) && num(w[5], &n)) {
        static const uint32_t a[7] = {0, 1u << 28, 0, 1u << 30, 0, 0, 0};
        static const uint32_t b[7] = {0, 0, 0, 0, 1u << 17, 1u << 16, 1u << 18};
        if (n < 1 || n > 6 || n == 2) err(ln, "radar: marks are 1, 3, 4, 5 and 6");
        else c->radarA |= a[n], c->radarB |= b[n] | (w.size() == 7 ? 1u << 23 : 0);
      } else if (what == "hidden" && w.size() == 5) {
        c->radarB |= 1u << 19;
      } else if (what == "highlight" && w.size() == 5) {
        c->radarA |= 1u << 31;
      } else if ((what == "square" && w.size() == 6) || (what == "flag" && w.size() == 7 && (w[6] == "on" || w[6] == "off"))) {
        if (!num(w[5], &n) || n < 0 || n > 0xFFFF) {
          err(ln, "radar: flag out of range");
        } else if ((c->radarB & 0xFFFF) && (c->radarB & 0xFFFF) != uint32_t(n)) {
          err(ln, "radar: one flag a cell");
        } else {
          c->radarB |= uint32_t(n) | (what == "square" ? 1u << 22 : 1u << 21);
          if (what == "flag" && w[6] == "on") c->radarA |= 1u << 29;
        }
      } else {
        err(ln, "radar: expected 'mark N [reveal]', 'hidden', 'highlight', 'square FLAG' or 'flag FLAG on|off'");
      }
    } else if (k == "model" && w.size() == 3 && w[2] == "sample") {
      BoxModel m;
      m.name = w[1];
      m.line = ln;
      m.sample = true;
      if (sampleModelMembers(m.name).empty()) err(ln, "model: no sample model " + m.name);
      s.models.push_back(m);
    } else if (k == "model" && (w.size() == 9 || w.size() == 11) && w[2] == "box") {
      BoxModel m;
      m.name = w[1];
      m.line = ln;
      for (int i = 0; i < 3; ++i) m.c[i] = std::strtof(w[size_t(3 + i)].c_str(), nullptr);
      for (int i = 0; i < 3; ++i) m.h[i] = std::strtof(w[size_t(6 + i)].c_str(), nullptr);
      if (w.size() == 11) {
        if (w[9] != "texture") err(ln, "model: expected 'texture NAME'");
        m.texture = w[10];
      }
      if (m.name.size() < 5 || m.name.substr(m.name.size() - 4) != ".dff") err(ln, "model: a name ending in .dff");
      s.models.push_back(m);
    } else {
      err(ln, "unknown line '" + k + "'");
    }
  }
  for (Layer& l : s.layers)
    for (int y = 0; y < l.heightCells; ++y)
      for (int x = 0; x < l.width; ++x) {
        const Cell& c = *l.at(x, y);
        if (std::string("2LHEDOR").find(c.ch) != std::string::npos && !c.annotated)
          err(l.line, std::string("cell (") + std::to_string(&l - s.layers.data()) + ", " + std::to_string(x) + ", " +
                          std::to_string(y) + ") '" + c.ch + "' has no line saying where it leads");
      }
  return errs->size() == errsBefore;
}

// The linter: links and climbs lead to cells of this area that exist and are no walls, exits and
// doors to cells of the areas given (when their source is among them), door and object models are
// in the pack, at most 16 layers.
inline void check(const Source& s, const std::map<int, const Source*>& areas, std::vector<std::string>* errs) {
  if (s.layers.empty()) errs->push_back(s.file + ": no layers");
  if (s.layers.size() > 16) errs->push_back(s.file + ": " + std::to_string(s.layers.size()) + " layers, at most 16");
  for (const Ref& r : s.refs) {
    const Source* to = r.area < 0 ? &s : nullptr;
    if (r.area >= 0) {
      auto it = areas.find(r.area);
      if (it == areas.end()) continue;  // an area not given: nothing to check it against
      to = it->second;
    }
    const Cell* c = r.layer < int(to->layers.size()) ? to->layers[size_t(r.layer)].at(r.x, r.y) : nullptr;
    std::string cell = "(" + std::to_string(r.layer) + ", " + std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
    if (r.area >= 0) cell = "area " + std::to_string(r.area) + " cell " + cell;
    else cell = "cell " + cell;
    if (!c) errs->push_back(where(s, r.line) + ": " + r.what + " to " + cell + ", which is not on the map");
    else if ((c->type & SPECIAL) && ((c->param >> 24) & 0xF) == 0)
      errs->push_back(where(s, r.line) + ": " + r.what + " to " + cell + ", which is a wall");
  }
  for (const Source::DoorUse& u : s.uses) {
    bool found = false;
    for (const BoxModel& m : s.models) found = found || m.name == u.model;
    if (!found) errs->push_back(where(s, u.line) + ": model " + u.model + " is not in the pack");
  }
}

}  // namespace dng
