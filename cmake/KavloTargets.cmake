# Helpers that turn the folder layout into targets, so that a new source file or a new test
# folder needs no edit here.

# The .cpp files below each of DIRS, recursively, leaving out any path that matches EXCLUDE.
function(kavlo_collect_sources out)
    cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE" ${ARGN})
    set(result)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h" "${dir}/*.qrc")
        list(APPEND result ${found})
    endforeach()
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER result EXCLUDE REGEX "${pattern}")
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
