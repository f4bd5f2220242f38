#include "particles/pending.h"
