// The desktop's proxy settings, through GIO's GNOME proxy resolver
// (glib-networking): the settings in org.gnome.system.proxy (none, manual
// with its ignore list, or automatic by a PAC URL or WPAD). A PAC script runs
// in the glib-pacrunner service on the session bus, which keeps it for as
// long as it runs; our process never loads a script engine besides the web
// view's own. libproxy's in-process GIO module is avoided on purpose: its
// factory loads its PAC plugin, built on an older JavaScriptCore whose
// unversioned symbols clash with the one WebKitGTK 6.0 brings.
#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

// One resolver for the run: it follows the settings as they change, and the
// script behind an automatic configuration is fetched only once.
GProxyResolver* desktopResolver() {
    static GProxyResolver* const resolver = []() -> GProxyResolver* {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema =
            source ? g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE) : nullptr;
        if (!schema) return nullptr;  // the resolver would abort without its settings
        g_settings_schema_unref(schema);
        // Reading the settings loads GIO's modules, which register the resolvers.
        GSettings* settings = g_settings_new("org.gnome.system.proxy");
        g_object_unref(settings);
        GIOExtensionPoint* point = g_io_extension_point_lookup(G_PROXY_RESOLVER_EXTENSION_POINT_NAME);
        GIOExtension* gnome = point ? g_io_extension_point_get_extension_by_name(point, "gnome") : nullptr;
        if (!gnome) return nullptr;
        return G_PROXY_RESOLVER(g_object_new(g_io_extension_get_type(gnome), nullptr));
    }();
    return resolver;
}

struct Lookup {
    bool done = false;
    gchar** proxies = nullptr;
};

void lookupDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* lookup = static_cast<Lookup*>(data);
    lookup->proxies = g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(source), result, nullptr);
    lookup->done = true;
}

gboolean timedOut(gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

// GIO's names for what libcurl takes: "direct://" is a direct connection;
// plain "socks://" lets GIO try SOCKS5 first, which libcurl names socks5.
std::string curlProxy(const std::string& uri) {
    if (uri == "direct://") return "DIRECT";
    if (uri.rfind("socks://", 0) == 0) return "socks5://" + uri.substr(8);
    for (const char* scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"}) {
        if (uri.rfind(scheme, 0) == 0) return uri;
    }
    return std::string();
}

}  // namespace

std::vector<std::string> systemProxiesFor(const std::string& url, int timeoutMs) {
    std::vector<std::string> proxies;
    GProxyResolver* resolver = desktopResolver();
    if (!resolver) return proxies;

    // The answer may need a round trip to the PAC service: wait for it in a
    // context of our own, so that no other event is served meanwhile, and
    // give up when the time is out.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    GSource* timer = g_timeout_source_new(static_cast<guint>(timeoutMs));
    g_source_set_callback(timer, timedOut, cancellable, nullptr);
    g_source_attach(timer, context);
    Lookup lookup;
    g_proxy_resolver_lookup_async(resolver, url.c_str(), cancellable, lookupDone, &lookup);
    while (!lookup.done) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    if (lookup.proxies) {
        for (gchar** p = lookup.proxies; *p; ++p) {
            const std::string proxy = curlProxy(*p);
            if (!proxy.empty()) proxies.push_back(proxy);
        }
        g_strfreev(lookup.proxies);
    }
    return proxies;
}

bool proxySignsInAsUser() { return false; }

}  // namespace platform
