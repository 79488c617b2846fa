# The Windows programs: their resources, the runtime installer and the
# WebView2 loader they carry, and the Wine test suites.
# Included by the top-level CMakeLists.txt for a MinGW-w64 build.

option(QUILLBOX_RELEASE "A release build, which must carry the vendor's web view runtime installer" OFF)

# The manifest names the program's own architecture, in both places: Windows
# refuses to start a program whose manifest names another.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QUILLBOX_MANIFEST_ARCHITECTURE amd64)
else()
  set(QUILLBOX_MANIFEST_ARCHITECTURE X86)
endif()

# ---- resources ----------------------------------------------------------

set(resource_dir ${CMAKE_BINARY_DIR}/generated/resources)
file(MAKE_DIRECTORY ${resource_dir})

# The icon: four 32-bit images with alpha and a 256-pixel PNG, each rendered
# from our logo at its own size.
find_program(QUILLBOX_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QUILLBOX_ICOTOOL icotool REQUIRED)
set(icon_images)
foreach(size 16 24 32 48 256)
  set(image ${resource_dir}/icon-${size}.png)
  add_custom_command(
    OUTPUT ${image}
    COMMAND ${QUILLBOX_RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${image}
            ${PROJECT_SOURCE_DIR}/web/logo.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/web/logo.svg
    VERBATIM)
  list(APPEND icon_images ${image})
endforeach()
set(QUILLBOX_ICON_FILE ${resource_dir}/quillbox.ico)
add_custom_command(
  OUTPUT ${QUILLBOX_ICON_FILE}
  COMMAND ${QUILLBOX_ICOTOOL} --create --output=${QUILLBOX_ICON_FILE}
          ${resource_dir}/icon-16.png ${resource_dir}/icon-24.png ${resource_dir}/icon-32.png
          ${resource_dir}/icon-48.png --raw=${resource_dir}/icon-256.png
  DEPENDS ${icon_images}
  COMMENT "Making the program icon"
  VERBATIM)

# The manifest pins to the system folder, after the 35 libraries it always
# lists, every library the program imports that Windows does not already
# take from there: not its known DLLs, and not the common controls, which
# come from the side-by-side assembly it depends on (a pin would clash with
# that). tests/windows/resources.py compares the pins with the imports.
set(QUILLBOX_MANIFEST_FILE ${resource_dir}/quillbox.manifest)
configure_file(${PROJECT_SOURCE_DIR}/resources/quillbox.manifest.in ${QUILLBOX_MANIFEST_FILE} @ONLY)
set(QUILLBOX_RESOURCE_SCRIPT ${resource_dir}/quillbox.rc)
configure_file(${PROJECT_SOURCE_DIR}/resources/quillbox.rc.in ${QUILLBOX_RESOURCE_SCRIPT} @ONLY)
set_source_files_properties(${QUILLBOX_RESOURCE_SCRIPT} PROPERTIES
  OBJECT_DEPENDS "${QUILLBOX_ICON_FILE};${QUILLBOX_MANIFEST_FILE}")
add_custom_target(quillbox_icon DEPENDS ${QUILLBOX_ICON_FILE})

# The resources as one object library, linked into every program.
add_library(quillbox_resources OBJECT ${QUILLBOX_RESOURCE_SCRIPT})
add_dependencies(quillbox_resources quillbox_icon)

# ---- programs -------------------------------------------------------------

include(${PROJECT_SOURCE_DIR}/resources/webview2_loader.cmake)
# Microsoft's loader for this architecture, which the shipped program carries.
quillbox_webview2_loader(quillbox-webview2-loader "${QUILLBOX_WEBVIEW2_LOADER}")

# The shipped program (cmake/programs.cmake), with the resources, the runtime
# installer and Microsoft's WebView2 loader.
quillbox_program(quillbox URL "${QUILLBOX_UPDATE_LIST_URL}")

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()
