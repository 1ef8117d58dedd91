// Reaches only its own folder, a folder it may include and the system.
#include "core/storage/record.h"
#include <core/storage/record.h>

#include <vector>

int cleanSize() { return int(std::vector<int>(recordSize()).size()); }
