#include "app/freed_memory.h"

#include <malloc.h>

void fixAllocatorThresholds() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptTopBytes));
}
