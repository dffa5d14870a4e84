# Build conventions shared by every folder.
#
# A folder is one static library made of its *.cc files (subfolders included), less
# the files named for tests, fuzzers and benchmarks:
#   foo_unittest.cc  one test program, run by ctest (headless; no display needed)
#   foo_x11test.cc   one test program, run by ctest under its own Xvfb in each desktop
#                    mode of scripts/with-x.sh (label "x11")
#   foo_fuzzer.cc    one libFuzzer target, built only with DSKM_FUZZ=ON

set(DSKM_ROOT ${CMAKE_SOURCE_DIR})

# GLib's module library asks every program linked with it to export all its
# symbols; nothing here loads modules that look them up, and exported, every
# function stays in the program and in its symbol tables.
function(dskm_keep_symbols_private target)
  get_target_property(options ${target} INTERFACE_LINK_OPTIONS)
  if(options)
    list(REMOVE_ITEM options "-Wl,--export-dynamic")
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_OPTIONS "${options}")
  endif()
endfunction()

# dskm_library(<name> [DEPS targets...] [PUBLIC_LIBS libs...] [PRIVATE_LIBS libs...]
#              [EXTRA_DIRS dirs...])
# DEPS naming a folder that has no library yet are skipped, so the chain can grow.
# EXTRA_DIRS are further folders (relative to the source root) built into the same
# library, with their tests and fuzzers: for folders that know each other.
function(dskm_library name)
  cmake_parse_arguments(A "" "" "DEPS;PUBLIC_LIBS;PRIVATE_LIBS;EXTRA_DIRS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d IN LISTS A_EXTRA_DIRS)
    list(APPEND dirs ${DSKM_ROOT}/${d})
  endforeach()
  set(srcs "")
  foreach(d IN LISTS dirs)
    file(GLOB_RECURSE dir_srcs CONFIGURE_DEPENDS ${d}/*.cc)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "_(unittest|x11test|fuzzer|bench|main)\\.cc$")
  list(FILTER srcs EXCLUDE REGEX "/(testdata|fuzz)/")
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${DSKM_ROOT})
  foreach(dep IN LISTS A_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} Threads::Threads PRIVATE ${A_PRIVATE_LIBS})
  _dskm_tests(${name} "${dirs}")
  _dskm_fuzzers(${name} "${dirs}")
endfunction()

# Globs each of `dirs` for the files named `pattern`.
function(_dskm_glob out dirs pattern)
  set(found "")
  foreach(d IN LISTS dirs)
    file(GLOB_RECURSE f CONFIGURE_DEPENDS ${d}/${pattern})
    list(APPEND found ${f})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_dskm_tests lib dirs)
  if(NOT DSKM_TESTS)
    return()
  endif()
  _dskm_glob(tests "${dirs}" "*_unittest.cc")
  foreach(src IN LISTS tests)
    get_filename_component(t ${src} NAME_WE)
    add_executable(${t} ${src})
    target_link_libraries(${t} PRIVATE ${lib} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${t} PRIVATE DSKM_SOURCE_DIR="${DSKM_ROOT}")
    add_test(NAME ${t} COMMAND ${t})
    set_tests_properties(${t} PROPERTIES LABELS "${lib}" TIMEOUT 300)
  endforeach()
  _dskm_glob(xtests "${dirs}" "*_x11test.cc")
  foreach(src IN LISTS xtests)
    get_filename_component(t ${src} NAME_WE)
    add_executable(${t} ${src})
    target_link_libraries(${t} PRIVATE ${lib} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${t} PRIVATE DSKM_SOURCE_DIR="${DSKM_ROOT}")
    # Each display test gets a server of its own in every mode: bare, and the
    # two composited desktops (openbox + picom, xfwm4's own compositor), so
    # every path of the X11 backend runs as users' desktops drive it.
    add_test(NAME ${t} COMMAND ${DSKM_ROOT}/scripts/with-x.sh bare $<TARGET_FILE:${t}>)
    add_test(NAME ${t}_picom COMMAND ${DSKM_ROOT}/scripts/with-x.sh picom $<TARGET_FILE:${t}>)
    add_test(NAME ${t}_xfwm4 COMMAND ${DSKM_ROOT}/scripts/with-x.sh xfwm4 $<TARGET_FILE:${t}>)
    set_tests_properties(${t} ${t}_picom ${t}_xfwm4 PROPERTIES LABELS "${lib};x11" TIMEOUT 300)
  endforeach()
endfunction()

function(_dskm_fuzzers lib dirs)
  if(NOT DSKM_FUZZ)
    return()
  endif()
  _dskm_glob(fuzzers "${dirs}" "*_fuzzer.cc")
  foreach(src IN LISTS fuzzers)
    get_filename_component(t ${src} NAME_WE)
    add_executable(${t} ${src})
    target_compile_options(${t} PRIVATE -fsanitize=fuzzer)
    target_link_options(${t} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${t} PRIVATE ${lib})
  endforeach()
endfunction()
