# Grouped execution: which statements may join an EXECUTE BLOCK, and runs of a
# script grouped and one by one compared against the embedded engine.
restaurol_add_test(scripter_group_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GroupTest.cpp
  LIBS restaurol_scripter)

# Parameterised groups: which INSERTs take parameters, their block, and every
# literal kind into every column type written the same both ways.
restaurol_add_test(scripter_param_group_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParamGroupTest.cpp
  LIBS restaurol_scripter)
