# fbscript printing rows and carrying out isql's commands: the real binary
# against embedded databases, compared with isql where both print. They drive
# it through a POSIX shell (signals, FIFOs, /dev/zero, a silent listener), so
# they run on Linux; under wine fbscript.exe has its console cases.
if(WIN32)
  return()
endif()
restaurol_add_test(cli_results_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FbscriptResultsTest.cpp
  LIBS restaurol_dbaccess)
target_compile_definitions(cli_results_tests PRIVATE FBSCRIPT_PATH="$<TARGET_FILE:fbscript>")
add_dependencies(cli_results_tests fbscript)

restaurol_add_test(cli_results_server_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FbscriptTroubleServerTest.cpp
  LIBS restaurol_dbaccess
  SERVER)
target_compile_definitions(cli_results_server_tests PRIVATE FBSCRIPT_PATH="$<TARGET_FILE:fbscript>")
add_dependencies(cli_results_server_tests fbscript)
