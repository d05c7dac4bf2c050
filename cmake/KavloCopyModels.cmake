# Copies the face models that tools/deps.sh fetched (SOURCE) to the build's share folder
# (DEST), file by file when changed. Nothing to copy is not an error: Kavlo then runs without
# faces.
file(GLOB models "${SOURCE}/*.onnx" "${SOURCE}/LICENSE")
if(models)
    file(MAKE_DIRECTORY "${DEST}")
    foreach(model IN LISTS models)
        get_filename_component(name "${model}" NAME)
        execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${model}" "${DEST}/${name}")
    endforeach()
endif()
