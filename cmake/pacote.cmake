# The Debian package: `cpack` in a build of this tree (scripts/package uses a Release build).
# The built-in API address and application-credential prefix are those of the build itself.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarv)
set(CPACK_PACKAGE_VENDOR "Tarv")
set(CPACK_PACKAGE_CONTACT "Equipe Tarv <cli@tarv.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "linha de comando da plataforma Tarv")
# The synopsis line comes from the summary above; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Publica serviços e acompanha a publicação ao vivo, lê logs,\n\
releases e a análise de segurança, e administra projetos, ambientes,\n\
serviços e pessoas de uma organização na plataforma Tarv, pela mesma API\n\
pública do console.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The executable loads libcurl (the OpenSSL flavour) and libcrypto on first use instead of linking
# them, so dpkg-shlibdeps cannot see them: named here. CURLOPT_QUICK_EXIT, which every request
# sets, came with curl 7.87.0.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.87.0), libssl3 (>= 3.0.0)")
# The session key lives in the desktop keychain through secret-tool when there is one.
# libjq1 is loaded only for --jq.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-tools, libjq1")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
# The version is read at packaging time from the stamp the build made.
configure_file(cmake/versao_do_pacote.cmake.in ${PROJECT_BINARY_DIR}/versao_do_pacote.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/versao_do_pacote.cmake)
include(CPack)
