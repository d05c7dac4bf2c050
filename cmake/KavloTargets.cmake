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

# Runs the target's automoc again whenever its globbed source list changes. CMake regenerates
# the build when a file is added to a folder, but automoc's own step only reruns when a file it
# already knew changed, so a new QObject header would go without its moc in an existing build
# tree. When the list differs from the last configure, the step's stamp is removed, which makes
# the build run it again.
function(kavlo_autogen_follows_sources target)
    get_target_property(sources ${target} SOURCES)
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
    string(REPLACE ";" "\n" content "${sources}")
    set(previous "")
    if(EXISTS "${list_file}")
        file(READ "${list_file}" previous)
    endif()
    if(NOT previous STREQUAL content)
        file(WRITE "${list_file}" "${content}")
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    endif()
endfunction()
