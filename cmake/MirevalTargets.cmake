# Shared compile settings and the one-library-per-folder rule.

add_library(mireval_options INTERFACE)
target_compile_options(mireval_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough -Werror=return-type -Werror=format-security)
target_compile_definitions(mireval_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  MIREVAL_APP_ID="${MIREVAL_APP_ID}")
target_include_directories(mireval_options INTERFACE "${PROJECT_SOURCE_DIR}/src")
if(MIREVAL_SANITIZE)
  target_compile_options(mireval_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(mireval_options INTERFACE -fsanitize=address,undefined)
endif()
if(MIREVAL_FUZZ)
  # The parsers live in the libraries: instrument them so the fuzzers get coverage feedback.
  target_compile_options(mireval_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(mireval_options INTERFACE -fsanitize=address,undefined)
endif()

# mireval_library(<name> <dir> [RECURSE] [DEPS <targets>...])
# Builds every .cpp/.h in <dir> (with RECURSE also in its subfolders, which are rooms of one
# subsystem, not subsystems of their own) into one static library.
# The DEPS list is the dependency direction: a folder links only what lies beneath it.
function(mireval_library name dir)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  else()
    set(glob GLOB)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC mireval_options ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE ${sources})
    target_link_libraries(${name} INTERFACE mireval_options ${ARG_DEPS})
  endif()
endfunction()

# mireval_test(<name> <dir> [GUI] [RECURSE] [DEPS <targets>...])
# One GoogleTest program per test folder; every .cpp in it (with RECURSE, also in its
# subfolders) is a test source.
function(mireval_test name dir)
  cmake_parse_arguments(ARG "GUI;RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  else()
    set(glob GLOB)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(ARG_GUI)
    set(main mireval_test_main_gui)
  else()
    set(main mireval_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${main} mireval_test_support ${ARG_DEPS}
    GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    MIREVAL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8;ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
