#include "uCheckAll.h"
