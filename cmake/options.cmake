# The build settings both builds share, the program's and the page's: one
# set of compile flags and one include root per layer.
get_filename_component(QUILLMERE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Off for a plain build, so that a newer compiler's new warning never stops a user's build;
# `make test` and CI turn it on.
option(QUILLMERE_WERROR "Treat compiler warnings as errors" OFF)

# The distribution's hardening, for every target of a plain build (not under
# the sanitizers, which bring their own checks): fortified libc calls, stack
# protection, a position-independent program and a read-only relocation
# table bound at start. None of it touches the arithmetic.
# The page (Emscripten) has none of it to take. A distribution's build
# turns it off and gives its own (debian/rules: dpkg-buildflags).
option(QUILLMERE_HARDENING "Add the hardening flags (off where the caller's flags bring them)" ON)
if(NOT EMSCRIPTEN AND QUILLMERE_HARDENING)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  check_pie_supported()
  set(hardening_flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "QUILLMERE_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      list(APPEND hardening_flags ${flag})
    endif()
  endforeach()
endif()
function(quillmere_hardening target)
  if(NOT QUILLMERE_HARDENING OR QUILLMERE_SANITIZE OR QUILLMERE_FUZZ OR EMSCRIPTEN)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE ${hardening_flags})
  target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
endfunction()

# The same bytes from any folder: the paths the compiler writes into a program
# (each source place's file name, the layers' include roots inside the build
# folder) are written relative to the tree. The build folder's map comes
# last, so that it wins where the build folder lies inside the tree.
set(path_map_flags -ffile-prefix-map=${QUILLMERE_ROOT}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

# One set of flags for every target. The model's minutes depend on every
# binary32 rounding, so the compiler may neither fuse a multiply into an add
# nor reorder a formula; round-to-nearest-even is the default and never changed.
# Those correctness flags come last on every compile line, after the
# caller's CXXFLAGS (CMAKE_CXX_FLAGS, which come first) and after every other
# option here, so that no -ffp-contract=fast or -Ofast given by a caller or
# a distribution's build can undo them.
# The sanitizers and the fuzz targets are the native build's only.
set(correctness_flags -ffp-contract=off -fno-fast-math -fno-associative-math)
function(quillmere_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_definitions(${target} PRIVATE QUILLMERE_VERSION="${PROJECT_VERSION}")
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUILLMERE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  quillmere_hardening(${target})
  target_compile_options(${target} PRIVATE ${path_map_flags})
  if(QUILLMERE_FUZZ)
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(QUILLMERE_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  target_compile_options(${target} PRIVATE ${correctness_flags})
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
