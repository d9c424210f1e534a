# The repair window, its handler and the real program, under Xvfb, against
# two servers of these tests' own (first and fallback SYSDBA password) besides
# the shared test server (whose password is neither). Windows builds test the
# Win32 back end under wine instead (at the end).
if(NOT RESTAUROL_GUI)
  return()
endif()

math(EXPR RESTAUROL_APP_FIRST_PORT "${RESTAUROL_TEST_PORT} + 1000")
math(EXPR RESTAUROL_APP_FALLBACK_PORT "${RESTAUROL_TEST_PORT} + 1500")
set(_app_servers_root ${CMAKE_BINARY_DIR}/app-fbservers)
set(_app_servers_args ${_app_servers_root} ${RESTAUROL_APP_FIRST_PORT} ${RESTAUROL_APP_FALLBACK_PORT})
add_test(NAME app.fbservers.start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/servers start ${_app_servers_args})
add_test(NAME app.fbservers.stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/servers stop ${_app_servers_args})
set_tests_properties(app.fbservers.start PROPERTIES FIXTURES_SETUP appservers TIMEOUT 120)
set_tests_properties(app.fbservers.stop PROPERTIES FIXTURES_CLEANUP appservers TIMEOUT 60)

set(_app_port_defs APP_TEST_FIRST_PORT="${RESTAUROL_APP_FIRST_PORT}"
                   APP_TEST_FALLBACK_PORT="${RESTAUROL_APP_FALLBACK_PORT}")

if(WIN32)
  # The window tests run in the 32-bit build, whose Restaurol.exe ships.
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return()
  endif()
  # In process: the settings as Windows reports them and the handler's
  # outcomes, with the boxes through the dialog seam.
  restaurol_add_test(app_win32_window_test
    SOURCES Win32WindowTest.cpp
    LIBS restaurol_app
    SERVER GUI)
  target_compile_definitions(app_win32_window_test PRIVATE ${_app_port_defs})
  set_tests_properties(app_win32_window_test PROPERTIES
    FIXTURES_REQUIRED "wineprefix;fbserver;xvfb;appservers"
    RESOURCE_LOCK wine_display)

  # The real Restaurol.exe in a window on Xvfb, pressed with xdotool; its
  # windows are read with winprobe.exe. One display, one program at a time.
  add_executable(winprobe WineProbe.cpp)
  target_link_libraries(winprobe PRIVATE user32)
  foreach(case repair connect_failure script_failure)
    add_test(NAME app_win32_program.${case}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-program ${case} $<TARGET_FILE:restaurol>
                     $<TARGET_FILE:winprobe> ${RESTAUROL_APP_FALLBACK_PORT} ${RESTAUROL_TEST_DATA_DIR})
    set_tests_properties(app_win32_program.${case} PROPERTIES
      ENVIRONMENT "DISPLAY=:${RESTAUROL_TEST_DISPLAY};WINEPREFIX=${RESTAUROL_WINE_PREFIX};RESTAUROL_WINE_BRIDGE=${RESTAUROL_WINBRIDGE_DIR}"
      FIXTURES_REQUIRED "wineprefix;xvfb;appservers"
      RESOURCE_LOCK wine_display
      LABELS "wine;wine-gui"
      TIMEOUT 300)
  endforeach()
  return()
endif()

restaurol_add_test(app_window_test
  SOURCES RepairWindowTest.cpp
  LIBS restaurol_app
  SERVER GUI)
target_compile_definitions(app_window_test PRIVATE ${_app_port_defs})

restaurol_add_test(app_program_test
  SOURCES RepairProgramTest.cpp
  LIBS restaurol_app
  GUI)
target_compile_definitions(app_program_test PRIVATE ${_app_port_defs}
  APP_TEST_PROGRAM="$<TARGET_FILE:restaurol>")
add_dependencies(app_program_test restaurol)

# The harness gives these cases their own fixtures; they need ours as well.
set(_app_props ${CMAKE_CURRENT_BINARY_DIR}/app_fixture_properties.cmake)
file(WRITE ${_app_props}
  "if(DEFINED app_window_test_TESTS)\n"
  "  set_tests_properties(\${app_window_test_TESTS} PROPERTIES FIXTURES_REQUIRED \"fbserver;xvfb;appservers\")\n"
  "endif()\n"
  "if(DEFINED app_program_test_TESTS)\n"
  "  set_tests_properties(\${app_program_test_TESTS} PROPERTIES FIXTURES_REQUIRED \"xvfb;appservers\")\n"
  "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_app_props})
