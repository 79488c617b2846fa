# The programs of either build: the platform's start (platform/linux/main.cpp
# or, a GUI program, platform/win32/main.cpp) and build settings over the
# core, the GUI services and the web view runtime's installer, beside
# everything else the build makes.
#
# quillbox_program(<name> URL <update list> [DRIVE <folder>]
#                  | SETTINGS <source> [INSTALLER <object library>]
#                  [LOADER <object library>])
#   URL, DRIVE  the settings: where the update list is, and the folder that
#               stands for drive C: on Linux (empty: drive_c beside the
#               program); the program carries the installer for that drive
#   SETTINGS    a settings source of its own instead (the test flavour's,
#               which reads them from the environment), with the installer
#               that INSTALLER names or else the one for drive_c
#   LOADER      Windows: the WebView2 loader to carry in place of
#               Microsoft's
function(quillbox_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "URL;DRIVE;SETTINGS;INSTALLER;LOADER" "")
  set(settings "${arg_SETTINGS}")
  if(NOT settings)
    quillbox_c_string(QUILLBOX_UPDATE_LIST_URL_C "${arg_URL}")
    quillbox_c_string(QUILLBOX_DRIVE_C_C "${arg_DRIVE}")
    set(settings ${CMAKE_BINARY_DIR}/generated/${name}_settings.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/app/build_settings.cpp.in ${settings} @ONLY)
  endif()
  set(installer "${arg_INSTALLER}")
  if(NOT installer)
    set(installer ${name}-runtime-installer)
    quillbox_runtime_installer(${installer} DRIVE "${arg_DRIVE}")
  endif()
  if(WIN32)
    add_executable(${name} WIN32 ${PROJECT_SOURCE_DIR}/platform/win32/main.cpp ${settings})
    set(loader quillbox-webview2-loader)
    if(arg_LOADER)
      set(loader ${arg_LOADER})
    endif()
    target_link_libraries(${name} PRIVATE quillbox_resources ${loader})
    target_link_options(${name} PRIVATE -municode)
    # A release carries no symbols or debugging sections: the C and C++
    # runtimes' own would double the download.
    if(QUILLBOX_RELEASE)
      target_link_options(${name} PRIVATE -s)
    endif()
  else()
    add_executable(${name} ${PROJECT_SOURCE_DIR}/platform/linux/main.cpp ${settings})
    add_dependencies(${name} quillbox_runtime_files)
  endif()
  target_link_libraries(${name} PRIVATE quillbox_core quillbox_gui ${installer})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
