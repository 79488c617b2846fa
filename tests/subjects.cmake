# Every test by subject, for both builds: GoogleTest suites by their name
# (the unit., page. and wine_unit. entries), every other test by its CTest
# name. Each test gets its subject and its kind as CTest labels, so that
# `ctest -L proxy` runs the proxy's tests of every kind and `ctest -L gui`
# the tests of one kind. A test or suite that no subject names stops the
# configuration.
#
# The kind follows from the name: unit.* and page.* (GoogleTest) unit,
# page_* browser (the page in a real browser), gui_* gui (the real program's
# windows), fuzz_* fuzz, wine_* wine, and tool for the tests that run the
# release or PowerShell end to end.

set(quillbox_test_subjects text messages files probe transfer list proxy setup signature page window bridge release)

set(quillbox_subject_text TextConversion SchemeAndHost WildcardMatch fuzz_command_line)
set(quillbox_subject_messages Catalogue SystemTexts MessageBox fuzz_localized_message gui_button_labels
  gui_failure_causes gui_dialog_accessibility wine_language wine_dialogs wine_dialog_names)
set(quillbox_subject_files FileSharing FindEntries PathSize TemporaryFolder SystemEnvironment)
set(quillbox_subject_probe MailClients WebViewRuntime RuntimeInstaller gui_outlook_classic_32 gui_webview_runtime)
set(quillbox_subject_transfer HttpTransfer HttpsTransfer FailedTransfer HttpStatusCause ResumedDownload WinTransfer
  WinBuild)
set(quillbox_subject_list UpdateListLoop UpdateListFile fuzz_update_list gui_update_list_boxes gui_list_waiting)
set(quillbox_subject_proxy ProxyPrompt InputDialogLayout EnvironmentProxy DesktopProxy ProxyCredentials
  fuzz_proxy_entry gui_input_dialog gui_dialog_keys gui_proxy_dialog gui_proxy_auth gui_system_proxy wine_dialog_keys)
set(quillbox_subject_setup RunAndCapture StartDocument SetupFileName SetupTargetPath SetupHandlers SingleTextArgument
  WinRunner WinSetupHandler WinStartDocument fuzz_arguments gui_install_button gui_install_by_keys
  gui_progress_states)
set(quillbox_subject_signature SignerName SignatureReport Signature SignatureCommand StandIn fuzz_signature_report
  powershell_reference)
set(quillbox_subject_page PageAssembly PageLogo page_browser fuzz_assemble_page gui_page_stays)
set(quillbox_subject_window BusyWindowLayout gui_main_window gui_live_window gui_small_screen
  gui_start_without_display gui_one_at_a_time wine_live_window wine_small_screen wine_busy_window
  wine_one_at_a_time wine_program wine_resources wine_library_search wine_loader_copy)
set(quillbox_subject_bridge WebViewBridge BrowserArgument gui_bridge wine_webview2)
set(quillbox_subject_release release_installer_refused release_reproducible release_path_refused
  release_signed_pkcs12 release_signed_pkcs11 release_wrong_signer release_sign_refused release_unsigned)
# Runs the suites of every subject once; each wine_unit.<suite> entry needs it.
set(quillbox_tests_of_every_subject wine_unit_suite)

# quillbox_test_suites(<out> <file>...): the GoogleTest suites the files declare.
function(quillbox_test_suites out)
  set(suites)
  foreach(file IN LISTS ARGN)
    if(file MATCHES "_test\\.cpp$")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
      file(STRINGS ${file} declarations REGEX "^TEST(_F)?\\([A-Za-z0-9_]+,")
      foreach(declaration IN LISTS declarations)
        string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${declaration}")
        list(APPEND suites ${suite})
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

# quillbox_test_subject(<out> <name>): the subject whose list holds name.
function(quillbox_test_subject out name)
  foreach(subject IN LISTS quillbox_test_subjects)
    if(name IN_LIST quillbox_subject_${subject})
      set(${out} ${subject} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "The test ${name} has no subject in tests/subjects.cmake")
endfunction()

function(quillbox_test_kind out name)
  if(name MATCHES "^(unit|page)\\.")
    set(kind unit)
  elseif(name MATCHES "^page_")
    set(kind browser)
  elseif(name MATCHES "^(gui|fuzz|wine)_")
    set(kind ${CMAKE_MATCH_1})
  else()
    set(kind tool)
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# quillbox_label_tests(): labels every test this folder has added so far.
# The tests of real windows (gui, wine) share one X server, its focus and
# its clipboard: one of them at a time, while any other test may run beside
# it (ctest -j2).
function(quillbox_label_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    quillbox_test_kind(kind ${test})
    if(kind MATCHES "^(gui|wine)$")
      set_tests_properties(${test} PROPERTIES RESOURCE_LOCK display)
    endif()
    if(test IN_LIST quillbox_tests_of_every_subject)
      set_tests_properties(${test} PROPERTIES LABELS ${kind})
      continue()
    endif()
    # A wine_unit.<suite> entry goes by its suite.
    string(REGEX REPLACE "^wine_unit\\." "" name ${test})
    quillbox_test_subject(subject ${name})
    set_tests_properties(${test} PROPERTIES LABELS "${subject};${kind}")
  endforeach()
endfunction()

# quillbox_label_discovered_tests(<target> <prefix> <file>...): labels the
# cases that gtest_discover_tests(<target> TEST_PREFIX <prefix>) finds when
# CTest runs, by their suites; the files are the target's test sources,
# whose suites must each have a subject.
function(quillbox_label_discovered_tests target prefix)
  quillbox_test_suites(suites ${ARGN})
  quillbox_test_kind(kind ${prefix})
  set(script "# Written by tests/subjects.cmake: the labels of ${target}'s cases.\n")
  foreach(suite IN LISTS suites)
    quillbox_test_subject(subject ${suite})
    string(APPEND script "set(subject_${suite} ${subject})\n")
  endforeach()
  string(APPEND script "foreach(test IN LISTS ${target}_TESTS)
  string(REGEX REPLACE \"^[^.]+\\\\.([^.]+)\\\\..*\" \"\\\\1\" suite \"\${test}\")
  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${subject_\${suite}};${kind}\")
endforeach()\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${file} "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
