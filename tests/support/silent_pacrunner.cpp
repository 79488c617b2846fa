// A PAC service that takes every question and never answers, for the test
// of a proxy lookup that runs out of time. It takes the service's name on
// the session bus, then runs the command line it was given and ends with it.
//
//   silent-pacrunner PROGRAM ARGS...
#include <gio/gio.h>

#include <cstdio>

namespace {

const char* const kInterface =
    "<node><interface name='org.gtk.GLib.PACRunner'>"
    "<method name='Lookup'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='out'/></method></interface></node>";

GMainLoop* loop = nullptr;
char** command = nullptr;
int status = 1;

void methodCall(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                GDBusMethodInvocation* invocation, gpointer) {
    g_object_ref(invocation);  // kept, never answered
}

void childEnded(GPid, gint waitStatus, gpointer) {
    status = g_spawn_check_wait_status(waitStatus, nullptr) ? 0 : 1;
    g_main_loop_quit(loop);
}

void nameAcquired(GDBusConnection*, const char*, gpointer) {
    GPid child;
    if (!g_spawn_async(
            nullptr, command, nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN),
            nullptr, nullptr, &child, nullptr)) {
        g_main_loop_quit(loop);
        return;
    }
    g_child_watch_add(child, childEnded, nullptr);
}

void busAcquired(GDBusConnection* connection, const char*, gpointer) {
    static const GDBusInterfaceVTable table = {methodCall, nullptr, nullptr, {}};
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    g_dbus_connection_register_object(connection, "/org/gtk/GLib/PACRunner", info->interfaces[0], &table, nullptr,
                                      nullptr, nullptr);
    g_dbus_node_info_unref(info);
}

void nameLost(GDBusConnection*, const char*, gpointer) { g_main_loop_quit(loop); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: silent-pacrunner PROGRAM ARGS...\n");
        return 2;
    }
    command = argv + 1;
    loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.gtk.GLib.PACRunner", G_BUS_NAME_OWNER_FLAGS_NONE, busAcquired, nameAcquired,
                   nameLost, nullptr, nullptr);
    g_main_loop_run(loop);
    return status;
}
