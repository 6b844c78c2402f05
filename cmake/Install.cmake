# Installed layout: the programs live in lib/korvane with the rules page beside them (they find
# their folder from their own executable), and bin/ holds links to them.
include(GNUInstallDirs)
# Not the multiarch library folder: these are programs, found through the links in bin/.
set(XQ_APPDIR lib/korvane)

install(TARGETS korvane pellumo RUNTIME DESTINATION ${XQ_APPDIR})
install(DIRECTORY ${XQ_RESOURCES_DIR}/gamerules DESTINATION ${XQ_APPDIR})
foreach(program korvane pellumo)
    install(CODE "
        set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${dest}\")
        file(CREATE_LINK ../${XQ_APPDIR}/${program} \"\${dest}/${program}\" SYMBOLIC)
    ")
endforeach()

install(FILES dist/korvane.desktop dist/pellumo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/org.example.korvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${XQ_RESOURCES_DIR}/icons/korvane.svg ${XQ_RESOURCES_DIR}/icons/pellumo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${XQ_RESOURCES_DIR}/icons/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane RENAME copyright)

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Drummel and the Korvane developers")
set(CPACK_PACKAGE_CONTACT "korvane@example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Xiangqi (Chinese chess) for two players, over the network or at one screen")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://korvane.example.org/")
# The Qt libraries come from the linked files; the platform plugin and a font are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
include(CPack)
