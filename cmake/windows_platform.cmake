# The Windows build's libraries and settings, included by the top-level
# CMakeLists.txt in place of the Linux ones, before the platform layer
# (platform/platform.cmake). libcurl (Schannel, SSPI) and
# PCRE are static builds from Debian's source packages that
# tools/windows_setup.sh leaves in build/windows-deps/<triplet>.

if(NOT QUILLBOX_WINDOWS_TRIPLET)
  set(QUILLBOX_WINDOWS_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
endif()
set(QUILLBOX_WINDOWS_DEPS "${PROJECT_SOURCE_DIR}/build/windows-deps/${QUILLBOX_WINDOWS_TRIPLET}" CACHE PATH
    "Prefix of the cross-built libcurl and PCRE")
foreach(library curl pcre)
  if(NOT EXISTS "${QUILLBOX_WINDOWS_DEPS}/lib/lib${library}.a")
    message(FATAL_ERROR "${QUILLBOX_WINDOWS_DEPS}/lib/lib${library}.a is missing: run tools/windows_setup.sh")
  endif()
endforeach()

# A program is the same byte for byte wherever it is built, so that anyone
# can check a published one against its commit: source and build folders
# mapped to fixed names wherever a path is recorded, and archives without
# owners or times. The linker takes the time in the headers from
# SOURCE_DATE_EPOCH when it is set, as the release sets it to the commit's.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=src>
                    $<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>)
foreach(language C CXX ASM)
  set(CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

# How our code sees the Win32 API: wide functions, Vista (the oldest system
# the manifest names) and later. The platform layer passes it on to all that
# links it; the small Windows programs of the tests link it themselves.
add_library(quillbox_win32_api INTERFACE)
target_compile_definitions(quillbox_win32_api INTERFACE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0600 WINVER=0x0600)

add_library(CURL::libcurl INTERFACE IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QUILLBOX_WINDOWS_DEPS}/include"
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "${QUILLBOX_WINDOWS_DEPS}/lib/libcurl.a;ws2_32;crypt32;bcrypt;secur32;advapi32")

add_library(PkgConfig::PCRE INTERFACE IMPORTED)
set_target_properties(PkgConfig::PCRE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QUILLBOX_WINDOWS_DEPS}/include"
  INTERFACE_COMPILE_DEFINITIONS PCRE_STATIC
  INTERFACE_LINK_LIBRARIES "${QUILLBOX_WINDOWS_DEPS}/lib/libpcre.a")

# The JSON reader is header-only: Debian's copy serves both builds. Its
# folder is linked in alone, so no other host header can reach the cross
# compiler.
set(quillbox_json_include "${CMAKE_BINARY_DIR}/generated/json-include")
if(NOT EXISTS "/usr/include/nlohmann/json.hpp")
  message(FATAL_ERROR "/usr/include/nlohmann/json.hpp is missing: run tools/setup.sh")
endif()
file(MAKE_DIRECTORY "${quillbox_json_include}")
file(CREATE_LINK /usr/include/nlohmann "${quillbox_json_include}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${quillbox_json_include}")

# Microsoft's WebView2 SDK from NuGet (tools/webview2/fetch.sh): the header
# the web view back end is built from, and the loader each program carries
# for its own architecture.
set(QUILLBOX_WEBVIEW2_SDK "${QUILLBOX_WINDOWS_DEPS}/../webview2" CACHE PATH
    "The unpacked Microsoft.Web.WebView2 package")
get_filename_component(QUILLBOX_WEBVIEW2_SDK "${QUILLBOX_WEBVIEW2_SDK}" ABSOLUTE)
if(NOT EXISTS "${QUILLBOX_WEBVIEW2_SDK}/build/native/include/WebView2.h")
  message(FATAL_ERROR "${QUILLBOX_WEBVIEW2_SDK} holds no WebView2 SDK: run tools/windows_setup.sh")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QUILLBOX_WEBVIEW2_LOADER "${QUILLBOX_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll")
else()
  set(QUILLBOX_WEBVIEW2_LOADER "${QUILLBOX_WEBVIEW2_SDK}/build/native/x86/WebView2Loader.dll")
endif()
# WebView2.h includes EventToken.h, which MinGW-w64 ships as eventtoken.h.
set(quillbox_webview2_include "${CMAKE_BINARY_DIR}/generated/webview2-include")
file(WRITE "${quillbox_webview2_include}/EventToken.h.new" "#include <eventtoken.h>\n")
configure_file("${quillbox_webview2_include}/EventToken.h.new" "${quillbox_webview2_include}/EventToken.h" COPYONLY)
add_library(quillbox_webview2_sdk INTERFACE)
target_include_directories(quillbox_webview2_sdk SYSTEM INTERFACE
  "${QUILLBOX_WEBVIEW2_SDK}/build/native/include" "${quillbox_webview2_include}")
