# The module with a known export table: named, unnamed and forwarded exports.
add_library(exporttest SHARED ${PROJECT_SOURCE_DIR}/tests/fixtures/exporttest.c
            ${PROJECT_SOURCE_DIR}/tests/fixtures/exporttest.def)
set_target_properties(exporttest PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(${test_target} exporttest)
# Modules that forward to an API-set name and to a module that nothing loads before the test asks.
foreach(module apiset_forwarder apiset_unloaded)
    add_library(${module} SHARED ${PROJECT_SOURCE_DIR}/tests/helpers/apiset_forwarder.c
                ${PROJECT_SOURCE_DIR}/tests/helpers/${module}.def)
    set_target_properties(${module} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    add_dependencies(${test_target} ${module})
endforeach()
