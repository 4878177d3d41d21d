# Where `cmake --install` puts the builder and the stubs, on every host:
#   bin/mksetup (mksetup.exe)                  the builder
#   share/doc/setupwizard/mksetup.md           its README
#   share/setupwizard/<machine>/setup.exe      the stub of i686 or x86_64,
#   share/setupwizard/<machine>/uninstall.exe  and its uninstaller
# Each build installs what it builds: the native build (or the release
# preset) the Linux mksetup, each Windows build its stub, its uninstaller
# and its mksetup.exe. Components: `builder` (mksetup and its README) and
# `stubs`. An installed mksetup finds the i686 stub by the relative path
# from bin/ (SETUPWIZARD_STUBS_FROM_BIN).
include(GNUInstallDirs)
set(SETUPWIZARD_STUB_DIR ${CMAKE_INSTALL_DATADIR}/setupwizard)
file(RELATIVE_PATH SETUPWIZARD_STUBS_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${SETUPWIZARD_STUB_DIR})

# Called once every program is defined.
function(install_setupwizard)
  install(TARGETS mksetup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT builder)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/mksetup/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/setupwizard
    RENAME mksetup.md COMPONENT builder)
  if(WIN32)
    install(TARGETS setup uninstall RUNTIME DESTINATION ${SETUPWIZARD_STUB_DIR}/${CMAKE_SYSTEM_PROCESSOR}
      COMPONENT stubs)
  endif()
endfunction()
