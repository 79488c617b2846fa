# Data that a program carries inside itself: one file assembled into an
# object library with .incbin, through a template of the assembly (.S.in)
# that names the file as @QUILLBOX_PAYLOAD_FILE_ESCAPED@.

# quillbox_incbin(<target> <template> <file>)
function(quillbox_incbin target template file)
  string(REPLACE "\\" "\\\\" QUILLBOX_PAYLOAD_FILE_ESCAPED "${file}")
  string(REPLACE "\"" "\\\"" QUILLBOX_PAYLOAD_FILE_ESCAPED "${QUILLBOX_PAYLOAD_FILE_ESCAPED}")
  set(source ${CMAKE_BINARY_DIR}/generated/${target}.S)
  configure_file(${template} ${source} @ONLY)
  add_library(${target} OBJECT ${source})
  # Assembled anew whenever the file changes.
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${file}")
endfunction()
