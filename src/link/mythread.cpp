#include "mythread.h"
