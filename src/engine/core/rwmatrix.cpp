// Vectors, matrices and bounding boxes.
#include "engine/core/rwmatrix.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwstream.h"
#include "platform/vmath.h"

// Does the vector, matrix and bounding box arithmetic of the engine and reads and writes matrices
// as stream chunks. Points are row vectors, so in a product a * b the transform a applies first.
// Transforms and products go through function tables that can be replaced; the tables come from
// the engine instance while a module is open and from static defaults otherwise. The flags of a
// matrix record what is known about its rows, and RwMatrixInvert picks its method by them, so they
// must be kept true by whatever changes a matrix.
static RwModuleInfo vectorModule;
static RwModuleInfo matrixModule;
static RwFreeList matrixFreeListSpace;

// Used before the modules open (and by tests of the portable functions).
static RwVectorGlobals portableVectors;
// Gets its values from MatrixDefaultsInit. Its matrixFreeList is not filled there, so
// RwMatrixCreate and RwMatrixDestroy belong after _rwMatrixOpen.
static RwMatrixGlobals defaultMatrixGlobals;

// The instance count decides which table is used, so a multiply function set before the module
// opens lands in the static table and not in the instance's.
static RwVectorGlobals& vectorGlobals() {
  return vectorModule.numInstances > 0 ? RWMODULEGLOBAL(RwVectorGlobals, vectorModule) : portableVectors;
}
static RwMatrixGlobals& matrixGlobals() {
  return matrixModule.numInstances > 0 ? RWMODULEGLOBAL(RwMatrixGlobals, matrixModule) : defaultMatrixGlobals;
}

// ---------------------------------------------------------------- vectors

RwReal RwV3dDotProduct(const RwV3d* a, const RwV3d* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// The result is built apart and then stored, so out may be a or b. The order matters: x cross y
// gives +z, y cross x gives -z.
void RwV3dCrossProduct(RwV3d* out, const RwV3d* a, const RwV3d* b) {
  RwV3d r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  *out = r;
}

RwReal RwV3dLength(const RwV3d* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

// Returns the old length: (3, 0, 4) gives 5 and leaves (0.6, 0, 0.8). A zero vector yields zeros,
// returns 0 and records an error.
RwReal RwV3dNormalize(RwV3d* out, const RwV3d* in) {
  RwReal len = RwV3dLength(in);
  if (len > 0.0f) {
    RwReal r = 1.0f / len;
    *out = {in->x * r, in->y * r, in->z * r};
    return len;
  }
  *out = {0.0f, 0.0f, 0.0f};
  rwErrorRecord(E_RW_ZEROLENGTH);
  return 0.0f;
}

// Unlike RwV3dNormalize, this returns the reciprocal of the length, 0.2 for (3, 0, 4), and records
// no error for a zero vector, which gives 0.
RwReal _rwV3dNormalize(RwV3d* out, const RwV3d* in) {
  RwReal len = RwV3dLength(in);
  RwReal r = len > 0.0f ? 1.0f / len : 0.0f;
  *out = {in->x * r, in->y * r, in->z * r};
  return r;
}

// Adds up the rows weighted by x, y and z, then pos. The input is copied first so that out may be
// in.
static RwV3d* VectorMultPoint(RwV3d* out, const RwV3d* in, const RwMatrix* m) {
  RwV3d v = *in;
  out->x = v.x * m->right.x + v.y * m->up.x + v.z * m->at.x + m->pos.x;
  out->y = v.x * m->right.y + v.y * m->up.y + v.z * m->at.y + m->pos.y;
  out->z = v.x * m->right.z + v.y * m->up.z + v.z * m->at.z + m->pos.z;
  return out;
}
// Leaves pos out, as a direction does not move with the origin.
static RwV3d* VectorMultVector(RwV3d* out, const RwV3d* in, const RwMatrix* m) {
  RwV3d v = *in;
  out->x = v.x * m->right.x + v.y * m->up.x + v.z * m->at.x;
  out->y = v.x * m->right.y + v.y * m->up.y + v.z * m->at.y;
  out->z = v.x * m->right.z + v.y * m->up.z + v.z * m->at.z;
  return out;
}
// Works in place when out equals in, because each point is copied before its result is written.
// Arrays that overlap with an offset would overwrite points not yet read.
static RwV3d* VectorMultPoints(RwV3d* out, const RwV3d* in, RwInt32 n, const RwMatrix* m) {
  for (RwInt32 i = 0; i < n; ++i) VectorMultPoint(out + i, in + i, m);
  return out;
}
static RwV3d* VectorMultVectors(RwV3d* out, const RwV3d* in, RwInt32 n, const RwMatrix* m) {
  for (RwInt32 i = 0; i < n; ++i) VectorMultVector(out + i, in + i, m);
  return out;
}

static void setPortableVectors(RwVectorGlobals* g) { *g = {VectorMultPoint, VectorMultPoints, VectorMultVector, VectorMultVectors}; }

RwV3d* RwV3dTransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* m) {
  // Covers a call made during static initialisation, before matrixDefaultsInit has filled the
  // table; the order between source files is not fixed.
  if (!portableVectors.multPoint) setPortableVectors(&portableVectors);
  return vectorGlobals().multPoint(out, in, m);
}
RwV3d* RwV3dTransformPoints(RwV3d* out, const RwV3d* in, RwInt32 n, const RwMatrix* m) {
  if (!portableVectors.multPoints) setPortableVectors(&portableVectors);
  return vectorGlobals().multPoints(out, in, n, m);
}
RwV3d* RwV3dTransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* m) {
  if (!portableVectors.multVector) setPortableVectors(&portableVectors);
  return vectorGlobals().multVector(out, in, m);
}
RwV3d* RwV3dTransformVectors(RwV3d* out, const RwV3d* in, RwInt32 n, const RwMatrix* m) {
  if (!portableVectors.multVectors) setPortableVectors(&portableVectors);
  return vectorGlobals().multVectors(out, in, n, m);
}

// Replaces the table now in use; a null argument puts the portable routine back. _rwVectorOpen
// fills the instance's table afresh, so this has to be called after it to affect an open engine.
RwBool _rwVectorSetMultFn(rwVectorMultFn point, rwVectorsMultFn points, rwVectorMultFn vector,
                          rwVectorsMultFn vectors) {
  RwVectorGlobals& g = vectorGlobals();
  g.multPoint = point ? point : VectorMultPoint;
  g.multPoints = points ? points : VectorMultPoints;
  g.multVector = vector ? vector : VectorMultVector;
  g.multVectors = vectors ? vectors : VectorMultVectors;
  return TRUE;
}

void* _rwVectorOpen(void* instance, RwInt32 offset, RwInt32) {
  vectorModule.globalsOffset = offset;
  setPortableVectors(RWPLUGINOFFSET(RwVectorGlobals, instance, offset));
  ++vectorModule.numInstances;
  return instance;
}
void* _rwVectorClose(void* instance, RwInt32, RwInt32) {
  --vectorModule.numInstances;
  return instance;
}

// ---------------------------------------------------------------- matrices

void RwMatrixSetIdentity(RwMatrix* m) {
  // The clear leaves pos and the off-diagonal terms at zero, so only the diagonal is left to set.
  std::memset(m, 0, sizeof(*m));
  m->right.x = m->up.y = m->at.z = 1.0f;
  m->flags = rwMATRIXTYPEORTHONORMAL | rwMATRIXINTERNALIDENTITY;
}

// Row i of the result is row i of a sent through b. The pos row is a point and so also gains b's
// pos: a move by (1, 0, 0) followed by a scale of 2 gives pos (2, 0, 0). The rows of dst are
// written while a and b are still being read, so dst must be neither of them, and its flags are
// not set.
void MatrixMultiply(RwMatrix* dst, const RwMatrix* a, const RwMatrix* b) {
  auto row = [b](const RwV3d& r, RwV3d* out, bool point) {
    out->x = r.x * b->right.x + r.y * b->up.x + r.z * b->at.x;
    out->y = r.x * b->right.y + r.y * b->up.y + r.z * b->at.y;
    out->z = r.x * b->right.z + r.y * b->up.z + r.z * b->at.z;
    if (point) {
      out->x += b->pos.x;
      out->y += b->pos.y;
      out->z += b->pos.z;
    }
  };
  row(a->right, &dst->right, false);
  row(a->up, &dst->up, false);
  row(a->at, &dst->at, false);
  row(a->pos, &dst->pos, true);
}

RwMatrix* RwMatrixMultiply(RwMatrix* dst, const RwMatrix* a, const RwMatrix* b) {
  // Both inputs are read whole before dst is written, so dst may be either of them.
  RwMatrix t;
  rwMatrixMultFn fn = matrixGlobals().multiplyFn ? matrixGlobals().multiplyFn : MatrixMultiply;
  fn(&t, a, b);
  // A property holds for the product only if both factors have it: two orthonormal matrices give
  // an orthonormal one, and only two identities give an identity.
  RwUInt32 flags = a->flags & b->flags;
  dst->right = t.right;
  dst->up = t.up;
  dst->at = t.at;
  dst->pos = t.pos;
  dst->flags = flags;
  return dst;
}

RwMatrix* RwMatrixCreate() {
  auto* m = static_cast<RwMatrix*>(RwFreeListAlloc(matrixGlobals().matrixFreeList, 0x3000D));
  if (!m) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  RwMatrixSetIdentity(m);
  return m;
}

RwBool RwMatrixDestroy(RwMatrix* m) {
  RwFreeListFree(matrixGlobals().matrixFreeList, m);
  return TRUE;
}

static RwReal lengthSq(const RwV3d& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// Same as RwV3dNormalize but without recording an error, since a zero axis is an expected case for
// RwMatrixOrthoNormalize.
static void normalizeOrZero(RwV3d* v) {
  RwReal len = RwV3dLength(v);
  if (len > 0.0f) {
    RwReal r = 1.0f / len;
    *v = {v->x * r, v->y * r, v->z * r};
  } else {
    *v = {0.0f, 0.0f, 0.0f};
  }
}

static bool isZero(const RwV3d& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Makes the three axes unit length and perpendicular. K keeps its direction, N is rebuilt as K x
// M, and M is then refitted as N x K. Each choice of K, M, N follows the cycle right, up, at, so
// the result is right-handed even if src was mirrored. Works on copies, so dst may be src.
RwMatrix* RwMatrixOrthoNormalize(RwMatrix* dst, const RwMatrix* src) {
  RwV3d r = src->right, u = src->up, a = src->at, p = src->pos;
  normalizeOrZero(&r);
  normalizeOrZero(&u);
  normalizeOrZero(&a);
  RwV3d *K, *M, *N;
  // An axis of zero length has no direction to keep, so it takes the role of N and is rebuilt from
  // the other two.
  if (isZero(r)) {
    K = &u, M = &a, N = &r;
  } else if (isZero(u)) {
    K = &a, M = &r, N = &u;
  } else if (isZero(a)) {
    K = &r, M = &u, N = &a;
  } else {
    // The pair nearest to perpendicular is kept. With right (1, 0, 0), up (0.6, 0.8, 0) and at (0,
    // 0, 1), d1 and d2 are 0 and d3 is 0.6, so K is at, M is right, and up is rebuilt as (0, 1,
    // 0).
    RwReal d1 = std::fabs(RwV3dDotProduct(&u, &a));
    RwReal d2 = std::fabs(RwV3dDotProduct(&a, &r));
    RwReal d3 = std::fabs(RwV3dDotProduct(&r, &u));
    if (d1 < d2 && d1 < d3) K = &u, M = &a, N = &r;
    else if (d1 >= d2 && d2 < d3) K = &a, M = &r, N = &u;
    else K = &r, M = &u, N = &a;
  }
  RwV3dCrossProduct(N, K, M);
  normalizeOrZero(N);
  RwV3dCrossProduct(M, N, K);
  normalizeOrZero(M);
  RwUInt32 flags = dst->flags;
  dst->right = r;
  dst->up = u;
  dst->at = a;
  dst->pos = p;
  // The other flags of dst survive. The identity flag is dropped because the new rows and pos need
  // not be an identity.
  dst->flags = (flags | rwMATRIXTYPEORTHONORMAL) & ~rwMATRIXINTERNALIDENTITY;
  return dst;
}

// Preconcat applies x before m and postconcat applies it after. Both pass m as input and output,
// which RwMatrixMultiply allows.
static RwMatrix* combine(RwMatrix* m, const RwMatrix* x, RwOpCombineType c) {
  switch (c) {
    case rwCOMBINEREPLACE: *m = *x; return m;
    case rwCOMBINEPRECONCAT: return RwMatrixMultiply(m, x, m);
    case rwCOMBINEPOSTCONCAT: return RwMatrixMultiply(m, m, x);
    default: return nullptr;
  }
}

// Checked before any work, so a bad combine value records an error and leaves the matrix
// untouched.
static inline bool combineValid(RwOpCombineType c) {
  if (c == rwCOMBINEREPLACE || c == rwCOMBINEPRECONCAT || c == rwCOMBINEPOSTCONCAT) return true;
  rwErrorRecord(E_RW_BADPARAM);
  return false;
}

// Builds the rotation from t = 1 - cosine and s = sine; the axis must already have unit length. A
// quarter turn about z has t = 1 and s = 1, which gives right (0, 1, 0) and up (-1, 0, 0), so x
// turns towards y.
RwMatrix* RwMatrixRotateOneMinusCosineSine(RwMatrix* m, const RwV3d* axis, RwReal t, RwReal s,
                                           RwOpCombineType c) {
  if (!combineValid(c)) return nullptr;
  RwReal x = axis->x, y = axis->y, z = axis->z;
  RwMatrix R;
  // Replace copies the whole struct, so fields not assigned below must not hold stray values.
  std::memset(&R, 0, sizeof(R));
  R.right = {1.0f - (1.0f - x * x) * t, x * y * t + z * s, z * x * t - y * s};
  R.up = {x * y * t - z * s, 1.0f - (1.0f - y * y) * t, y * z * t + x * s};
  R.at = {z * x * t + y * s, y * z * t - x * s, 1.0f - (1.0f - z * z) * t};
  R.pos = {0.0f, 0.0f, 0.0f};
  R.flags = rwMATRIXTYPEORTHONORMAL;
  return combine(m, &R, c);
}

// Takes degrees, and the factor is pi / 180. The axis may have any length above zero, as it is
// normalized first.
RwMatrix* RwMatrixRotate(RwMatrix* m, const RwV3d* axis, RwReal angle, RwOpCombineType c) {
  RwV3d unit;
  _rwV3dNormalize(&unit, axis);
  RwReal rad = angle * 0.017453292f;
  RwMatrixRotateOneMinusCosineSine(m, &unit, 1.0f - vm_cosf(rad), vm_sinf(rad), c);
  return m;
}

RwMatrix* RwMatrixInvert(RwMatrix* dst, const RwMatrix* src) {
  // Copying an identity is enough, provided the identity bit is also set in matrixOptimizeMask;
  // clearing it there turns this shortcut off.
  if (src->flags & matrixGlobals().matrixOptimizeMask & rwMATRIXINTERNALIDENTITY) {
    if (dst != src) *dst = *src;
    return dst;
  }
  // A whole copy is taken because dst may be src and is written while the old rows are still
  // needed.
  const RwMatrix s = *src;
  // Perpendicular unit rows are inverted by swapping rows and columns, and pos becomes minus its
  // dot product with each old axis. This relies on the flags alone, so after direct edits
  // RwMatrixUpdate must be called first.
  if ((s.flags & rwMATRIXTYPEORTHONORMAL) == rwMATRIXTYPEORTHONORMAL) {
    dst->right = {s.right.x, s.up.x, s.at.x};
    dst->up = {s.right.y, s.up.y, s.at.y};
    dst->at = {s.right.z, s.up.z, s.at.z};
    dst->pos = {-RwV3dDotProduct(&s.pos, &s.right), -RwV3dDotProduct(&s.pos, &s.up), -RwV3dDotProduct(&s.pos, &s.at)};
    dst->flags = rwMATRIXTYPEORTHONORMAL;
    return dst;
  }
  // General inverse through the adjugate.
  const RwV3d &r = s.right, &u = s.up, &a = s.at, &p = s.pos;
  // The cofactors of the x column come first, since they also give the determinant and form the
  // first row of the result.
  RwV3d R{u.y * a.z - u.z * a.y, -(r.y * a.z - r.z * a.y), r.y * u.z - r.z * u.y};
  RwReal det = R.x * r.x + R.y * u.x + R.z * a.x;
  RwUInt32 bits;
  std::memcpy(&bits, &det, 4);
  // A determinant of exactly +0 gives a factor of 1, so a singular matrix yields its unscaled
  // adjugate rather than infinities.
  RwReal f = bits == 0 ? 1.0f : 1.0f / det;
  R = {R.x * f, R.y * f, R.z * f};
  RwV3d U{f * -(u.x * a.z - u.z * a.x), f * (r.x * a.z - r.z * a.x), f * -(r.x * u.z - r.z * u.x)};
  RwV3d A{f * (u.x * a.y - u.y * a.x), f * -(r.x * a.y - r.y * a.x), f * (r.x * u.y - r.y * u.x)};
  dst->right = R;
  dst->up = U;
  dst->at = A;
  dst->pos = {-(p.x * R.x + p.y * U.x + p.z * A.x), -(p.x * R.y + p.y * U.y + p.z * A.y),
              -(p.x * R.z + p.y * U.z + p.z * A.z)};
  dst->flags = 0;
  return dst;
}

// Preconcat scales before the matrix acts, so each axis is multiplied by its own factor and pos
// stays. Postconcat scales afterwards, by component, and moves pos too: (1, 2, 3) scaled by 2
// becomes (2, 4, 6).
RwMatrix* RwMatrixScale(RwMatrix* m, const RwV3d* sc, RwOpCombineType c) {
  if (!combineValid(c)) return nullptr;
  switch (c) {
    case rwCOMBINEREPLACE: {
      RwUInt32 flags = m->flags;
      std::memset(m, 0, sizeof(*m));
      m->right.x = sc->x;
      m->up.y = sc->y;
      m->at.z = sc->z;
      m->flags = flags;
      break;
    }
    case rwCOMBINEPRECONCAT:
      m->right = {m->right.x * sc->x, m->right.y * sc->x, m->right.z * sc->x};
      m->up = {m->up.x * sc->y, m->up.y * sc->y, m->up.z * sc->y};
      m->at = {m->at.x * sc->z, m->at.y * sc->z, m->at.z * sc->z};
      break;
    default:
      for (RwV3d* row : {&m->right, &m->up, &m->at, &m->pos}) *row = {row->x * sc->x, row->y * sc->y, row->z * sc->z};
      break;
  }
  // Cleared for every scale, even by 1, since the rows may no longer be unit or perpendicular;
  // RwMatrixOptimize can set the flags again.
  m->flags &= ~(rwMATRIXTYPEORTHONORMAL | rwMATRIXINTERNALIDENTITY);
  return m;
}

// Preconcat moves along the matrix's own axes, postconcat along the outer ones. If right is (0, 1,
// 0), a move by (1, 0, 0) adds (0, 1, 0) to pos in the first case and (1, 0, 0) in the second.
RwMatrix* RwMatrixTranslate(RwMatrix* m, const RwV3d* t, RwOpCombineType c) {
  if (!combineValid(c)) return nullptr;
  switch (c) {
    case rwCOMBINEREPLACE: {
      RwUInt32 flags = m->flags;
      RwMatrixSetIdentity(m);
      m->pos = *t;
      m->flags = flags | rwMATRIXTYPEORTHONORMAL;
      break;
    }
    case rwCOMBINEPRECONCAT:
      m->pos.x += t->x * m->right.x + t->y * m->up.x + t->z * m->at.x;
      m->pos.y += t->x * m->right.y + t->y * m->up.y + t->z * m->at.y;
      m->pos.z += t->x * m->right.z + t->y * m->up.z + t->z * m->at.z;
      break;
    default:
      m->pos.x += t->x;
      m->pos.y += t->y;
      m->pos.z += t->z;
      break;
  }
  // A move leaves the axes alone, so only the identity flag has to go.
  m->flags &= ~rwMATRIXINTERNALIDENTITY;
  return m;
}

RwMatrix* RwMatrixTransform(RwMatrix* m, const RwMatrix* x, RwOpCombineType c) {
  if (!combineValid(c)) return nullptr;
  return combine(m, x, c);
}

// Compares squared lengths with 1 and adds the squares of the differences: one axis of length 2
// gives (4 - 1) squared, which is 9. Zero means all three are unit length.
RwReal _rwMatrixNormalError(const RwMatrix* m) {
  RwReal a = lengthSq(m->right) - 1.0f, b = lengthSq(m->up) - 1.0f, c = lengthSq(m->at) - 1.0f;
  return a * a + b * b + c * c;
}

// Adds the squares of the three pairwise dot products; zero means the axes are perpendicular. The
// axes are not normalized here, so long ones raise the error.
RwReal _rwMatrixOrthogonalError(const RwMatrix* m) {
  RwReal a = RwV3dDotProduct(&m->up, &m->at), b = RwV3dDotProduct(&m->at, &m->right),
         c = RwV3dDotProduct(&m->right, &m->up);
  return a * a + b * b + c * c;
}

RwReal _rwMatrixDeterminant(const RwMatrix* m) {
  const RwV3d &r = m->right, &u = m->up, &a = m->at;
  return (u.y * a.z - u.z * a.y) * r.x + (u.z * a.x - u.x * a.z) * r.y + (u.x * a.y - u.y * a.x) * r.z;
}

// Works the flags out again from the numbers. A null tolerance means the engine's own. The limits
// apply to sums of squares: an axis of length 1.04 has an error of about 0.0067 and passes the
// default 0.01.
RwMatrix* RwMatrixOptimize(RwMatrix* m, const RwMatrixTolerance* tol) {
  const RwMatrixTolerance& t = tol ? *tol : matrixGlobals().tolerance;
  RwUInt32 flags = m->flags;
  if (_rwMatrixNormalError(m) <= t.Normal) flags |= rwMATRIXTYPENORMAL;
  else flags &= ~rwMATRIXTYPENORMAL;
  if (_rwMatrixOrthogonalError(m) <= t.Orthogonal) flags |= rwMATRIXTYPEORTHOGONAL;
  else flags &= ~rwMATRIXTYPEORTHOGONAL;
  flags &= ~rwMATRIXINTERNALIDENTITY;
  // Only an orthonormal matrix can be an identity. The test includes pos, so a move of 0.2 gives
  // 0.04 and fails the default limit.
  if ((flags & rwMATRIXTYPEORTHONORMAL) == rwMATRIXTYPEORTHONORMAL) {
    RwV3d dr{m->right.x - 1.0f, m->right.y, m->right.z}, du{m->up.x, m->up.y - 1.0f, m->up.z},
        da{m->at.x, m->at.y, m->at.z - 1.0f};
    RwReal e = lengthSq(m->pos) + lengthSq(dr) + lengthSq(du) + lengthSq(da);
    if (e <= t.Identity) flags |= rwMATRIXINTERNALIDENTITY;
  }
  m->flags = flags;
  return m;
}

// To be called after writing the rows or pos directly. It only drops the claims, which sends
// RwMatrixInvert down the general path; it measures nothing.
RwMatrix* RwMatrixUpdate(RwMatrix* m) {
  m->flags &= ~(rwMATRIXTYPEORTHONORMAL | rwMATRIXINTERNALIDENTITY);
  return m;
}

RwBool RwEngineGetMatrixTolerances(RwMatrixTolerance* t) {
  *t = matrixGlobals().tolerance;
  return TRUE;
}
RwBool RwEngineSetMatrixTolerances(const RwMatrixTolerance* t) {
  matrixGlobals().tolerance = *t;
  return TRUE;
}

RwBool _rwMatrixSetMultFn(rwMatrixMultFn fn) {
  matrixGlobals().multiplyFn = fn ? fn : MatrixMultiply;
  return TRUE;
}

void* _rwMatrixOpen(void* instance, RwInt32 offset, RwInt32) {
  matrixModule.globalsOffset = offset;
  RwMatrixGlobals* g = RWPLUGINOFFSET(RwMatrixGlobals, instance, offset);
  g->matrixFreeList =
      RwFreeListCreateAndPreallocateSpace(sizeof(RwMatrix), 256, 16, 1, &matrixFreeListSpace, 0x4000D);
  if (!g->matrixFreeList) return nullptr;
  g->matrixOptimizeMask = rwMATRIXINTERNALIDENTITY;
  g->multiplyFn = MatrixMultiply;
  g->tolerance = {0.01f, 0.01f, 0.01f};
  // Raised only once the globals are complete, because from here on matrixGlobals() returns them.
  ++matrixModule.numInstances;
  return instance;
}

void* _rwMatrixClose(void* instance, RwInt32 offset, RwInt32) {
  RwMatrixGlobals* g = RWPLUGINOFFSET(RwMatrixGlobals, instance, offset);
  if (g->matrixFreeList) RwFreeListDestroy(g->matrixFreeList);
  g->matrixFreeList = nullptr;
  --matrixModule.numInstances;
  return instance;
}

// Fills the static tables during start-up, so that the arithmetic works before either module
// opens.
struct MatrixDefaultsInit {
  MatrixDefaultsInit() {
    defaultMatrixGlobals.matrixOptimizeMask = rwMATRIXINTERNALIDENTITY;
    defaultMatrixGlobals.multiplyFn = MatrixMultiply;
    defaultMatrixGlobals.tolerance = {0.01f, 0.01f, 0.01f};
    setPortableVectors(&portableVectors);
  }
};
static MatrixDefaultsInit matrixDefaultsInit;

// ---------------------------------------------------------------- bounding boxes

RwBBox* RwBBoxInitialize(RwBBox* box, const RwV3d* v) {
  box->sup = box->inf = *v;
  return box;
}

// Widens the box to take in the point. The box must already hold one, from RwBBoxInitialize, or
// stray bounds would survive.
RwBBox* RwBBoxAddPoint(RwBBox* box, const RwV3d* v) {
  if (!(box->inf.x <= v->x)) box->inf.x = v->x;
  if (!(box->inf.y <= v->y)) box->inf.y = v->y;
  if (!(box->inf.z <= v->z)) box->inf.z = v->z;
  if (box->sup.x < v->x) box->sup.x = v->x;
  if (box->sup.y < v->y) box->sup.y = v->y;
  if (box->sup.z < v->z) box->sup.z = v->z;
  return box;
}

RwBBox* RwBBoxCalculate(RwBBox* box, const RwV3d* verts, RwInt32 n) {
  // No points: no box (refused rather than reading before the array).
  if (n < 1) return nullptr;
  // Seeding from the first point rather than from zero keeps the origin out of a box that does not
  // contain it.
  RwBBoxInitialize(box, verts);
  for (RwInt32 i = 1; i < n; ++i) RwBBoxAddPoint(box, verts + i);
  return box;
}

// ---------------------------------------------------------------- matrix chunk

RwUInt32 RwMatrixStreamGetSize(const RwMatrix*) { return 64; }

// Copies bytes, so p needs no float alignment.
static void putF(RwUInt8* p, RwReal f) { std::memcpy(p, &f, 4); }
static RwReal getF(const RwUInt8* p) {
  RwReal f;
  std::memcpy(&f, p, 4);
  return f;
}

// Writes 12 floats and then 4 bytes of flags, 52 bytes in all; up.y, for example, lies at 12 + 4 =
// 16. The outer chunk's 64 bytes are those 52 plus 12 for the inner header.
const RwMatrix* RwMatrixStreamWrite(const RwMatrix* m, RwStream* stream) {
  RwMatrix w = *m;
  // The clean-up is done on the copy w, so the caller's matrix does not change.
  if ((m->flags & rwMATRIXTYPEORTHONORMAL) == rwMATRIXTYPEORTHONORMAL) RwMatrixOrthoNormalize(&w, m);
  RwUInt8 rec[52];
  const RwV3d* rows[4] = {&w.right, &w.up, &w.at, &w.pos};
  for (int i = 0; i < 4; ++i) {
    putF(rec + i * 12, rows[i]->x);
    putF(rec + i * 12 + 4, rows[i]->y);
    putF(rec + i * 12 + 8, rows[i]->z);
  }
  RwUInt32 flags = w.flags & rwMATRIXTYPEMASK;
  // The flags go out low byte first on any machine, matching how RwMatrixStreamRead puts them
  // together.
  for (int b = 0; b < 4; ++b) rec[48 + b] = RwUInt8(flags >> (8 * b));
  if (!RwStreamWriteChunkHeader(stream, rwID_MATRIX, 64) || !RwStreamWriteChunkHeader(stream, rwID_STRUCT, 52) ||
      !RwStreamWrite(stream, rec, 52)) {
    rwErrorRecord(E_RW_WRITE);
    return nullptr;
  }
  return m;
}

// Expects the stream to be inside the matrix chunk, with its header already read. If m is null a
// new matrix is created, which the caller must destroy. The record is read in full first, so a
// failed read leaves m unchanged.
RwMatrix* RwMatrixStreamRead(RwStream* stream, RwMatrix* m) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RwUInt8 rec[52] = {};
  if (!_rwStreamReadStruct(stream, rec, 52, length)) return nullptr;
  RwMatrix* dst = m ? m : RwMatrixCreate();
  if (!dst) return nullptr;
  dst->flags = 0;
  RwV3d* rows[4] = {&dst->right, &dst->up, &dst->at, &dst->pos};
  for (int i = 0; i < 4; ++i) *rows[i] = {getF(rec + i * 12), getF(rec + i * 12 + 4), getF(rec + i * 12 + 8)};
  RwUInt32 flags = RwUInt32(rec[48]) | RwUInt32(rec[49]) << 8 | RwUInt32(rec[50]) << 16 | RwUInt32(rec[51]) << 24;
  dst->flags = flags & rwMATRIXTYPEMASK;
  // Removes small errors in the stored axes so that the orthonormal flag holds true. Source and
  // target may be the same matrix here.
  if (dst->flags == rwMATRIXTYPEORTHONORMAL) RwMatrixOrthoNormalize(dst, dst);
  return dst;
}
