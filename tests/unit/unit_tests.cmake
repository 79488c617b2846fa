# The unit tests both builds compile, over the Linux layer and, under Wine,
# over the Win32 layer. A case that only one layer can show is marked in
# its file; files that only one layer can run are listed by that build.
set(quillbox_shared_unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/text_conversion_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_sharing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_size_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temporary_folder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_clients_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_transfer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_list_decoding_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_texts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proxy_settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_dialog_layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_and_wildcard_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signer_name_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_file_name_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview_bridge_test.cpp
  # The bridge format of the WebView2 back end is portable; only Windows
  # links it into the program.
  ${CMAKE_CURRENT_LIST_DIR}/../../platform/webview_bridge.cpp
)
