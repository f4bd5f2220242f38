// Engine core services that are not built yet: each does the least its callers rely on. The built parts'
// headers are included so that callers of the start-up code find them here too.
#pragma once
#include "engine/core/rplight.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwresources.h"
#include "engine/core/rwtexture.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"
