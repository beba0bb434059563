# The layers both builds compile, the program's and the page's, so that an
# include the wrong way fails in either. The arrows:
#   flow -> model, console;  answers -> model, console;  model -> single;
#   console -> single, host;  keys, web_keys -> host;  web_keys -> keys.
# `single` is the arithmetic (console/single.h, with the Failure it throws
# and the bit cast it uses), the one part of the console that the model uses.
# `keys` is the key decoder, pure, which the terminal and the page both use.
# The program's entries (flow/main.cc, flow/web_main.cc) compose; each build
# adds its own back ends and entry.
set(root ${QUILLMERE_ROOT})

# The host's interface, and the grid, key queue and in-memory host its back ends share.
add_library(quillmere_host INTERFACE)
quillmere_layer(quillmere_host ${root}/host/host.h ${root}/host/cell_grid.h
                ${root}/host/key_queue.h ${root}/host/grid_host.h)

set(single_headers ${root}/console/single.h ${root}/console/failure.h ${root}/console/bit_cast.h)
add_library(quillmere_single STATIC ${root}/console/single.cc)
quillmere_options(quillmere_single)
quillmere_layer(quillmere_single ${single_headers})

file(GLOB console_sources CONFIGURE_DEPENDS ${root}/console/*.cc)
list(FILTER console_sources EXCLUDE REGEX "/console/single\\.cc$")
file(GLOB console_headers CONFIGURE_DEPENDS ${root}/console/*.h)
list(REMOVE_ITEM console_headers ${single_headers})
add_library(quillmere_console STATIC ${console_sources})
quillmere_options(quillmere_console)
quillmere_layer(quillmere_console ${console_headers})
target_link_libraries(quillmere_console PUBLIC quillmere_single quillmere_host)

file(GLOB model_sources CONFIGURE_DEPENDS ${root}/model/*.cc)
file(GLOB model_headers CONFIGURE_DEPENDS ${root}/model/*.h)
add_library(quillmere_model STATIC ${model_sources})
quillmere_options(quillmere_model)
quillmere_layer(quillmere_model ${model_headers})
target_link_libraries(quillmere_model PUBLIC quillmere_single)

file(GLOB flow_sources CONFIGURE_DEPENDS ${root}/flow/*.cc)
list(FILTER flow_sources EXCLUDE REGEX "/flow/(web_)?main\\.cc$")
file(GLOB flow_headers CONFIGURE_DEPENDS ${root}/flow/*.h)
add_library(quillmere_flow STATIC ${flow_sources})
quillmere_options(quillmere_flow)
quillmere_layer(quillmere_flow ${flow_headers})
target_link_libraries(quillmere_flow PUBLIC quillmere_model quillmere_console)

# The questions' answers, which the command line gives and the page can:
# these files of cli/, the rest of which is the command line's own.
set(QUILLMERE_ANSWERS_FILES answers shown clock_time hour_fit label_list chapter_file chapters
    chapter_view)
set(answers_sources)
set(answers_headers)
foreach(name ${QUILLMERE_ANSWERS_FILES})
  list(APPEND answers_sources ${root}/cli/${name}.cc)
  list(APPEND answers_headers ${root}/cli/${name}.h)
endforeach()
add_library(quillmere_answers STATIC ${answers_sources})
quillmere_options(quillmere_answers)
quillmere_layer(quillmere_answers ${answers_headers})
target_link_libraries(quillmere_answers PUBLIC quillmere_model quillmere_console)

file(GLOB keys_sources CONFIGURE_DEPENDS ${root}/host/keys/*.cc)
file(GLOB keys_headers CONFIGURE_DEPENDS ${root}/host/keys/*.h)
add_library(quillmere_keys STATIC ${keys_sources})
quillmere_options(quillmere_keys)
quillmere_layer(quillmere_keys ${keys_headers})
target_link_libraries(quillmere_keys PUBLIC quillmere_host)

# The page's keyboard events, built natively too so that the unit tests check them.
add_library(quillmere_web_keys STATIC EXCLUDE_FROM_ALL ${root}/host/web/keyboard_event.cc)
quillmere_options(quillmere_web_keys)
quillmere_layer(quillmere_web_keys ${root}/host/web/keyboard_event.h)
target_link_libraries(quillmere_web_keys PUBLIC quillmere_keys)
unset(root)
