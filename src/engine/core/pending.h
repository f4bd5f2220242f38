// Engine core services that are not built yet: none are left. A placeholder of the engine core is
// declared here and nothing else; the built parts have their own headers (rwcore.h has them all).
#pragma once
