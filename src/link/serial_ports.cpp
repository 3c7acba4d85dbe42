#include "serial_ports.h"
