#include "MoveGen.h"
