# Sources are listed by name, so that a file is built exactly where it is
# listed. quorvex_check_listed fails the configuration when a folder holds a
# source that no list names: a file added (or merged in) without its line
# would otherwise be left out of the build without a word.
#
#   quorvex_check_listed(ROOT "DIR;DIR..." LISTED...)
#     ROOT    the folder the DIRs and the LISTED names are relative to
#     DIR     a folder whose *.cpp files must all be LISTED
#     LISTED  the listed sources, relative to ROOT or absolute
function(quorvex_check_listed root folders)
  set(listed ${ARGN})
  foreach(folder ${folders})
    file(GLOB present RELATIVE ${root} CONFIGURE_DEPENDS ${root}/${folder}/*.cpp)
    foreach(source ${present})
      if(NOT source IN_LIST listed AND NOT "${root}/${source}" IN_LIST listed)
        message(FATAL_ERROR "${source} is in no source list: name it where it is built")
      endif()
    endforeach()
  endforeach()
endfunction()
