# The program's modules (audio/program_module.h): shared libraries built
# with it that it loads the first time they are needed, so that the
# libraries they link are not loaded at every start. Each lies in
# lib/belvorin/ of the build folder as it does under the prefix once
# installed. belvorin_add_module(TARGET FILE SOURCES...) adds one, built
# from the same sources as the program and taking what it uses of them from
# the program itself (audio/module_symbols.list); BELVORIN_MODULES lists the
# modules' targets, which the program and whatever else loads them depend on.
include(GNUInstallDirs)
set(BELVORIN_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/belvorin)

function(belvorin_add_module target file)
  add_library(${target} MODULE ${ARGN})
  get_filename_component(name ${file} NAME_WE)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${BELVORIN_MODULE_DIR}
    # The entry point alone is the module's to give.
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE Qt6::Core)
  install(TARGETS ${target} LIBRARY DESTINATION ${BELVORIN_MODULE_DIR})
  set_property(GLOBAL APPEND PROPERTY BELVORIN_MODULES ${target})
endfunction()

# What the modules take from the program that loads them: the program, and
# every test, benchmark and fuzz target built on belvorin_core, gives those
# to the modules it loads, and nothing else of its own.
target_link_options(belvorin_core INTERFACE LINKER:--dynamic-list=${PROJECT_SOURCE_DIR}/audio/module_symbols.list)
set_property(TARGET belvorin_core APPEND PROPERTY INTERFACE_LINK_DEPENDS ${PROJECT_SOURCE_DIR}/audio/module_symbols.list)

# Where the program looks for them (audio/program_module.cpp).
file(RELATIVE_PATH installed_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/belvorin)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/audio/program_module.cpp TARGET_DIRECTORY belvorin_core APPEND PROPERTY
  COMPILE_DEFINITIONS
  BELVORIN_BUILD_FOLDER="${CMAKE_BINARY_DIR}"
  BELVORIN_BUILD_MODULE_FOLDER="${CMAKE_BINARY_DIR}/${BELVORIN_MODULE_DIR}"
  BELVORIN_INSTALLED_MODULE_FOLDER_FROM_PROGRAM="${installed_from_program}")
