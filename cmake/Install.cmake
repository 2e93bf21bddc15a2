# `cmake --install` lays out a program directory as a user gets it:
#   PREFIX/tamsolet, PREFIX/Download, PREFIX/tamso-pack   the programs side by side
#   PREFIX/Setting/                                       where updates of the programs wait
#   PREFIX/Data/                                          the data files (the client's working folder)
#   PREFIX/share/applications, PREFIX/share/icons         desktop integration (Linux)
# The client looks for Data and the updater in its working folder and for Setting beside its
# program file, so the desktop entry starts it in the program directory.
# The Debian package is laid out differently (packaging/CMakeLists.txt, `cpack -G DEB`).
install(TARGETS tamsolet tamso-pack RUNTIME DESTINATION .)
if(TARGET Download)
    install(TARGETS Download RUNTIME DESTINATION .)
endif()
install(DIRECTORY DESTINATION Setting)
install(DIRECTORY DESTINATION Data)
if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/tamsolet.svg
            DESTINATION share/icons/hicolor/scalable/apps)
    # The entry names the program directory, known only at install time.
    install(CODE "
        set(DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/tamsolet\")
        set(DESKTOP_PATH_LINE \"Path=\${CMAKE_INSTALL_PREFIX}\")
        configure_file(\"${PROJECT_SOURCE_DIR}/resources/desktop/tamsolet.desktop.in\"
                       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/tamsolet.desktop\" @ONLY)
        message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/tamsolet.desktop\")
    ")
endif()
