# fbscript: its pieces, and the real binary run against embedded databases
# and the private server.
restaurol_add_test(cli_parts_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliPartsTest.cpp
  LIBS fbscript_core)

restaurol_add_test(cli_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FbscriptTest.cpp
  LIBS restaurol_dbaccess)
target_compile_definitions(cli_tests PRIVATE FBSCRIPT_PATH="$<TARGET_FILE:fbscript>")
add_dependencies(cli_tests fbscript)
if(WIN32)
  add_dependencies(cli_tests restaurol_other_word_size_dll)
  target_compile_definitions(cli_tests PRIVATE OTHER_WORD_SIZE_DLL="${RESTAUROL_OTHER_WORD_SIZE_DLL}")
endif()

restaurol_add_test(cli_server_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FbscriptServerTest.cpp
  LIBS restaurol_dbaccess
  SERVER)
target_compile_definitions(cli_server_tests PRIVATE FBSCRIPT_PATH="$<TARGET_FILE:fbscript>")
add_dependencies(cli_server_tests fbscript)
target_compile_definitions(cli_parts_tests PRIVATE FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/fuzz/corpus")

# Windows builds: fbscript.exe in a console under wine (the program's own
# console handling, which no test executable can reach from inside).
if(WIN32)
  foreach(case accents ctrl_z help progress)
    set(_name cli_wine_console.${case})
    add_test(NAME ${_name} COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-console ${case} $<TARGET_FILE:fbscript>
             ${RESTAUROL_TEST_DATA_DIR})
    set(_fixtures wineprefix)
    set(_env "WINEPREFIX=${RESTAUROL_WINE_PREFIX}" "RESTAUROL_WINE_BRIDGE=${RESTAUROL_WINBRIDGE_DIR}")
    if(case STREQUAL "progress")
      _restaurol_fbserver_fixture()
      list(APPEND _fixtures fbserver)
      list(APPEND _env "FB_TEST_PORT=${RESTAUROL_TEST_PORT}" "FB_TEST_PASSWORD=${RESTAUROL_TEST_PASSWORD}")
    endif()
    set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${_env}" FIXTURES_REQUIRED "${_fixtures}"
                         LABELS "wine;wine-console" TIMEOUT 300)
  endforeach()
endif()
