#include "platform/pending.h"

#include "platform/notbuilt.h"

