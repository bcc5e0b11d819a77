# `cmake --install`: the executable, its manual pages, and completion where each shell looks.
include(GNUInstallDirs)
install(TARGETS tarv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${TARV_DOCS_DIR}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        FILES_MATCHING PATTERN "*.1" PATTERN "*.1.gz")
install(FILES ${TARV_DOCS_DIR}/tarv.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarv)
install(FILES ${TARV_DOCS_DIR}/_tarv DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${TARV_DOCS_DIR}/tarv.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARV_GZIP)
  install(FILES ${TARV_DOCS_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(cmake/pacote.cmake)
