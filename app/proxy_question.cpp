/*
 * Loops over a text prompt until the entry settles: empty clears the proxy settings and the
 * remembered entry, "-1" returns with nothing changed, a parsable entry sets server, user and
 * password, and anything else shows an error and asks again.
 */
#include "app/proxy_question.h"

#include "base/catalogue.h"
#include "base/message_box.h"
#include "net/proxy_settings.h"
#include "platform/text_rules.h"

Text lastProxyInput;

void askProxySettings() {
    for (;;) {
        const Text title = localizedMessage(u"askProxy");
        const Text message = localizedMessage(u"askProxyMsg");
        const Text entry = platform::trimSpaces(platform::inputDialog(title, message, 500, lastProxyInput, u"-1"));
        if (entry.empty()) {
            setProxySettings(Text());
            lastProxyInput.clear();
            return;
        }
        // A typed "-1", with or without spaces around it, also ends here as a cancel.
        if (entry == u"-1") return;
        lastProxyInput = entry;
        ProxyEntry parsed;
        if (parseProxyEntry(entry, &parsed)) {
            setProxySettings(parsed.server, parsed.user, parsed.password);
            return;
        }
        showMessageBox(MessageBoxTitle, localizedMessage(u"errProxy"), BoxFlags::OkError);
    }
}
