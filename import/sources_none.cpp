#include "sources.h"

namespace quarrow {

// Platforms whose store clients and drives are not looked for yet.
std::unique_ptr<SourceFinder> MakePlatformSourceFinder() {
    return nullptr;
}

} // namespace quarrow
