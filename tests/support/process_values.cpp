/*
 * Puts every process-wide value back to its starting state: the values for the update list
 * location, the catalogue, English texts, the proxy settings and last proxy entry, the transfer
 * timings, and the scripted GUI.
 */
#include "tests/support/process_values.h"

#include "app/proxy_question.h"
#include "base/catalogue.h"
#include "base/values.h"
#include "net/http_transfer.h"
#include "net/proxy_settings.h"
#include "tests/support/scripted_gui.h"

void resetProcessValues(const Text& updateListUrl) {
    setProcessValues(updateListUrl);
    fillCatalogue();
    ActiveLanguage = u"en";
    ProxySettings = ProxySettingsRecord{};
    lastProxyInput.clear();
    TransferTiming = TransferTimings();
    scripted::reset();
}
