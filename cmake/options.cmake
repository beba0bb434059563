# The build settings both builds share, the program's and the page's: one
# set of compile flags and one include root per layer.
get_filename_component(QUILLMERE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Off for a plain build, so that a newer compiler's new warning never stops a user's build;
# `make test` and CI turn it on.
option(QUILLMERE_WERROR "Treat compiler warnings as errors" OFF)

# One set of flags for every target. The model's minutes depend on every
# binary32 rounding, so the compiler may neither fuse a multiply into an add
# nor reorder a formula; round-to-nearest-even is the default and never changed.
# The sanitizers and the fuzz targets are the native build's only.
function(quillmere_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_definitions(${target} PRIVATE QUILLMERE_VERSION="${PROJECT_VERSION}")
  target_compile_options(${target} PRIVATE -Wall -Wextra
                         -ffp-contract=off -fno-fast-math -fno-associative-math)
  if(QUILLMERE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QUILLMERE_FUZZ)
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(QUILLMERE_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# One target per layer; each sees its own headers and those of the layers it
# links, and nothing else: a layer's headers are reachable only through its
# own include root (<build>/layers/<layer>/, links to the sources), so an
# include that points the wrong way fails to compile.
function(quillmere_layer target)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  foreach(header ${ARGN})
    file(RELATIVE_PATH relative ${QUILLMERE_ROOT} ${header})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
