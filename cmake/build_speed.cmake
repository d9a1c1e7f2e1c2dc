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
find_program(BELVORIN_CCACHE ccache)
if(BELVORIN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*" ${BELVORIN_CCACHE})
endif()

# GNU gold (binutils, so always there with the compiler) links each test
# executable in about a quarter of ld.bfd's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold BELVORIN_LINKS_WITH_GOLD)
if(BELVORIN_LINKS_WITH_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
