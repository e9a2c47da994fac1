# kp_add_shared_kit(NAME <target> VERSION <x.y.z> SOURCES <files...> HEADERS <public headers...>
#                   LINK <Qt targets...> QT_COMPONENTS <components the package config needs>)
#
# Builds a shared kit the way another program expects to find it: public headers under
# include/<NAME>/, a generated export header <NAME>/<name>_export.h, hidden symbols by default,
# SOVERSION from the major version, and an installed CMake package so that
# find_package(<NAME>) gives the imported target KP::<NAME>.
include(GenerateExportHeader)
include(CMakePackageConfigHelpers)

function(kp_add_shared_kit)
  cmake_parse_arguments(K "" "NAME;VERSION" "SOURCES;HEADERS;LINK;QT_COMPONENTS" ${ARGN})
  string(TOLOWER ${K_NAME} lower)
  string(REPLACE "." ";" version_parts ${K_VERSION})
  list(GET version_parts 0 major)

  add_library(${K_NAME} SHARED ${K_SOURCES} ${K_HEADERS})
  add_library(KP::${K_NAME} ALIAS ${K_NAME})
  set_target_properties(${K_NAME} PROPERTIES
    VERSION ${K_VERSION}
    SOVERSION ${major}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
    EXPORT_NAME ${K_NAME})
  generate_export_header(${K_NAME}
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/include/${K_NAME}/${lower}_export.h)
  target_include_directories(${K_NAME}
    PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
      $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${K_NAME} PUBLIC ${K_LINK})

  install(TARGETS ${K_NAME} EXPORT ${K_NAME}Targets COMPONENT ${K_NAME}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${K_HEADERS} ${CMAKE_CURRENT_BINARY_DIR}/include/${K_NAME}/${lower}_export.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${K_NAME} COMPONENT ${K_NAME})
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${K_NAME})
  install(EXPORT ${K_NAME}Targets NAMESPACE KP:: DESTINATION ${config_dir} COMPONENT ${K_NAME})

  set(KIT_NAME ${K_NAME})
  set(KIT_QT_COMPONENTS ${K_QT_COMPONENTS})
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KPSharedKitConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${K_NAME}Config.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${K_NAME}ConfigVersion.cmake
    VERSION ${K_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${K_NAME}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${K_NAME}ConfigVersion.cmake
          DESTINATION ${config_dir} COMPONENT ${K_NAME})
endfunction()
