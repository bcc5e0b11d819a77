# What the shipped executable needs to load the JSON library on first use (src/carga_tardia.cpp):
# the library's soname, to open it by, and copies of its constant tables.
option(TARV_RUNTIME_ESTATICO "Link the C++ runtime into the tarv executable" ON)

get_target_property(_configs simdjson::simdjson IMPORTED_CONFIGURATIONS)
set(TARV_SIMDJSON_SONAME "")
foreach(_config IN LISTS _configs)
  get_target_property(_soname simdjson::simdjson IMPORTED_SONAME_${_config})
  if(_soname)
    set(TARV_SIMDJSON_SONAME ${_soname})
    break()
  endif()
endforeach()
if(NOT TARV_SIMDJSON_SONAME)
  message(FATAL_ERROR "simdjson: soname da biblioteca não encontrado")
endif()

add_executable(gerar_tabelas_do_json src/gerar_tabelas_do_json.cpp)
target_compile_options(gerar_tabelas_do_json PRIVATE ${TARV_AVISOS})
target_link_libraries(gerar_tabelas_do_json PRIVATE ${CMAKE_DL_LIBS})
set(TARV_TABELAS_DO_JSON ${CMAKE_CURRENT_BINARY_DIR}/tabelas_do_json.cpp)
add_custom_command(
  OUTPUT ${TARV_TABELAS_DO_JSON}
  COMMAND gerar_tabelas_do_json ${TARV_SIMDJSON_SONAME} ${TARV_TABELAS_DO_JSON}
  DEPENDS gerar_tabelas_do_json
  COMMENT "Copiando as tabelas de ${TARV_SIMDJSON_SONAME}"
  VERBATIM)
