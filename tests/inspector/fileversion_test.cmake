# The version record read back is this test's own.
target_sources(${test_target} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fileversion_test.rc)
