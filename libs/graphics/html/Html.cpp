#include "html/Html.h"

#include "core/RefPtr.h"
#include "html/HtmlRenderer.h"

namespace {

qel_refptr<CHtmlServices>& installedServices()
{
    // The renderer of this library until another is installed.
    static qel_refptr<CHtmlServices> services = new CHtmlRendererServices();
    return services;
}

} // namespace

void CHtmlServices::install(CHtmlServices* services) { installedServices() = services; }

CHtmlServices* CHtmlServices::installed() { return installedServices().get(); }
