#include "logs.h"
