#include "meter_sim.h"
