# ruvato_layer_include(<target> <layer>)
# Gives <target> the include root of src/<layer>: a folder in the build tree that
# holds only a link named <layer> to src/<layer>. Headers keep their spelling
# ("layer/file.h"), but a library sees only its own headers and those of the
# libraries it links, so an include that points up the layers does not compile.
function(ruvato_layer_include target layer)
  set(root ${CMAKE_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
