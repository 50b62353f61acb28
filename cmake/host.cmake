# Native build: the logic over the POSIX platform layer, the tools and tests.
enable_testing()
find_package(GTest REQUIRED)

include(${PROJECT_SOURCE_DIR}/cmake/front_sources.cmake)

# Writing archives: the container, the encoder, the maker, over the POSIX
# side of host/host_system.h and host/cp932_text.h.
add_library(quorvex_pack STATIC ${QUORVEX_PACK_SOURCES} ${QUORVEX_POSIX_HOST_SOURCES})
find_package(Threads REQUIRED)
# The other archive formats: pack @ARCHIVE reads them, convert writes them.
# It is loaded when a command first needs it (host/posix/libarchive_loaded.h),
# not linked: only its headers and the name of the library to load.
find_package(LibArchive REQUIRED)
get_filename_component(libarchive_file ${LibArchive_LIBRARIES} REALPATH)
get_filename_component(libarchive_file ${libarchive_file} NAME)
string(REGEX MATCH "^lib[^.]+\\.so\\.[0-9]+" QUORVEX_LIBARCHIVE_SONAME ${libarchive_file})
if(NOT QUORVEX_LIBARCHIVE_SONAME)
  message(FATAL_ERROR "cannot tell libarchive's soname from ${libarchive_file}")
endif()
target_include_directories(quorvex_pack PUBLIC ${LibArchive_INCLUDE_DIRS})
set_property(SOURCE ${PROJECT_SOURCE_DIR}/host/posix/libarchive_loaded.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS QUORVEX_LIBARCHIVE_SONAME="${QUORVEX_LIBARCHIVE_SONAME}")
target_link_libraries(quorvex_pack PUBLIC quorvex_logic quorvex_posix Threads::Threads ${CMAKE_DL_LIBS})

# The stub that `quorvex pack` puts in front of an archive, carried inside the
# program: the one the win32 build made. Without it there is nothing to carry,
# and the build stops here rather than make a maker whose archives do not run.
set(QUORVEX_STUB ${PROJECT_SOURCE_DIR}/build/win32/quorvex-stub.exe CACHE FILEPATH
    "The built 32-bit stub that quorvex pack carries")
if(NOT EXISTS ${QUORVEX_STUB})
  message(FATAL_ERROR "The host build carries the stub of the win32 build, and ${QUORVEX_STUB} is missing. "
                      "Build the win32 preset first (make win32; make host and make build do it in that "
                      "order), or name a built stub with -DQUORVEX_STUB=FILE.")
endif()
quorvex_carry_stub(quorvex_pack ${QUORVEX_STUB})

# The portable tool: its commands and terminal in a library, which the tests
# link too, and its entry.
add_library(quorvex_cli STATIC ${QUORVEX_CLI_SOURCES} ${QUORVEX_CLI_POSIX_SOURCES})
target_link_libraries(quorvex_cli PUBLIC quorvex_pack quorvex_posix)
add_executable(quorvex ${QUORVEX_CLI_MAIN})
target_link_libraries(quorvex PRIVATE quorvex_cli)
# The C++ runtime linked in: a tool that is started once per archive does
# not pay for loading and relocating the shared library each time.
target_link_options(quorvex PRIVATE -static-libstdc++ -static-libgcc)
# Relocations resolved at start and then read-only, as Debian hardens its
# programs.
target_link_options(quorvex PRIVATE -Wl,-z,relro -Wl,-z,now)

# cmake --install: the tool, its manual page where `man quorvex` finds it
# (compressed, as Debian keeps them), the shell completions where bash and
# zsh look for them, and the documents: README, the licence in Debian's
# machine-readable form, the changelog.
include(GNUInstallDirs)
install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
find_program(QUORVEX_GZIP gzip REQUIRED)
# gzip -n: no name or time inside, so the same page gives the same bytes.
function(quorvex_gzip source output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${QUORVEX_GZIP} ${source} ${output}
      DEPENDS ${source}
      VERBATIM)
endfunction()
quorvex_gzip(${PROJECT_SOURCE_DIR}/doc/quorvex.1 ${PROJECT_BINARY_DIR}/man/quorvex.1.gz)
quorvex_gzip(${PROJECT_SOURCE_DIR}/package/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(quorvex_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/man/quorvex.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/quorvex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The tool in the user's language: each po/LANGUAGE.po made into the catalog
# the C library's gettext reads, and each doc/LANGUAGE/quorvex.1 a manual
# page `man -L LANGUAGE quorvex` shows. The build tree keeps the catalogs in
# locale/ beside the program, where it looks when it is not installed.
find_program(QUORVEX_MSGFMT msgfmt REQUIRED)
set(QUORVEX_LANGUAGES ja)
foreach(language ${QUORVEX_LANGUAGES})
  set(catalog_folder ${PROJECT_BINARY_DIR}/locale/${language}/LC_MESSAGES)
  add_custom_command(OUTPUT ${catalog_folder}/quorvex.mo
      COMMAND ${CMAKE_COMMAND} -E make_directory ${catalog_folder}
      COMMAND ${QUORVEX_MSGFMT} --check -o ${catalog_folder}/quorvex.mo ${PROJECT_SOURCE_DIR}/po/${language}.po
      DEPENDS ${PROJECT_SOURCE_DIR}/po/${language}.po
      VERBATIM)
  # groff breaks lines only at spaces, which Japanese text does not have:
  # the page is given break points between its characters first.
  set(page ${PROJECT_BINARY_DIR}/man/${language}/quorvex.1)
  add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/${language}
      COMMAND sh -c "perl -CSD -p \"$0\" \"$1\" > \"$2\"" ${PROJECT_SOURCE_DIR}/cmake/japanese_line_breaks.pl
              ${PROJECT_SOURCE_DIR}/doc/${language}/quorvex.1 ${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/${language}/quorvex.1 ${PROJECT_SOURCE_DIR}/cmake/japanese_line_breaks.pl
      VERBATIM)
  quorvex_gzip(${page} ${page}.gz)
  add_custom_target(quorvex_language_${language} ALL
      DEPENDS ${catalog_folder}/quorvex.mo ${PROJECT_BINARY_DIR}/man/${language}/quorvex.1.gz)
  install(FILES ${catalog_folder}/quorvex.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  install(FILES ${PROJECT_BINARY_DIR}/man/${language}/quorvex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/completion/quorvex.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME quorvex)
install(FILES ${PROJECT_SOURCE_DIR}/completion/_quorvex DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/package/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The offline page of the web build (make web), which the package carries:
# cmake --install of a tree without it leaves it out.
install(FILES ${PROJECT_SOURCE_DIR}/build/web/quorvex.html DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvex OPTIONAL)

# make package: quorvex_VERSION_amd64.deb, the installed files under /usr,
# stripped, checked by lintian (scripts/check-package). Its dependencies are
# those dpkg-shlibdeps finds in the program.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quorvex authors")
set(CPACK_PACKAGE_CONTACT "Quorvex maintainers <maintainers@users.noreply.c-seed-6b03fb5a.example>")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "make, list, test and extract self-extracting archives for Windows
Quorvex makes self-extracting archives for 32-bit Windows: a small Win32
program, the stub, with an archive appended. Run on Windows, the file shows
the archive's comment, asks for its password when it is protected, and
extracts every folder and file with a progress window.
.
quorvex pack makes such files from files and folders on Linux, with the stub
the program carries; quorvex list, test and extract read them with the
stub's own reader, decoder and extraction loop, refusing names that could
lead outside the destination.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libarchive is loaded, not linked, so the shared-library scan does not see
# it: the package that holds the library built against (libarchive13, or
# libarchive13t64 where Debian moved to a 64-bit time_t).
get_filename_component(libarchive_path ${LibArchive_LIBRARIES} REALPATH)
execute_process(COMMAND dpkg-query -S ${libarchive_path} OUTPUT_VARIABLE libarchive_owner ERROR_QUIET)
string(REGEX MATCH "^[^:,]+" libarchive_package "${libarchive_owner}")
if(NOT libarchive_package)
  string(REGEX REPLACE "^lib([^.]+)\\.so\\.([0-9]+)$" "lib\\1\\2" libarchive_package ${QUORVEX_LIBARCHIVE_SONAME})
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${libarchive_package})
include(CPack)

add_subdirectory(tests)
add_subdirectory(bench)
