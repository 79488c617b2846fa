# The web view runtime's installer that every program carries for a machine
# without the runtime: one block of data assembled into the executable with
# .incbin, so it is written out at run time exactly as it was built in.
#
# The installer is the one named by QUILLBOX_WEBVIEW_INSTALLER (for the
# Windows programs: the vendor's bootstrap installer, which a release build
# must carry). Otherwise a test build carries a stand-in of ours that creates
# the runtime folder: on Windows one for every program
# (tools/webview_runtime_standin_windows.c); on Linux one for each program
# (tools/webview_runtime_standin.c), since each program's drive C: folder is
# a build setting of its own.
include(${CMAKE_CURRENT_LIST_DIR}/incbin.cmake)
enable_language(ASM)

set(QUILLBOX_WEBVIEW_INSTALLER "" CACHE FILEPATH
    "Installer the programs carry for a missing web view runtime (empty on Linux: our stand-in)")

# quillbox_runtime_installer(<target> DRIVE <folder>)
# quillbox_runtime_installer(<target> ENV <variable>)
# Makes the object library <target> holding the payload: the installer named
# by QUILLBOX_WEBVIEW_INSTALLER, or else the stand-in for the given drive C:
# folder (empty: drive_c beside the program that starts it), or for the
# folder that the environment variable names when it runs.
function(quillbox_runtime_installer target kind value)
  set(standin "")
  if(QUILLBOX_WEBVIEW_INSTALLER)
    set(payload "${QUILLBOX_WEBVIEW_INSTALLER}")
  elseif(WIN32)
    if(QUILLBOX_RELEASE)
      message(FATAL_ERROR "QUILLBOX_WEBVIEW_INSTALLER must name the web view runtime's bootstrap installer")
    endif()
    set(standin quillbox-runtime-standin)
    if(NOT TARGET ${standin})
      add_executable(${standin} ${PROJECT_SOURCE_DIR}/tools/webview_runtime_standin_windows.c)
      target_link_libraries(${standin} PRIVATE quillbox_win32_api)
      target_link_options(${standin} PRIVATE -municode)
      set_target_properties(${standin} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/payloads)
    endif()
    set(payload ${CMAKE_BINARY_DIR}/payloads/${standin}.exe)
  else()
    set(standin ${target}-standin)
    set(config_dir ${CMAKE_BINARY_DIR}/generated/${standin})
    quillbox_c_string(value_c "${value}")
    if(kind STREQUAL "ENV")
      set(config "#define STANDIN_DRIVE_C_VARIABLE ${value_c}\n")
    else()
      set(config "#define STANDIN_DRIVE_C ${value_c}\n")
    endif()
    file(WRITE ${config_dir}/standin_drive_c.h.new "${config}")
    configure_file(${config_dir}/standin_drive_c.h.new ${config_dir}/standin_drive_c.h COPYONLY)
    add_executable(${standin} ${PROJECT_SOURCE_DIR}/tools/webview_runtime_standin.c)
    target_include_directories(${standin} PRIVATE ${config_dir})
    set_target_properties(${standin} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/payloads)
    set(payload ${CMAKE_BINARY_DIR}/payloads/${standin}${CMAKE_EXECUTABLE_SUFFIX})
  endif()

  quillbox_incbin(${target} ${PROJECT_SOURCE_DIR}/resources/runtime_installer.S.in "${payload}")
  if(standin)
    add_dependencies(${target} ${standin})
  endif()
endfunction()
