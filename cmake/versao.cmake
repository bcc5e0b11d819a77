# Stamps Versao and Revisao into a tiny generated source, refreshed on every build so a
# new commit shows up without reconfiguring.
add_custom_target(tarv_versao_gerar
  COMMAND ${CMAKE_COMMAND}
          -DFONTE=${PROJECT_SOURCE_DIR} -DDESTINO=${PROJECT_BINARY_DIR}/versao_gerada.cpp
          -DVERSAO=${TARV_VERSAO} -DREVISAO=${TARV_REVISAO}
          -P ${PROJECT_SOURCE_DIR}/cmake/gerar_versao.cmake
  BYPRODUCTS ${PROJECT_BINARY_DIR}/versao_gerada.cpp
  VERBATIM)
add_library(tarv_versao STATIC ${PROJECT_BINARY_DIR}/versao_gerada.cpp)
add_dependencies(tarv_versao tarv_versao_gerar)
