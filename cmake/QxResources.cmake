# The pictures and texts the programs find beside themselves: the pad state
# bitmap and the pad matrix background in "Bitmap/", the application icon
# "App.icns" (a PNG picture) and the string-list file. The pictures are drawn
# by a small generator of our own, the same bytes on every build.

set(QX_RESOURCE_DIR "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
if(NOT QX_RESOURCE_DIR)
  set(QX_RESOURCE_DIR "${CMAKE_BINARY_DIR}")
endif()

add_executable(qx-resource-generator ${CMAKE_SOURCE_DIR}/Tools/ResourceGenerator/GenerateResources.cpp)
set_target_properties(qx-resource-generator PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
if(QX_FUZZ)
  # The libraries' coverage instrumentation needs a fuzzer runtime this tool
  # does not link.
  target_compile_options(qx-resource-generator PRIVATE -fno-sanitize=all)
endif()

set(QX_RESOURCE_FILES
  ${QX_RESOURCE_DIR}/Bitmap/Pads64.bmp
  ${QX_RESOURCE_DIR}/Bitmap/Background.bmp
  ${QX_RESOURCE_DIR}/App.icns)
add_custom_command(OUTPUT ${QX_RESOURCE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QX_RESOURCE_DIR}
  COMMAND qx-resource-generator ${QX_RESOURCE_DIR}
  DEPENDS qx-resource-generator
  COMMENT "Drawing the pad bitmaps and the application icon"
  VERBATIM)
add_custom_command(OUTPUT ${QX_RESOURCE_DIR}/StringLists.txt
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
    ${CMAKE_SOURCE_DIR}/Tools/ResourceGenerator/StringLists.txt ${QX_RESOURCE_DIR}/StringLists.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/Tools/ResourceGenerator/StringLists.txt
  VERBATIM)
add_custom_command(OUTPUT ${QX_RESOURCE_DIR}/Help.html
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
    ${CMAKE_SOURCE_DIR}/Executable/Linux/Resources/Help.html ${QX_RESOURCE_DIR}/Help.html
  DEPENDS ${CMAKE_SOURCE_DIR}/Executable/Linux/Resources/Help.html
  VERBATIM)
add_custom_target(QxResources ALL DEPENDS ${QX_RESOURCE_FILES} ${QX_RESOURCE_DIR}/StringLists.txt
  ${QX_RESOURCE_DIR}/Help.html)

# The installed resources: the same files under the given folder of the
# prefix, the desktop entry in share/applications and the icon as the desktop
# theme's 128-pixel application icon.
function(qx_install_resources folder)
  install(FILES ${QX_RESOURCE_DIR}/App.icns ${QX_RESOURCE_DIR}/StringLists.txt ${QX_RESOURCE_DIR}/Help.html
    DESTINATION ${folder})
  install(FILES ${QX_RESOURCE_DIR}/Bitmap/Pads64.bmp ${QX_RESOURCE_DIR}/Bitmap/Background.bmp
    DESTINATION ${folder}/Bitmap)
  install(FILES ${CMAKE_SOURCE_DIR}/Executable/Linux/Resources/qx-card-utility.desktop
    DESTINATION share/applications)
  install(FILES ${QX_RESOURCE_DIR}/App.icns DESTINATION share/icons/hicolor/128x128/apps
    RENAME qx-card-utility.png)
endfunction()

# Every program of the top folder, the tests included, finds the resources
# beside itself however it is built. Programs are defined after this file is
# included, so they are attached at the end of the folder's processing.
function(qx_attach_resources)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT target STREQUAL "qx-resource-generator")
      add_dependencies(${target} QxResources)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qx_attach_resources)
