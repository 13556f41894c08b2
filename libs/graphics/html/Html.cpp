#include "html/Html.h"

#include "core/RefPtr.h"

namespace {

qel_refptr<CHtmlServices>& installedServices()
{
    static qel_refptr<CHtmlServices> services;
    return services;
}

} // namespace

void CHtmlServices::install(CHtmlServices* services) { installedServices() = services; }

CHtmlServices* CHtmlServices::installed() { return installedServices().get(); }
