# The offline page, built with Emscripten: the maker, the tool's list and
# extract and the core below them, as one WebAssembly module that runs in
# the page's worker over the page's system layer (host/web/), then put with
# the page, its script and the zip writer into build/web/quorvex.html
# (web/assemble-page.js): one file that works from disk and makes no
# network request.
include(${PROJECT_SOURCE_DIR}/cmake/front_sources.cmake)

# The page's C library has no code page 932: the tables come from this
# machine's iconv, as the Linux tool converts (cmake/cp932_tables.cpp).
set(cp932_maker ${CMAKE_BINARY_DIR}/cp932_tables)
set(cp932_tables ${CMAKE_BINARY_DIR}/cp932_tables_data.cpp)
add_custom_command(OUTPUT ${cp932_tables}
    COMMAND c++ -O1 -o ${cp932_maker} ${PROJECT_SOURCE_DIR}/cmake/cp932_tables.cpp
    COMMAND ${cp932_maker} ${cp932_tables}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/cp932_tables.cpp
    COMMENT "Code page 932 tables from this machine's iconv"
    VERBATIM)

# The C++ of the page throws (the maker's refusals), the core does not; the
# front ends a run of the tool as the tool does, by exit().
add_library(quorvex_web_host STATIC ${QUORVEX_PACK_SOURCES} ${QUORVEX_WEB_HOST_SOURCES} ${cp932_tables})
target_link_libraries(quorvex_web_host PUBLIC quorvex_logic)
target_compile_options(quorvex_web_host PRIVATE -fexceptions)
quorvex_carry_catalog(quorvex_web_host)

set(QUORVEX_STUB ${PROJECT_SOURCE_DIR}/build/win32/quorvex-stub.exe CACHE FILEPATH
    "The built 32-bit stub that the page's maker carries")
if(NOT EXISTS ${QUORVEX_STUB})
  message(FATAL_ERROR "The page carries the stub of the win32 build, and ${QUORVEX_STUB} is missing. "
                      "Build the win32 preset first (make web does), or name a built stub with -DQUORVEX_STUB=FILE.")
endif()
quorvex_carry_stub(quorvex_web_host ${QUORVEX_STUB})

set(module_options
    -fexceptions -O2
    -sENVIRONMENT=worker -sMODULARIZE=1 -sEXPORT_NAME=QuorvexModule -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMAXIMUM_MEMORY=2GB -sSINGLE_FILE=1 -sDYNAMIC_EXECUTION=0
    -sFILESYSTEM=0
    "-sEXPORTED_FUNCTIONS=[_main,_page_make,_malloc,_free]"
    "-sEXPORTED_RUNTIME_METHODS=[callMain,ccall]"
    --js-library ${PROJECT_SOURCE_DIR}/web/page_system.js)
add_executable(quorvex_page_module ${QUORVEX_CLI_SOURCES} ${QUORVEX_CLI_MAIN} ${PROJECT_SOURCE_DIR}/web/page_maker.cpp)
target_link_libraries(quorvex_page_module PRIVATE quorvex_web_host)
target_compile_options(quorvex_page_module PRIVATE -fexceptions)
target_link_options(quorvex_page_module PRIVATE ${module_options})
set_target_properties(quorvex_page_module PROPERTIES SUFFIX .js LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/page_system.js)

# The page: its HTML, style and script, the worker's script and the module,
# fflate's zip writer (web/node_modules, from web/package-lock.json), and a
# Content-Security-Policy that allows no request.
set(page ${CMAKE_BINARY_DIR}/quorvex.html)
set(page_parts web/page.html web/page.css web/page.js web/worker.js web/assemble-page.js)
list(TRANSFORM page_parts PREPEND ${PROJECT_SOURCE_DIR}/)
add_custom_command(OUTPUT ${page}
    COMMAND node ${PROJECT_SOURCE_DIR}/web/assemble-page.js ${PROJECT_SOURCE_DIR}/web
            $<TARGET_FILE:quorvex_page_module> ${page} ${PROJECT_VERSION}
    DEPENDS quorvex_page_module ${page_parts}
    COMMENT "Assembling build/web/quorvex.html"
    VERBATIM)
add_custom_target(quorvex_page ALL DEPENDS ${page})
