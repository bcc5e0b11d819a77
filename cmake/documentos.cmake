# Completion scripts and manual pages, written at build time from the command table itself.
file(GLOB TARV_DOCS_FONTES CONFIGURE_DEPENDS src/docs/*.cpp)
list(FILTER TARV_DOCS_FONTES EXCLUDE REGEX "/main\\.cpp$")
add_library(tarvdocs STATIC ${TARV_DOCS_FONTES})
target_compile_options(tarvdocs PRIVATE ${TARV_AVISOS})
target_link_libraries(tarvdocs PUBLIC tarvcli)

add_executable(tarv-docs src/docs/main.cpp)
target_compile_options(tarv-docs PRIVATE ${TARV_AVISOS})
target_link_libraries(tarv-docs PRIVATE tarvdocs tarv_versao)

set(TARV_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
find_program(TARV_GZIP gzip)
set(TARV_DOCS_COMPRIMIR "")
if(TARV_GZIP)
  # Manual pages are installed compressed, as man and Debian expect.
  set(TARV_DOCS_COMPRIMIR
      COMMAND sh -c "${TARV_GZIP} -9nf \"$0\"/*.1" ${TARV_DOCS_DIR}
      COMMAND sh -c "${TARV_GZIP} -9nc \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
              ${TARV_DOCS_DIR}/changelog.gz)
endif()
add_custom_command(
  OUTPUT ${TARV_DOCS_DIR}/gerados
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TARV_DOCS_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARV_DOCS_DIR}
  COMMAND tarv-docs ${TARV_DOCS_DIR}
  ${TARV_DOCS_COMPRIMIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${TARV_DOCS_DIR}/gerados
  DEPENDS tarv-docs cmake/debian/changelog
  COMMENT "Gerando completação e páginas de manual"
  VERBATIM)
add_custom_target(tarv_docs ALL DEPENDS ${TARV_DOCS_DIR}/gerados)
