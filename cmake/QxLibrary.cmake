# qx_library(NAME DIRS dir... [EXCLUDE file...] [DEPS lib...])
# A static library made of every .cpp below the given folders (less the
# excluded file names). Headers are
# included relative to Library/ (e.g. "GT/Com/Endian.h") or Executable/.
function(qx_library name)
  cmake_parse_arguments(Q "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir ${Q_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(f ${found})
      get_filename_component(fname ${f} NAME)
      if(NOT fname IN_LIST Q_EXCLUDE)
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  set(has_cpp FALSE)
  foreach(f ${sources})
    if(f MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    # A namespace whose code is all in headers so far still needs an archive.
    set(stub ${CMAKE_BINARY_DIR}/stub_${name}.cpp)
    file(WRITE ${stub} "namespace { [[maybe_unused]] int stub_${name}; }\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Library ${CMAKE_SOURCE_DIR}/Executable)
  target_link_libraries(${name} PUBLIC Boost::headers Threads::Threads ${Q_DEPS})
endfunction()

# qx_tests(ROOT DEPS lib... [SPLIT stem...])
# One test program per *Test.cpp file below ROOT, each linked with GoogleTest's
# main. Files named *Support.cpp below ROOT are shared helpers linked into all.
# Each program is one CTest test, but for those named under SPLIT (by file
# stem), whose every test is a CTest test of its own.
function(qx_tests root)
  cmake_parse_arguments(Q "" "" "DEPS;SPLIT" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*Test.cpp)
  file(GLOB_RECURSE support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*Support.cpp)
  if(support)
    add_library(QxTestSupport STATIC ${support})
    target_include_directories(QxTestSupport PUBLIC ${CMAKE_SOURCE_DIR}/${root})
    target_link_libraries(QxTestSupport PUBLIC ${Q_DEPS} GTest::gtest)
    target_compile_definitions(QxTestSupport PRIVATE QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set(support_lib QxTestSupport)
  endif()
  foreach(test ${tests})
    get_filename_component(stem ${test} NAME_WE)
    if(QX_THREAD_TESTS_ONLY AND NOT stem MATCHES "Thread")
      continue()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${root} ${test})
    get_filename_component(reldir ${rel} DIRECTORY)
    string(REPLACE "/" "_" prefix "${reldir}")
    set(target "test_${prefix}_${stem}")
    add_executable(${target} ${test})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/${root})
    target_link_libraries(${target} PRIVATE ${support_lib} ${Q_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # Each program gets its own settings, cache and runtime folders: the
    # profile and the temporary folder have fixed names inside them, and CTest
    # runs programs in parallel. Widgets draw on Qt's offscreen platform. The
    # texts' language follows the messages locale, so the tests pin one: a
    # machine set to Japanese would otherwise show the Japanese page.
    set(home ${CMAKE_BINARY_DIR}/test-home/${target})
    foreach(sub config cache runtime)
      file(MAKE_DIRECTORY ${home}/${sub})
      file(CHMOD ${home}/${sub} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endforeach()
    set(environment
      "QX_SOURCE_DIR=${CMAKE_SOURCE_DIR};XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
    if(stem IN_LIST Q_SPLIT)
      # A program of long sweeps: each test its own process with its own
      # timeout, which CTest spreads over the cores. The tests are listed when
      # CTest starts; the script after the listing gives them the program's
      # environment (a list, which the listing's own properties cannot carry).
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES TEST_PREFIX ${target}.
        TEST_LIST ${target}_TESTS)
      set(script ${CMAKE_BINARY_DIR}/${target}_environment.cmake)
      file(WRITE ${script} "set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    else()
      # One CTest entry per program: a process per test case costs more in
      # sanitizer start-up than the cases themselves.
      # A program that skipped tests for want of something the machine lacks
      # (a server, a program) and failed none exits with 77
      # (QxTest::kSkippedForWant): CTest shows it skipped, not passed.
      add_test(NAME ${target} COMMAND ${target})
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}" SKIP_RETURN_CODE 77)
    endif()
  endforeach()
endfunction()
