# The platform layer of each build, the one place its sources are listed:
# quillbox_platform, everything that talks to the operating system, and
# quillbox_gui, the GUI services, which the unit tests replace with a
# scripted stand-in so that the core's flows run without a display.
# Included by the top-level CMakeLists.txt once the libraries are found.

set(quillbox_platform_sources platform/common.cpp platform/dialog_layout.cpp platform/text_rules.cpp)
if(WIN32)
  list(APPEND quillbox_platform_sources
    platform/win32/text.cpp
    platform/win32/system.cpp
    platform/win32/files.cpp
    platform/win32/process.cpp
    platform/win32/proxy.cpp
    platform/win32/certificate.cpp
    platform/win32/browser_arguments.cpp)
  set(quillbox_platform_libraries quillbox_win32_api ole32 comctl32 shell32 shlwapi user32 gdi32 uuid crypt32)
  set(quillbox_gui_sources
    platform/win32/gui.cpp
    platform/win32/scrolling.cpp
    platform/win32/dialogs.cpp
    platform/win32/input_dialog.cpp
    platform/win32/busy_window.cpp
    platform/win32/window.cpp
    platform/win32/webview2_engine.cpp
    platform/win32/webview2_loader.cpp
    platform/win32/instance.cpp
    platform/webview_bridge.cpp)
  set(quillbox_gui_libraries quillbox_webview2_sdk nlohmann_json::nlohmann_json)
else()
  list(APPEND quillbox_platform_sources
    platform/linux/text.cpp
    platform/linux/system.cpp
    platform/linux/files.cpp
    platform/linux/process.cpp
    platform/linux/proxy.cpp
    platform/linux/certificate.cpp)
  set(quillbox_platform_libraries ${CMAKE_DL_LIBS} PkgConfig::GIO OpenSSL::Crypto)
  set(quillbox_gui_sources
    platform/linux/gui.cpp
    platform/linux/dialogs.cpp
    platform/linux/input_dialog.cpp
    platform/linux/busy_window.cpp
    platform/linux/window.cpp
    platform/linux/webview_engine.cpp
    platform/linux/instance.cpp)
  set(quillbox_gui_libraries PkgConfig::GTK4 PkgConfig::WEBKIT X11)
endif()

add_library(quillbox_platform STATIC ${quillbox_platform_sources})
quillbox_floor_root(quillbox_platform platform)
target_link_libraries(quillbox_platform PUBLIC ${quillbox_platform_libraries})

add_library(quillbox_gui STATIC ${quillbox_gui_sources})
target_link_libraries(quillbox_gui PUBLIC quillbox_platform ${quillbox_gui_libraries})
