# The extractor's logic as libraries, defined once for the project and for
# the stand-alone fuzz build (tests/fuzz/CMakeLists.txt). QUORVEX_ROOT is the
# project's root.
#
#   quorvex_logic  archive/, decoder/, extract/, app/ and platform/: no C++
#                  runtime (no exceptions, no RTTI, no allocating standard
#                  containers)
#   quorvex_texts  platform/texts.cpp, the extractor's texts: the one source
#                  whose literals must become code page 932 bytes, compiled
#                  with QUORVEX_CP932_TEXT_FLAGS. A build whose compiler has
#                  no such character set (clang) gives the object made
#                  elsewhere in QUORVEX_TEXTS_OBJECT.
#   quorvex_posix  the POSIX platform layer, for builds that are not Windows

set(QUORVEX_LOGIC_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics -Wall -Wextra)
set(QUORVEX_CP932_TEXT_FLAGS -fexec-charset=CP932)

file(GLOB QUORVEX_LOGIC_SOURCES CONFIGURE_DEPENDS
     ${QUORVEX_ROOT}/platform/*.cpp
     ${QUORVEX_ROOT}/archive/*.cpp
     ${QUORVEX_ROOT}/decoder/*.cpp
     ${QUORVEX_ROOT}/extract/*.cpp
     ${QUORVEX_ROOT}/app/*.cpp)
set(QUORVEX_TEXTS_SOURCE ${QUORVEX_ROOT}/platform/texts.cpp)
list(REMOVE_ITEM QUORVEX_LOGIC_SOURCES ${QUORVEX_TEXTS_SOURCE})

add_library(quorvex_logic STATIC ${QUORVEX_LOGIC_SOURCES})
target_include_directories(quorvex_logic PUBLIC ${QUORVEX_ROOT})
target_compile_options(quorvex_logic PRIVATE ${QUORVEX_LOGIC_FLAGS})

if(QUORVEX_TEXTS_OBJECT)
  add_library(quorvex_texts STATIC ${QUORVEX_TEXTS_OBJECT})
  set_target_properties(quorvex_texts PROPERTIES LINKER_LANGUAGE CXX)
else()
  add_library(quorvex_texts STATIC ${QUORVEX_TEXTS_SOURCE})
  target_compile_options(quorvex_texts PRIVATE ${QUORVEX_LOGIC_FLAGS} ${QUORVEX_CP932_TEXT_FLAGS})
endif()
target_link_libraries(quorvex_texts PUBLIC quorvex_logic)

if(NOT WIN32)
  find_package(Iconv REQUIRED)
  file(GLOB QUORVEX_POSIX_SOURCES CONFIGURE_DEPENDS ${QUORVEX_ROOT}/platform/posix/*.cpp)
  add_library(quorvex_posix STATIC ${QUORVEX_POSIX_SOURCES})
  target_link_libraries(quorvex_posix PUBLIC quorvex_logic Iconv::Iconv)
  target_compile_options(quorvex_posix PRIVATE ${QUORVEX_LOGIC_FLAGS})
endif()
