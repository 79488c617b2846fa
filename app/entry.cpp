#include "platform/platform.h"

#include "app/build_settings.h"
#include "app/main_flow.h"
#include "base/catalogue.h"
#include "base/startup_marks.h"
#include "base/values.h"

int appEntry() {
    markStartup("entry");
    // A second start only brings the first one's window forward.
    if (!platform::claimSingleInstance()) return 0;
    platform::initComAndControls();
    platform::setDriveCFolder(buildDriveCFolder());
    setProcessValues(platform::utf8ToText(buildUpdateListUrl()));
    fillCatalogue();
    markStartup("platform init");
    mainFlow();
    // Shutdown: windows, libraries and the heap go with the process; the
    // downloaded setups stay where they are.
    return 0;
}
