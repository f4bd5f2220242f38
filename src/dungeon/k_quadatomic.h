// A quad of the dungeon's own making (the masking box's faces, the rope's sides, the radar cursor's
// square) as an atomic.
#pragma once

struct RpAtomic;
struct RpGeometry;
struct RpMaterial;

// Finishes a geometry of four vertices and two triangles, its vertices already set, as the triangles
// (0, 2, 1) and (1, 2, 3) of one material, and hands it to a new atomic on a frame of its own. The
// geometry is the atomic's alone afterwards; null when the atomic or its frame cannot be made.
RpAtomic* k_quadAtomic(RpGeometry* geometry, RpMaterial* material);
