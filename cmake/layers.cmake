# The layers both builds compile, the program's and the page's, so that an
# include the wrong way fails in either. One folder is one target, taken by a
# glob; a target sees only its own headers and those of what it links.
# `single` is the arithmetic (with the Failure it throws), the one part of
# the console that the model uses; `keys` the key decoder, which the terminal
# and the page both use; `texts` the screens' words, which the command line
# quotes too. The program's entries (flow/main.cc, flow/web_main.cc) compose;
# each build adds its own back ends and entry.
#
# The arrows, A -> B where A uses B; the native build's own layers and the
# layer probes (CMakeLists.txt) read the same table.
set(QUILLMERE_LAYERS
    "host         host"
    "keys         host/keys            host"
    "web_keys     host/web/keys        keys"
    "single       console/single"
    "console      console              single host"
    "model        model                single"
    "texts        texts"
    "answers      answers              model console"
    "flow         flow                 model console texts")

# Adds the layers of `table` (rows as in QUILLMERE_LAYERS), each target
# quillmere_<name> made of the one folder's sources and headers; a folder
# without sources is a target of headers alone. The entries are left out.
function(quillmere_add_layers)
  foreach(row ${ARGN})
    string(REGEX MATCHALL "[^ ]+" fields "${row}")
    list(POP_FRONT fields name folder)
    set(target quillmere_${name})
    file(GLOB sources CONFIGURE_DEPENDS ${QUILLMERE_ROOT}/${folder}/*.cc)
    list(FILTER sources EXCLUDE REGEX "/flow/(web_)?main\\.cc$")
    file(GLOB headers CONFIGURE_DEPENDS ${QUILLMERE_ROOT}/${folder}/*.h)
    list(TRANSFORM fields PREPEND quillmere_)
    if(sources)
      add_library(${target} STATIC ${sources})
      quillmere_options(${target})
      quillmere_layer(${target} ${headers})
      target_link_libraries(${target} PUBLIC ${fields})
    else()
      add_library(${target} INTERFACE)
      quillmere_layer(${target} ${headers})
      target_link_libraries(${target} INTERFACE ${fields})
    endif()
  endforeach()
endfunction()

quillmere_add_layers(${QUILLMERE_LAYERS})
# The page's keys are the page's, built natively too so that the unit tests check them.
set_target_properties(quillmere_web_keys PROPERTIES EXCLUDE_FROM_ALL ON)
