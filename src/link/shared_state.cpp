#include "shared_state.h"
