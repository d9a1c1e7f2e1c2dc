# What makes the builds quicker without changing what they build.
#
# ccache, when it is installed (scripts/install-deps installs it): a build
# folder compiles again only what changed since any earlier build of the
# same sources, in this clone or another. For clones in other folders to
# share the cache, ccache takes the paths under the source folder as
# relative ones, leaves the build folder out of what it compares (the debug
# information of an object from the cache then names the folder it was
# first compiled in), and ignores the two test-data folders that Qt6::Test
# defines for QFINDTESTDATA, which no test uses. -DBELVORIN_CCACHE=OFF
# compiles without it; a CMAKE_CXX_COMPILER_LAUNCHER given on the command
# line is used as it is.
#
# With the precompiled headers below, ccache needs to be told that the
# header a file includes was built moments before (include_file_mtime,
# include_file_ctime), that the definitions it holds are those the file is
# compiled with (pch_defines, which CMake ensures), and that __DATE__ and
# __TIME__, which none of our files use, may be taken from the cache
# (time_macros); GCC's -fpch-preprocess lets ccache's preprocessor run see
# the precompiled header by name.
find_program(BELVORIN_CCACHE ccache)
if(BELVORIN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime CCACHE_PCH_EXTSUM=1
      bash ${CMAKE_CURRENT_LIST_DIR}/ccache_pch.sh ${BELVORIN_CCACHE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  endif()
endif()

# GNU gold (binutils, so always there with the compiler) links each test
# executable in about a quarter of ld.bfd's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold BELVORIN_LINKS_WITH_GOLD)
if(BELVORIN_LINKS_WITH_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

# Precompiled headers: Qt's headers are most of what each file compiles (a
# test file of 200 lines spends about 3 of its 5 seconds in them). The
# program's library gets one, and the test support library another, with Qt
# Test, that every test and tool reuses: they compile with the support
# library's own flags and definitions, which GCC requires of a precompiled
# header. Set once the targets exist, at the end of the top folder. A header
# added here is one no file need include for itself: keep to those that most
# files include anyway. -DBELVORIN_PCH=OFF compiles without them.
option(BELVORIN_PCH "Compile with precompiled Qt and standard headers" ON)
set(BELVORIN_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <functional> <memory> <optional> <stdexcept> <string> <vector>
  <QAction> <QApplication> <QByteArray> <QDir> <QFile> <QFileInfo> <QLabel> <QList> <QObject> <QPushButton>
  <QString> <QStringList> <QTimer> <QWidget>)
set(BELVORIN_TEST_PCH_HEADERS ${BELVORIN_PCH_HEADERS} <QSignalSpy> <QTemporaryDir> <QTest>)
function(belvorin_precompile_headers)
  if(NOT BELVORIN_PCH)
    return()
  endif()
  target_precompile_headers(belvorin_core PRIVATE ${BELVORIN_PCH_HEADERS})
  target_precompile_headers(belvorin_test_support PRIVATE ${BELVORIN_TEST_PCH_HEADERS})
  get_directory_property(test_targets DIRECTORY ${CMAKE_SOURCE_DIR}/tests BUILDSYSTEM_TARGETS)
  foreach(target ${test_targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_precompile_headers(${target} REUSE_FROM belvorin_test_support)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL belvorin_precompile_headers)
