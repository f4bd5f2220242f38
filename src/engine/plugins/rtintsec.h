// Exact overlap tests of one triangle against a sphere or an axis-aligned box, for the collision
// walkers; pure functions of their arguments.
#pragma once
#include "engine/core/rwcamera.h"
#include "engine/core/rwmatrix.h"

// TRUE when the sphere and the triangle overlap. The unit normal is written once the triangle has
// passed the axis tests, the signed distance of the centre from the plane (positive on the side
// the normal faces) once it has passed the plane test as well.
RwBool RtIntersectionSphereTriangle(const RwSphere* sphere, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2,
                                    RwV3d* normal, RwReal* distance);
// TRUE when the box and the triangle overlap; a vertex on the box's surface counts as inside.
RwBool RtIntersectionBBoxTriangle(const RwBBox* box, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2);
