#include "tests/support/process_values.h"

#include "app/catalogue.h"
#include "app/values.h"
#include "net/proxy_settings.h"
#include "tests/support/scripted_gui.h"

void resetProcessValues(const Text& updateListUrl) {
    setProcessValues(updateListUrl);
    fillCatalogue();
    ActiveLanguage = u"en";
    ProxySettings = ProxySettingsRecord{};
    lastProxyInput.clear();
    scripted::reset();
}
