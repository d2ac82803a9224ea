# Each source folder is one static library made of every .cpp in it, so adding a module needs no edit here.
# lumora_module(<target> <folder> [EXCLUDE file...] LINK <libs...>)
function(lumora_module target folder)
  cmake_parse_arguments(M "" "" "EXCLUDE;LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(ex IN LISTS M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
  else()
    add_library(${target} INTERFACE)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_LINK})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_LINK})
  endif()
endfunction()

# lumora_tests(<name> <folder> <main: core|gui> LINK <libs...>): one test binary per tests/<folder>,
# every *_test.cpp in it; each GoogleTest case becomes one ctest test.
function(lumora_tests name folder main)
  cmake_parse_arguments(T "" "" "LINK;PROPERTIES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/test_main_${main}.cpp
                         ${CMAKE_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  target_link_libraries(${name} PRIVATE ${T_LINK} lumora_testsupport GTest::gtest GTest::gmock Qt6::Test)
  target_compile_definitions(${name} PRIVATE LUMORA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
                                             LUMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Listing a binary's tests waits for its start, which a loaded machine makes slow: a failed listing fails them all.
  gtest_discover_tests(${name} TEST_PREFIX "${folder}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120 ${T_PROPERTIES})
endfunction()

# lumora_test_limit(<test binary> <regex> <seconds>): the binary's tests whose names match get that limit instead
# of the common one, for tests that a loaded machine makes several times slower (a real program on an X server, a
# loop of kills). Applied at ctest time, once the listing has named the tests.
function(lumora_test_limit name regex seconds)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_limit_${seconds}.cmake)
  file(WRITE ${file} "foreach(test IN LISTS ${name}_TESTS)
  if(test MATCHES [==[${regex}]==])
    set_tests_properties(\"\${test}\" PROPERTIES TIMEOUT ${seconds})
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
