// A small painter for the game screens' sample pictures: an RGBA canvas with gradients, discs, rings,
// thick lines, filled polygons and a hash noise, all in integer-free float maths that gives the same
// bytes on every machine (no library calls whose results may differ: only +, -, *, / and sqrt).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "font/tmxfile.h"

namespace paint {

struct Rgba {
  float r, g, b, a;
};
inline Rgba rgb(int r, int g, int b, int a = 255) { return {float(r), float(g), float(b), float(a)}; }
inline Rgba mix(Rgba p, Rgba q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// A deterministic value in [0, 1) for integer coordinates and a seed.
inline float hash(int x, int y, int seed) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFFFF) / 16777216.0f;
}
// Smooth value noise over cells of `cell` pixels.
inline float noise(float x, float y, float cell, int seed) {
  const float fx = x / cell, fy = y / cell;
  const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
  float tx = fx - float(ix), ty = fy - float(iy);
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed), c = hash(ix, iy + 1, seed),
              d = hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Draws a line of Shift-JIS text as coverage (0-15) row by row, *w x *h pixels. The writer of the
// disc's billboard packs sets it (it has the game's system font); without one (the writer of the
// animation tables, which needs no pixels) Canvas::text leaves its text out.
using TextPainter = std::function<std::vector<std::uint8_t>(const std::string& sjis, int* w, int* h)>;
inline TextPainter& text_painter() {
  static TextPainter painter;
  return painter;
}

struct Canvas {
  int w, h;
  std::vector<Rgba> px;
  Canvas(int w_, int h_, Rgba fill = {0, 0, 0, 0}) : w(w_), h(h_), px(size_t(w_) * size_t(h_), fill) {}
  Rgba& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
  // Blends colour c over pixel (x, y) with coverage k (0-1) times c's alpha.
  void blend(int x, int y, Rgba c, float k = 1.0f) {
    if (x < 0 || y < 0 || x >= w || y >= h || k <= 0) return;
    Rgba& d = at(x, y);
    const float a = std::min(1.0f, k) * c.a / 255.0f;
    const float da = d.a / 255.0f;
    const float oa = a + da * (1 - a);
    if (oa <= 0) return;
    d.r = (c.r * a + d.r * da * (1 - a)) / oa;
    d.g = (c.g * a + d.g * da * (1 - a)) / oa;
    d.b = (c.b * a + d.b * da * (1 - a)) / oa;
    d.a = oa * 255.0f;
  }
  // A line of Shift-JIS text with its top-left corner at (x, y), through the text painter.
  void text(int x, int y, const std::string& sjis, Rgba c) {
    if (!text_painter()) return;
    int tw = 0, th = 0;
    const std::vector<std::uint8_t> cov = text_painter()(sjis, &tw, &th);
    for (int j = 0; j < th; ++j)
      for (int i = 0; i < tw; ++i) blend(x + i, y + j, c, float(cov[size_t(j) * size_t(tw) + size_t(i)]) / 15.0f);
  }
  void rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) blend(x, y, c);
  }
  // Vertical gradient from top colour to bottom colour over rows y0..y1.
  void vgrad(int x0, int y0, int x1, int y1, Rgba top, Rgba bottom) {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
      const Rgba c = mix(top, bottom, float(y - y0) / float(std::max(1, y1 - y0 - 1)));
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) blend(x, y, c);
    }
  }
  // A disc with a one-pixel soft edge.
  void disc(float cx, float cy, float r, Rgba c) { ring(cx, cy, 0, r, c); }
  void ring(float cx, float cy, float r0, float r1, Rgba c) {
    for (int y = std::max(0, int(cy - r1 - 2)); y < std::min(h, int(cy + r1 + 2)); ++y)
      for (int x = std::max(0, int(cx - r1 - 2)); x < std::min(w, int(cx + r1 + 2)); ++x) {
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        const float d = std::sqrt(dx * dx + dy * dy);
        float k = std::min(r1 + 0.5f - d, 1.0f);
        if (r0 > 0) k = std::min(k, d - (r0 - 0.5f));
        if (k > 0) blend(x, y, c, k);
      }
  }
  // A line of the given width with soft edges.
  void line(float x0, float y0, float x1, float y1, float width, Rgba c) {
    const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    const int bx0 = std::max(0, int(std::min(x0, x1) - width - 2)), bx1 = std::min(w, int(std::max(x0, x1) + width + 2));
    const int by0 = std::max(0, int(std::min(y0, y1) - width - 2)), by1 = std::min(h, int(std::max(y0, y1) + width + 2));
    for (int y = by0; y < by1; ++y)
      for (int x = bx0; x < bx1; ++x) {
        const float px_ = float(x) + 0.5f - x0, py_ = float(y) + 0.5f - y0;
        float t = len2 > 0 ? (px_ * dx + py_ * dy) / len2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = px_ - t * dx, ey = py_ - t * dy;
        const float d = std::sqrt(ex * ex + ey * ey);
        const float k = std::min(width / 2 + 0.5f - d, 1.0f);
        if (k > 0) blend(x, y, c, k);
      }
  }
  // A filled polygon (even-odd rule, sampled at pixel centres).
  void poly(const std::vector<float>& xy, Rgba c) {
    const size_t n = xy.size() / 2;
    float ymin = 1e9f, ymax = -1e9f;
    for (size_t i = 0; i < n; ++i) ymin = std::min(ymin, xy[2 * i + 1]), ymax = std::max(ymax, xy[2 * i + 1]);
    for (int y = std::max(0, int(ymin)); y < std::min(h, int(ymax) + 1); ++y) {
      const float sy = float(y) + 0.5f;
      std::vector<float> xs;
      for (size_t i = 0; i < n; ++i) {
        const float ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
        if ((ay <= sy && by > sy) || (by <= sy && ay > sy)) xs.push_back(ax + (sy - ay) * (bx - ax) / (by - ay));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        for (int x = std::max(0, int(xs[i] + 0.5f)); x < std::min(w, int(xs[i + 1] + 0.5f)); ++x) blend(x, y, c);
    }
  }
  // Copies another canvas in at (dx, dy), blending.
  void paste(const Canvas& o, int dx, int dy) {
    for (int y = 0; y < o.h; ++y)
      for (int x = 0; x < o.w; ++x) {
        const Rgba& c = o.px[size_t(y) * size_t(o.w) + size_t(x)];
        blend(dx + x, dy + y, c);
      }
  }
  // 32-bit TMX image (alpha written in the console's 0-128 range).
  std::vector<std::uint8_t> tmx() const {
    std::vector<std::uint8_t> rgba(px.size() * 4);
    auto b8 = [](float v) { return std::uint8_t(int(std::clamp(v, 0.0f, 255.0f) + 0.5f)); };
    for (size_t i = 0; i < px.size(); ++i) {
      rgba[i * 4 + 0] = b8(px[i].r);
      rgba[i * 4 + 1] = b8(px[i].g);
      rgba[i * 4 + 2] = b8(px[i].b);
      rgba[i * 4 + 3] = std::uint8_t((int(b8(px[i].a)) * 128 + 127) / 255);
    }
    return tmxfile::write_true(w, h, rgba);
  }
  // The smallest TMX image that draws as tmx() does: 4-bit or 8-bit with a palette of the picture's
  // own colours when it has at most 16 or 256 of them, else tmx() itself. It takes a quarter or an
  // eighth of the texture memory. The game reads a palette's alpha on the console's 0-128 scale and
  // widens it to 0-255, but takes a 32-bit pixel's alpha byte as it stands, and the engine then halves
  // both on their way to the GS; so each palette entry gets the alpha that reaches the GS as the
  // 32-bit pixel's does, and the GS sees the very same texels.
  std::vector<std::uint8_t> tmxExact() const {
    auto b8 = [](float v) { return std::uint8_t(int(std::clamp(v, 0.0f, 255.0f) + 0.5f)); };
    auto toGs = [](std::uint32_t a) { return (a * 0x808081u) >> 24; };  // the engine's 0-255 to 0-128
    std::vector<std::uint32_t> colours;
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    std::vector<std::uint8_t> idx(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
      const std::uint32_t c = std::uint32_t(b8(px[i].r)) | std::uint32_t(b8(px[i].g)) << 8 |
                              std::uint32_t(b8(px[i].b)) << 16 | std::uint32_t(b8(px[i].a)) << 24;
      auto [at, added] = index.try_emplace(c, std::uint8_t(colours.size()));
      if (added) {
        if (colours.size() == 256) return tmx();
        colours.push_back(c);
      }
      idx[i] = at->second;
    }
    std::vector<std::uint8_t> pal(colours.size() * 4);
    for (size_t k = 0; k < colours.size(); ++k) {
      for (size_t b = 0; b < 3; ++b) pal[k * 4 + b] = std::uint8_t(colours[k] >> (8 * b));
      const std::uint32_t stored = ((colours[k] >> 24) * 128 + 127) / 255;  // tmx()'s alpha byte
      // The palette byte (0-255, written on the 0-128 scale) whose widened value reaches the GS alike.
      std::uint32_t x = 0;
      while (x < 255 && toGs((((x * 128 + 127) / 255) * 255) >> 7) != toGs(stored)) ++x;
      pal[k * 4 + 3] = std::uint8_t(x);
    }
    return tmxfile::write_indexed(w, h, colours.size() <= 16 ? 4 : 8, idx, pal);
  }
  // 8-bit TMX image with a palette fitted to the picture (the pictures these are used for are
  // opaque): the picture's colours, counted on a 5-bit-a-channel grid, are cut into 256 boxes by
  // repeated median cuts of the box with the widest spread of pixels; each box's entry is the mean
  // of its pixels, and each pixel takes the entry nearest its own colour. No dithering: a gradient
  // shows as even bands rather than a dot pattern.
  std::vector<std::uint8_t> tmx8() const {
    auto b8 = [](float v) { return int(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    struct Cell {
      std::uint32_t n = 0;
      double r = 0, g = 0, b = 0;
    };
    std::vector<Cell> grid(32 * 32 * 32);
    std::vector<std::uint16_t> key(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
      const int r = b8(px[i].r), g = b8(px[i].g), b = b8(px[i].b);
      key[i] = std::uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
      Cell& c = grid[key[i]];
      ++c.n, c.r += r, c.g += g, c.b += b;
    }
    std::vector<std::uint16_t> cells;
    for (size_t k = 0; k < grid.size(); ++k)
      if (grid[k].n) cells.push_back(std::uint16_t(k));
    // A box is a run [lo, hi) of `cells`.
    struct Box {
      size_t lo, hi;
    };
    auto channel = [](std::uint16_t k, int c) { return (k >> (10 - 5 * c)) & 31; };
    auto spread = [&](const Box& bx, int* widest) {
      int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
      std::uint64_t n = 0;
      for (size_t i = bx.lo; i < bx.hi; ++i) {
        n += grid[cells[i]].n;
        for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], channel(cells[i], c)), hi[c] = std::max(hi[c], channel(cells[i], c));
      }
      *widest = 0;
      for (int c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[*widest] - lo[*widest]) *widest = c;
      return std::uint64_t(hi[*widest] - lo[*widest]) * n;
    };
    std::vector<Box> boxes{{0, cells.size()}};
    while (boxes.size() < 256) {
      size_t pick = boxes.size();
      std::uint64_t best = 0;
      int axis = 0;
      for (size_t k = 0; k < boxes.size(); ++k) {
        int c = 0;
        const std::uint64_t v = boxes[k].hi - boxes[k].lo > 1 ? spread(boxes[k], &c) : 0;
        if (v > best) best = v, pick = k, axis = c;
      }
      if (pick == boxes.size()) break;  // every box holds one colour
      Box& bx = boxes[pick];
      std::stable_sort(cells.begin() + std::ptrdiff_t(bx.lo), cells.begin() + std::ptrdiff_t(bx.hi),
                       [&](std::uint16_t x, std::uint16_t y) { return channel(x, axis) < channel(y, axis); });
      std::uint64_t total = 0, run = 0;
      for (size_t i = bx.lo; i < bx.hi; ++i) total += grid[cells[i]].n;
      size_t cut = bx.lo + 1;
      for (size_t i = bx.lo; i + 1 < bx.hi; ++i) {
        run += grid[cells[i]].n;
        cut = i + 1;
        if (2 * run >= total) break;
      }
      const Box upper{cut, bx.hi};
      bx.hi = cut;
      boxes.push_back(upper);
    }
    std::vector<std::uint8_t> pal(256 * 4, 0);
    for (size_t k = 0; k < boxes.size(); ++k) {
      double n = 0, r = 0, g = 0, b = 0;
      for (size_t i = boxes[k].lo; i < boxes[k].hi; ++i) {
        const Cell& c = grid[cells[i]];
        n += c.n, r += c.r, g += c.g, b += c.b;
      }
      pal[k * 4 + 0] = std::uint8_t(r / n + 0.5);
      pal[k * 4 + 1] = std::uint8_t(g / n + 0.5);
      pal[k * 4 + 2] = std::uint8_t(b / n + 0.5);
      pal[k * 4 + 3] = 255;
    }
    // Each colour of the grid to its nearest entry, then each pixel by its cell.
    std::vector<std::uint8_t> nearest(grid.size(), 0);
    for (std::uint16_t k : cells) {
      const Cell& c = grid[k];
      const double r = c.r / c.n, g = c.g / c.n, b = c.b / c.n;
      double best = 1e30;
      for (size_t e = 0; e < boxes.size(); ++e) {
        const double dr = r - pal[e * 4], dg = g - pal[e * 4 + 1], db = b - pal[e * 4 + 2];
        const double d = dr * dr + dg * dg + db * db;
        if (d < best) best = d, nearest[k] = std::uint8_t(e);
      }
    }
    std::vector<std::uint8_t> idx(px.size());
    for (size_t i = 0; i < px.size(); ++i) idx[i] = nearest[key[i]];
    return tmxfile::write_indexed(w, h, 8, idx, pal);
  }
};

}  // namespace paint
