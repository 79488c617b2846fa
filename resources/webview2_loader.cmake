# The WebView2 loader library that every Windows program carries inside
# itself: one block of data assembled into the executable with .incbin, and
# written out and checked at run time (platform/win32/webview2_engine.cpp),
# so that no loader is ever found by name beside the program.
include(${CMAKE_CURRENT_LIST_DIR}/incbin.cmake)

# quillbox_webview2_loader(<target> <library>)
# Makes the object library <target> holding the given loader: Microsoft's
# WebView2Loader.dll for the program's architecture, or a test build's
# stand-in.
function(quillbox_webview2_loader target library)
  quillbox_incbin(${target} ${PROJECT_SOURCE_DIR}/resources/webview2_loader.S.in "${library}")
endfunction()
