# A parse that carries on over appended lines equals one from the start.
restaurol_add_test(scripter_resume_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParseResumeTest.cpp
  LIBS restaurol_scripter)
target_compile_definitions(scripter_resume_tests PRIVATE
  FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/fuzz/corpus")
