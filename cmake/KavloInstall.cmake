# What `cmake --install` lays out under the prefix, where a Linux desktop and Kavlo itself look:
#   bin/kavlo                                  the program
#   share/kavlo/models/                        the face models (FaceDetector looks in
#                                              ../share/kavlo/models from the program, in the
#                                              XDG data folders and in this prefix's)
#   share/applications/kavlo.desktop           the menu entry
#   share/icons/hicolor/scalable/apps/kavlo.svg  its icon
# The face models are those tools/deps.sh fetched; without them Kavlo runs without faces.
# kavlo-probe, the developers' tool, is installed only when its component is asked for
# (`cmake --install BUILD --component probe`), so that tests can run it from an installed tree.

include(GNUInstallDirs)

# Where an installed Kavlo finds its face models also when the program was copied elsewhere.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/Kavlo/platform/vision/FaceDetector.cpp
    TARGET_DIRECTORY kavlo_platform
    APPEND PROPERTY COMPILE_DEFINITIONS KAVLO_INSTALL_DATADIR="${CMAKE_INSTALL_FULL_DATADIR}")

install(TARGETS kavlo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/.cache/models/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/kavlo/models
    COMPONENT models
    OPTIONAL
    FILES_MATCHING PATTERN "*.onnx" PATTERN "LICENSE")
install(FILES ${PROJECT_SOURCE_DIR}/Kavlo/resources/kavlo.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/Kavlo/resources/kavlo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    COMPONENT desktop)
if(KAVLO_BUILD_TESTS OR KAVLO_BUILD_BENCH)
    install(PROGRAMS $<TARGET_FILE:kavlo-probe>
        DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT probe
        EXCLUDE_FROM_ALL)
endif()
