#include "app/main_flow.h"

#include <optional>

#include "app/update_list_loop.h"
#include "base/catalogue.h"
#include "base/language.h"
#include "base/message_box.h"
#include "probe/webview_runtime.h"
#include "ui/main_window.h"

void mainFlow() {
    // Asked once: whether the installer worked or the user declined, the
    // flow goes on, and what the window then shows is the window's business.
    if (!webViewRuntimePresent() && showMessageBox(MessageBoxTitle, localizedMessage(u"needWebView"),
                                                   BoxFlags::YesNoInformation) == BoxAnswer::Yes) {
        installWebViewRuntime();
    }
    const Text pageLanguage = programLanguage();
    const std::optional<Text> list = runUpdateListLoop();
    if (!list) return;
    runMainWindow(*list, pageLanguage);
}
