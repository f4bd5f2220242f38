// The spline module.
#include "engine/plugins/rpspline.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "engine/plugins/rpboundread.h"

namespace {

// Fits a uniform cubic B-spline through a list of points and evaluates it. The first engine open
// builds basis tables and inverse matrices that all splines share and the last close frees, so
// creation and evaluation need the module open. Creation solves for control points in windows of
// at most ten points; evaluation picks four neighbouring control points and weighs them from the
// tables. The stream reader gathers its points and then takes the same creation path.
constexpr RwInt32 rpSPLINETABLESIZE = 257;
constexpr RwInt32 rpSPLINEMINWINDOW = 4;
constexpr RwInt32 rpSPLINEMAXWINDOW = 10;
constexpr RwInt32 rpSPLINEHEADERSIZE = 40;

struct SplineGlobals {
  RwInt32 numInstances;
  RwReal* tables;  // eight tables of 257 entries: positions 0-3, velocities 0-3
  RwReal* matrices[rpSPLINEMAXWINDOW + 1];  // M_w = 6 T_w^-1 for w = 4..10, by rows
} splineGlobals;

void splineError(RwInt32 code) {
  RwError e{RwInt32(rwID_SPLINEPLUGIN), code};
  RwErrorSet(&e);
}

void* splineAlloc(size_t bytes, RwInt32 line) {
  void* p = custom_malloc(u32(bytes), 0x30000 | rwID_SPLINEPLUGIN, "rpspline", line);
  if (!p) rwErrorRecord(E_RW_NOMEM);
  return p;
}

const RwReal* table(RwInt32 k) { return splineGlobals.tables + k * rpSPLINETABLESIZE; }

// Samples the four cubic basis pieces and their derivatives at u = i / 256. The 257th entry, u =
// 1, lets blend read entry j + 1 when j is 255. At u = 0 position tables 0 to 3 hold 0, 1/6, 4/6
// and 1/6, which sum to 1.
bool buildTables() {
  auto* t = static_cast<RwReal*>(splineAlloc(sizeof(RwReal) * 8 * rpSPLINETABLESIZE, 0));
  if (!t) return false;
  for (RwInt32 i = 0; i < rpSPLINETABLESIZE; ++i) {
    const RwReal u = RwReal(i) / 256.0f, u2 = u * u, u3 = u2 * u;
    RwReal* row[8];
    for (int k = 0; k < 8; ++k) row[k] = t + k * rpSPLINETABLESIZE + i;
    *row[0] = u3 / 6.0f;
    *row[1] = (1.0f + 3.0f * u + 3.0f * u2 - 3.0f * u3) / 6.0f;
    *row[2] = (4.0f - 6.0f * u2 + 3.0f * u3) / 6.0f;
    *row[3] = (1.0f - 3.0f * u + 3.0f * u2 - u3) / 6.0f;
    *row[4] = u2 / 2.0f;
    *row[5] = (1.0f + 2.0f * u - 3.0f * u2) / 2.0f;
    *row[6] = (3.0f * u2 - 4.0f * u) / 2.0f;
    *row[7] = (-1.0f + 2.0f * u - u2) / 2.0f;
  }
  splineGlobals.tables = t;
  return true;
}

// M_w = 6 T_w^-1 in closed form, T_w having 4 on the diagonal, 1 beside it, and 2 in place of the
// 1 of its first and last rows (the mirrored ends).
RwReal* buildMatrix(RwInt32 w) {
  auto* m = static_cast<RwReal*>(splineAlloc(sizeof(RwReal) * w * w, 0));
  if (!m) return nullptr;
  // For w = 4, a is 1, 4, 15 and b is 1, 2, 7, 26, or -1, 2, -7, 26 after the alternate signs. The
  // first column becomes 26/15, -7/15, 2/15, -1/15, and row 0 of T_4 confirms it: 4 * 26/15 - 2 *
  // 7/15 = 6.
  double a[rpSPLINEMAXWINDOW], b[rpSPLINEMAXWINDOW];
  a[0] = 1;
  a[1] = 4;
  for (RwInt32 k = 2; k <= w - 2; ++k) a[k] = 4 * a[k - 1] - a[k - 2];
  b[0] = 1;
  b[1] = 2;
  for (RwInt32 k = 2; k <= w - 1; ++k) b[k] = 4 * b[k - 1] - b[k - 2];
  for (RwInt32 k = w - 2; k >= 0; k -= 2) b[k] = -b[k];
  const double s = (w & 1) ? 2.0 : -2.0, den = a[w - 2];
  for (RwInt32 i = 0; i < w; ++i)
    for (RwInt32 j = 0; j <= i; ++j)
      m[i * w + j] = RwReal(j == 0 ? b[w - 1 - i] / den : s * b[j] * b[w - 1 - i] / den);
  // The general formula doubles this corner, giving 52/15 for w = 4 where 26/15 is due, so it is
  // taken from the opposite corner.
  m[w * w - 1] = m[0];
  // T_w is unchanged when turned end for end, and so is its inverse: an entry above the diagonal
  // equals the one mirrored through the centre, which is already filled.
  for (RwInt32 i = 0; i < w; ++i)
    for (RwInt32 j = i + 1; j < w; ++j) m[i * w + j] = m[(w - 1 - i) * w + (w - 1 - j)];
  return m;
}

void freeMatrices() {
  for (RwInt32 w = rpSPLINEMAXWINDOW; w >= rpSPLINEMINWINDOW; --w) {
    if (splineGlobals.matrices[w]) custom_free(splineGlobals.matrices[w]);
    splineGlobals.matrices[w] = nullptr;
  }
}

void* SplineOpen(void* instance, RwInt32, RwInt32) {
  // A failed first open frees what it built and leaves the count at 0, so a later open builds
  // again.
  if (splineGlobals.numInstances == 0) {
    if (!buildTables()) {
      splineError(3);
      return nullptr;
    }
    for (RwInt32 w = rpSPLINEMINWINDOW; w <= rpSPLINEMAXWINDOW; ++w) {
      if (!(splineGlobals.matrices[w] = buildMatrix(w))) {
        freeMatrices();
        custom_free(splineGlobals.tables);
        splineGlobals.tables = nullptr;
        splineError(3);
        return nullptr;
      }
    }
  }
  ++splineGlobals.numInstances;
  return instance;
}

void* SplineClose(void* instance, RwInt32, RwInt32) {
  if (splineGlobals.numInstances > 0 && --splineGlobals.numInstances == 0) {
    freeMatrices();
    if (splineGlobals.tables) custom_free(splineGlobals.tables);
    splineGlobals.tables = nullptr;
  }
  return instance;
}

RwV3d weighted(const RwV3d* p, const RwReal* weights, RwInt32 n) {
  RwV3d r{0.0f, 0.0f, 0.0f};
  for (RwInt32 k = 0; k < n; ++k) {
    r.x += weights[k] * p[k].x;
    r.y += weights[k] * p[k].y;
    r.z += weights[k] * p[k].z;
  }
  return r;
}

// Control points c_1..c_n of an open spline, then its mirrored ends.
void solveOpen(const RwV3d* p, RwInt32 n, RwV3d* c) {
  // For n = 12, w is 10 and h is 5: points 0-4 use rows 0-4 on p[0..9], points 5 and 6 use row 5
  // on p[0..9] and p[1..10], and points 7-11 use rows 5-9 on p[2..11]. Up to ten points the window
  // is the whole list and the solution is exact but for rounding; beyond that, points outside the
  // window are neglected.
  const RwInt32 w = n < rpSPLINEMAXWINDOW ? n : rpSPLINEMAXWINDOW, h = w / 2;
  const RwReal* m = splineGlobals.matrices[w];
  for (RwInt32 i = 0; i < n; ++i) {
    if (i < h) c[i + 1] = weighted(p, m + i * w, w);
    else if (i < n - h) c[i + 1] = weighted(p + (i - h), m + h * w, w);
    else c[i + 1] = weighted(p + (n - w), m + (i - (n - w)) * w, w);
  }
  // This is what the 2 in the end rows of T_w stands for: (c[0] + 4 c[1] + c[2]) / 6 becomes (4
  // c[1] + 2 c[2]) / 6, which equals the first point.
  c[0] = c[2];
  c[n + 1] = c[n - 1];
}

// The weights of 6 C_w^-1 by offset from the diagonal, C_w the circulant of 4 with 1 beside.
void closedWeights(RwInt32 w, RwReal* weights, RwInt32* first, RwInt32* last) {
  // For w = 4, a is 4 and B becomes 1, -2, 7, so offsets -1 to 2 get -0.5, 1.75, -0.5 and 0.25,
  // which sum to 1. An even window reaches one offset further on the positive side; an odd one is
  // symmetric.
  const RwInt32 h = w / 2;
  double A[rpSPLINEMAXWINDOW], B[rpSPLINEMAXWINDOW];
  double a;
  if (w & 1) {
    A[0] = 1, A[1] = 3, B[0] = 1, B[1] = 5;
    for (RwInt32 k = 2; k <= h; ++k) A[k] = 4 * A[k - 1] - A[k - 2];
    a = A[h];
    *first = -h;
  } else {
    A[0] = 1, A[1] = 4, B[0] = 1, B[1] = 2;
    for (RwInt32 k = 2; k <= h - 1; ++k) A[k] = 4 * A[k - 1] - A[k - 2];
    a = A[h - 1];
    *first = -(h - 1);
  }
  for (RwInt32 k = 2; k <= h; ++k) B[k] = 4 * B[k - 1] - B[k - 2];
  for (RwInt32 k = h - 1; k >= 0; k -= 2) B[k] = -B[k];
  *last = h;
  for (RwInt32 k = *first; k <= *last; ++k) weights[k - *first] = RwReal(B[h - (k < 0 ? -k : k)] / a);
}

void solveClosed(const RwV3d* p, RwInt32 n, RwV3d* c) {
  const RwInt32 w = n < rpSPLINEMAXWINDOW ? n : rpSPLINEMAXWINDOW;
  RwReal weights[rpSPLINEMAXWINDOW + 1];
  RwInt32 first, last;
  closedWeights(w, weights, &first, &last);
  for (RwInt32 i = 0; i < n; ++i) {
    RwV3d r{0.0f, 0.0f, 0.0f};
    for (RwInt32 k = first; k <= last; ++k) {
      // i + k can be negative and % keeps the sign, so n is added: with n = 5, -2 gives 3.
      const RwV3d& q = p[((i + k) % n + n) % n];
      const RwReal wk = weights[k - first];
      r.x += wk * q.x;
      r.y += wk * q.y;
      r.z += wk * q.z;
    }
    c[i + 1] = r;
  }
  // The wrapped copies spare the evaluation a modulus. Their order matters for n = 1, where c[n +
  // 2] reads the c[2] set just before it.
  c[0] = c[n];
  c[n + 1] = c[1];
  c[n + 2] = c[2];
}

RwReal blend(RwInt32 k, RwInt32 j, RwReal f) {
  const RwReal* t = table(k);
  return t[j] + f * (t[j + 1] - t[j]);
}

}  // namespace

RwBool RpSplinePluginAttach() {
  return RwEngineRegisterPlugin(0, rwID_SPLINEPLUGIN, SplineOpen, SplineClose) >= 0 ? TRUE : FALSE;
}

RpSpline* RpSplineCreate(RwInt32 numPoints, RwInt32 type, const RwV3d* points) {
  if (type != rpSPLINETYPEOPENLOOPBSPLINE && type != rpSPLINETYPECLOSEDLOOPBSPLINE) {
    splineError(1);
    return nullptr;
  }
  // An open spline needs the smallest window's matrix (4 points); a closed one at least a point.
  // The module must be open for its tables.
  if (!points || !splineGlobals.tables || numPoints < 1 ||
      (type == rpSPLINETYPEOPENLOOPBSPLINE && numPoints < rpSPLINEMINWINDOW) || numPoints > 0x100000) {
    rwErrorRecord(E_RW_NULLP);
    return nullptr;
  }
  // A segment needs four control points, so the array holds three more than there are segments: n
  // - 1 segments open, n closed.
  const RwInt32 count = numPoints + (type == rpSPLINETYPEOPENLOOPBSPLINE ? 2 : 3);
  // The control points start at the object's size rounded up to 16 bytes and are freed with it;
  // the copied points are a second allocation.
  const size_t head = (sizeof(RpSpline) + 15) & ~size_t(15);
  auto* block = static_cast<RwUInt8*>(splineAlloc(head + sizeof(RwV3d) * size_t(count), 0));
  if (!block) return nullptr;
  auto* s = reinterpret_cast<RpSpline*>(block);
  std::memset(s, 0, sizeof(RpSpline));
  s->object.type = rpSPLINE;
  s->numCtrlPoints = count;
  s->splineType = type;
  s->ctrlPoints = reinterpret_cast<RwV3d*>(block + head);
  s->points = static_cast<RwV3d*>(splineAlloc(sizeof(RwV3d) * size_t(numPoints), 0));
  if (!s->points) {
    custom_free(block);
    return nullptr;
  }
  std::memcpy(s->points, points, sizeof(RwV3d) * size_t(numPoints));
  if (type == rpSPLINETYPEOPENLOOPBSPLINE) solveOpen(points, numPoints, s->ctrlPoints);
  else solveClosed(points, numPoints, s->ctrlPoints);
  return s;
}

RwBool RpSplineDestroy(RpSpline* spline) {
  if (spline->points) custom_free(spline->points);
  custom_free(spline);
  return TRUE;
}

// Gives the number of points passed to RpSplineCreate, not of the stored control points: 7 stored
// in an open spline return 5.
RwInt32 RpSplineGetNumControlPoints(const RpSpline* spline) {
  if (spline->splineType == rpSPLINETYPECLOSEDLOOPBSPLINE) return spline->numCtrlPoints - 3;
  if (spline->splineType == rpSPLINETYPEOPENLOOPBSPLINE) return spline->numCtrlPoints - 2;
  splineError(1);
  return 0;
}

RwV3d* RpSplineFindPosition(const RpSpline* spline, RwInt32 path, RwReal where, RwV3d* position, RwV3d* tangent) {
  if (path != rpSPLINEPATHSMOOTH && path != rpSPLINEPATHNICEENDS) {
    splineError(1);
    return nullptr;
  }
  const RwInt32 m = spline->numCtrlPoints;
  RwReal t = std::fabs(where);
  if (spline->splineType == rpSPLINETYPECLOSEDLOOPBSPLINE && t > 1.0f) t -= std::floor(t);
  // An open spline ends at 1: beyond it the segments would pass the last control points.
  if (!(t <= 1.0f)) t = (t > 1.0f) ? 1.0f : 0.0f;
  // Quadratic ease in and out: 0.25 becomes 0.125, 0.75 becomes 0.875, and the halves meet at 0.5.
  if (path == rpSPLINEPATHNICEENDS) t = t <= 0.5f ? 2.0f * t * t : -1.0f - 2.0f * t * t + 4.0f * t;
  RwInt32 s, j;
  RwReal f;
  if (t == 1.0f) {
    s = m - 4;
    j = 255;
    f = 1.0f;
  } else {
    // With 7 control points there are 4 segments: t = 0.3 gives x = 1.2, so s = 1, u = 51.2, j =
    // 51 and f = 0.2.
    const RwReal x = RwReal(m - 3) * t;
    s = RwInt32(std::floor(x));
    const RwReal u = 256.0f * (x - RwReal(s));
    j = RwInt32(std::floor(u));
    f = u - RwReal(j);
    // Rounding may land on the end of the last segment or of the table.
    if (s > m - 4) s = m - 4, j = 255, f = 1.0f;
    if (j > 255) j = 255, f = 1.0f;
    if (s < 0) s = 0;
    if (j < 0) j = 0;
  }
  const RwV3d* c = spline->ctrlPoints + s;
  // The tables run against the control points: table 0, u^3 / 6, belongs to the fourth one.
  const RwReal wp[4] = {blend(3, j, f), blend(2, j, f), blend(1, j, f), blend(0, j, f)};
  *position = weighted(c, wp, 4);
  if (tangent) {
    const RwReal wv[4] = {blend(7, j, f), blend(6, j, f), blend(5, j, f), blend(4, j, f)};
    RwV3d v = weighted(c, wv, 4);
    const RwReal len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // At the start of an open spline c[0] equals c[2], so the velocity is zero and a fixed
    // direction replaces the division by zero.
    if (len > 0.0f) *tangent = {v.x / len, v.y / len, v.z / len};
    else *tangent = {0.0f, 1.0f, 0.0f};
  }
  return position;
}

RpSpline* RpSplineStreamRead(RwStream* stream, RwUInt32 length) {
  RwUInt32 left = _rwStreamBytesLeft(stream);
  RpBoundedReader r{stream, length < left ? length : left};
  RwUInt8 head[rpSPLINEHEADERSIZE];
  if (!r.bytes(head, sizeof head)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  // The header starts with the 32-byte name; the type is checked later, by RpSplineCreate.
  const RwInt32 n = rwLEInt32(head + 32), type = rwLEInt32(head + 36);
  // The points must be in the chunk before a buffer is sized from their count.
  if (n < 1 || RwUInt32(n) > r.left / 12) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  auto* pts = static_cast<RwV3d*>(splineAlloc(sizeof(RwV3d) * size_t(n), 0));
  if (!pts) return nullptr;
  for (RwInt32 i = 0; i < n; ++i) {
    if (!r.real(&pts[i].x) || !r.real(&pts[i].y) || !r.real(&pts[i].z)) {
      custom_free(pts);
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
  }
  RpSpline* s = RpSplineCreate(n, type, pts);
  custom_free(pts);
  if (!s) return nullptr;
  std::memcpy(s->name, head, rpSPLINENAMELENGTH);
  s->name[rpSPLINENAMELENGTH] = 0;
  // With the default length there is no chunk end to move to, so the stream stays just after the
  // points.
  if (length != 0xFFFFFFFF && !r.finish()) {
    RpSplineDestroy(s);
    return nullptr;
  }
  return s;
}

RpSpline* RpSplineRead(const RwChar* name) {
  RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, name);
  if (!stream) return nullptr;
  RpSpline* s = nullptr;
  RwUInt32 length;
  if (RwStreamFindChunk(stream, rwID_SPLINE, &length, nullptr)) s = RpSplineStreamRead(stream, length);
  RwStreamClose(stream, nullptr);
  return s;
}
