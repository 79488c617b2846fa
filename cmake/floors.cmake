# The floors of the tree (README, Layout): a floor's sources see their own
# floor and whatever their stated dependencies see, nothing above them. Each
# floor's include root is a folder in the build that links to that floor
# alone, so an include that runs up or sideways finds no file and the build
# fails there.

# quillbox_floor_root(<target> <folder>...): the include root of target,
# which shows the given folders of the source tree to target and to whatever
# links it.
function(quillbox_floor_root target)
  set(root ${CMAKE_BINARY_DIR}/floors/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# quillbox_floor(<floor> <source>... DEPENDS <target>...): one floor of the
# core, quillbox_<floor>, as an object library over the targets below it.
function(quillbox_floor floor)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  add_library(quillbox_${floor} OBJECT ${arg_UNPARSED_ARGUMENTS})
  quillbox_floor_root(quillbox_${floor} ${floor})
  target_link_libraries(quillbox_${floor} PUBLIC ${arg_DEPENDS})
endfunction()
