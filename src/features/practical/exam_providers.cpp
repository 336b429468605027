#include "features/practical/exam_providers.h"

#include "data/providers.h"

namespace zp {

std::shared_ptr<StarterFiles> desktopStarterFiles(Ref &ref)
{
    // The container owns the client for as long as this value lives.
    ApiClient &api = *ref.watch(apiClientProvider);
    Clock *clock = ref.watch(clockProvider);
    return std::make_shared<DesktopStarterFiles>(api, *clock);
}

PracticalUpload backendPracticalUpload(Ref &ref)
{
    return practicalUploadThrough(*ref.watch(apiClientProvider));
}

} // namespace zp
