# A program's entry in the desktop's menu, <prefix>/share/applications/<name>.desktop, written at install
# time so that it names the program and its icon under the prefix actually installed to:
#   tallyx_install_desktop_entry(<name>)   with cmake/<name>.desktop.in and <name>.svg installed as its icon
function(tallyx_install_desktop_entry name)
  set(apps ${CMAKE_INSTALL_DATADIR}/applications)
  set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(CODE "
    set(program \"\${CMAKE_INSTALL_PREFIX}/${TALLYX_INSTALL_DIR}/${name}\")
    set(icon \"\${CMAKE_INSTALL_PREFIX}/${icons}/${name}.svg\")
    set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${apps}/${name}.desktop\")
    message(STATUS \"Installing: \${entry}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/cmake/${name}.desktop.in\" \"\${entry}\" @ONLY)")
endfunction()
